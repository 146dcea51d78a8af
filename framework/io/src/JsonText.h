// Strings in JSON files: JSON holds Unicode text only, so a byte string that is not UTF-8 is
// written as {"base64": "..."}, which the readers take back as its bytes.
#pragma once

#include "IoCommon.h"
#include "JsonDocument.h"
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

// Parses a whole document nesting at most `maxDepth` levels (see JsonDocument.h); false with
// "name:line:column: malformed JSON: ..." in `error`. A number too large for a double is
// malformed too.
template <typename Json>
bool parseJsonDocument(std::string_view data, const std::string& name, Json& doc,
                       std::string& error, size_t maxDepth) {
  JsonDocumentBuilder<Json> builder(doc, maxDepth);
  if (parseJson(data, builder)) return true;
  const std::string& what = builder.error();
  if (builder.tooDeep()) {
    error = name + ": malformed JSON: " + what;
  } else if (builder.syntaxError()) {
    size_t colon = what.rfind(": ");
    const size_t byte = builder.errorByte();
    error = positionOf(data, byte > 0 ? byte - 1 : 0, name) +
            ": malformed JSON: " + (colon == std::string::npos ? what : what.substr(colon + 2));
  } else {
    size_t bracket = what.find("] ");
    error = name +
            ": malformed JSON: " + (bracket == std::string::npos ? what : what.substr(bracket + 2));
  }
  return false;
}

} // namespace kst::io
