// Strings in JSON files: JSON holds Unicode text only, so a byte string that is not UTF-8 is
// written as {"base64": "..."}, which the readers take back as its bytes.
#pragma once

#include "TextEncoding.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kst::io {

// `Json` is nlohmann::json or nlohmann::ordered_json.
template <typename Json = nlohmann::json> Json textJson(const std::string& s) {
  if (isUtf8(s)) return s;
  return Json{{"base64", base64Encode(s)}};
}

// The text of a JSON string or of a {"base64": ...} object; false for anything else.
template <typename Json> bool jsonText(const Json& v, std::string& text) {
  if (v.is_string()) {
    text = v.template get_ref<const std::string&>();
    return true;
  }
  if (v.is_object() && v.size() == 1) {
    auto it = v.find("base64");
    return it != v.end() && it->is_string() &&
           base64Decode(it->template get_ref<const std::string&>(), text);
  }
  return false;
}

} // namespace kst::io
