/*
 * Converts a DataSet to JSON and back, as a document or as text. Strings, ints and bools are
 * written bare, and other values as {"type", "value"} objects, so that reading restores the same
 * C++ type. Both directions walk nested sets with an explicit stack of frames: toJson fills each
 * object in place from the outside in, while dataSetFromJson completes the inner set before
 * storing it in its parent. Bad input ends in a DataSetJsonError, which for a bad value names the
 * dotted path to it.
 */
#include "kestrin/DataSetJson.h"

#include "JsonDocument.h"
#include "JsonText.h"

#include <array>
#include <cmath>
#include <limits>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kst {

namespace {

using Json = nlohmann::ordered_json;

// JSON has no literal for these values and the library would dump them as null, so they travel as
// words that numberFrom turns back.
Json numberOrWord(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

Json typed(std::string_view type, Json value) {
  Json j = Json::object();
  j["type"] = type;
  j["value"] = std::move(value);
  return j;
}

// A nested DataSet that reads back as something else unless it is written as a typed value:
// {"type", "value"} (a typed value) and {"base64": string} (a string that is not UTF-8).
bool looksTyped(const DataSet& d) {
  // Without the tag, a nested set whose sole entry is the string "base64" would be decoded as text
  // by dataSetFromJson. The top-level set needs no tag, because the reader takes it as a DataSet
  // without looking at its keys.
  const auto& v = d.getValues();
  return (v.size() == 2 && v[0].first == "type" && v[1].first == "value") ||
         (v.size() == 1 && v[0].first == "base64" &&
          std::holds_alternative<std::string>(v[0].second));
}

// The member must be a string: {"base64": 5} is read as a nested DataSet holding an int.
bool isEncodedText(const Json& j) {
  return j.is_object() && j.size() == 1 && j.begin().key() == "base64" && j.begin()->is_string();
}

// Appends a member; a DataSet's keys are distinct, so there is nothing to look up.
Json& append(Json& object, const std::string& key, Json value) {
  if (!io::isUtf8(key))
    throw DataSetJsonError("the key \"" + io::base64Encode(key) +
                           "\" (base64) is not UTF-8, which JSON keys must be");
  // Going to the underlying member list avoids operator[], which in an ordered object searches
  // linearly and would make large sets quadratic. The returned reference holds until the same
  // object gains another member.
  auto& members = object.get_ref<Json::object_t&>();
  members.emplace_back(key, std::move(value));
  return members.back().second;
}

// Each nested DataSet is a frame, so that depth costs heap, not stack.
Json toJson(const DataSet& top) {
  // A set being written: next is the index of its first unwritten entry, and out is the object
  // that receives them, owned by the tree under root.
  struct Frame {
    const DataSet* set;
    size_t next;
    Json* out;
  };
  Json root = Json::object();
  std::vector<Frame> stack{{&top, 0, &root}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    const auto& entries = f.set->getValues();
    if (f.next == entries.size()) {
      stack.pop_back();
      continue;
    }
    // The index moves on before a child is pushed, so the parent resumes at the following entry.
    const auto& [key, value] = entries[f.next++];
    Json* out = f.out;
    if (const auto* box = std::get_if<DataSetBox>(&value)) {
      Json* slot;
      if (looksTyped(box->get())) {
        Json& member = append(*out, key, typed("DataSet", Json::object()));
        slot = &member["value"];
      } else {
        slot = &append(*out, key, Json::object());
      }
      // The push may reallocate the stack and leave f dangling, so the loop starts over at once.
      // slot points into the parent's member list, which would move if the parent grew; that can't
      // happen before this child is popped, as just the top frame appends.
      stack.push_back({&box->get(), 0, slot});
      continue;
    }
    append(*out, key,
           std::visit(
               [](const auto& v) -> Json {
                 using T = std::decay_t<decltype(v)>;
                 // Bare values are those setValue can tell apart by their JSON kind. An unsigned 7
                 // written bare would come back as an int, and a bare "nan" as a string, hence
                 // their tags. Pointers have no JSON form, so just their kind is kept, with a null
                 // value.
                 if constexpr (std::is_same_v<T, std::string>)
                   return io::textJson<Json>(v);
                 else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, bool>)
                   return v;
                 else if constexpr (std::is_same_v<T, unsigned>)
                   return typed("unsigned", v);
                 else if constexpr (std::is_same_v<T, double>)
                   return typed("double", numberOrWord(v));
                 else if constexpr (std::is_same_v<T, Color>)
                   return typed("Color", {v.r, v.g, v.b, v.a});
                 else if constexpr (std::is_same_v<T, Coord>)
                   return typed("Coord", {numberOrWord(v.x), numberOrWord(v.y), numberOrWord(v.z)});
                 else if constexpr (std::is_same_v<T, Size>)
                   return typed("Size", {numberOrWord(v.w), numberOrWord(v.h), numberOrWord(v.d)});
                 else if constexpr (std::is_same_v<T, DataSetBox>)
                   return nullptr; // handled above
                 else
                   return typed(std::is_same_v<T, Graph*> ? "Graph" : "property", nullptr);
               },
               value));
  }
  return root;
}

[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw DataSetJsonError((where.empty() ? std::string("top level") : where) + ": " + what);
}

// Integers are accepted as well and widen to double. Any string other than the three words is
// refused.
double numberFrom(const Json& j, const std::string& where) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (s == "inf") return std::numeric_limits<double>::infinity();
    if (s == "-inf") return -std::numeric_limits<double>::infinity();
  }
  fail(where, "needs a number");
}

template <size_t N> std::array<double, N> numbersFrom(const Json& j, const std::string& where) {
  // The length must match exactly; a Coord with two or four numbers is an error, not padded or
  // cut.
  if (!j.is_array() || j.size() != N)
    fail(where, "needs a list of " + std::to_string(N) + " numbers");
  std::array<double, N> a{};
  for (size_t i = 0; i < N; ++i)
    a[i] = numberFrom(j[i], where);
  return a;
}

uint8_t byteFrom(double v, const std::string& where) {
  // The negated range test also catches NaN, for which both comparisons are false. 255.0 passes,
  // while 12.5 and 256 are refused, so the cast below loses nothing.
  if (!(v >= 0 && v <= 255) || v != std::floor(v))
    fail(where, "needs colour components from 0 to 255");
  return uint8_t(v);
}

// An object with a third member, or whose "type" is not a string, is not a typed value and is read
// as a nested DataSet.
bool isTypedValue(const Json& j) {
  return j.is_object() && j.size() == 2 && j.contains("type") && j.contains("value") &&
         j["type"].is_string();
}

// A value written as {"type": ..., "value": ...}.
void setTypedValue(DataSet& set, const std::string& key, const Json& v, const std::string& where) {
  const std::string type = v["type"].get<std::string>();
  const Json& value = v["value"];
  if (type == "unsigned") {
    // The range is checked at 64 bits before narrowing: 4294967295 passes, but 4294967296 would
    // wrap to 0.
    if (!value.is_number_unsigned() || value.get<uint64_t>() > std::numeric_limits<unsigned>::max())
      fail(where, "needs an unsigned 32-bit integer");
    set.set(key, unsigned(value.get<uint64_t>()));
  } else if (type == "double") {
    set.set(key, numberFrom(value, where));
  } else if (type == "Color") {
    const auto c = numbersFrom<4>(value, where);
    set.set(key, Color(byteFrom(c[0], where), byteFrom(c[1], where), byteFrom(c[2], where),
                       byteFrom(c[3], where)));
  } else if (type == "Coord") {
    const auto c = numbersFrom<3>(value, where);
    set.set(key, Coord(float(c[0]), float(c[1]), float(c[2])));
  } else if (type == "Size") {
    const auto c = numbersFrom<3>(value, where);
    // Entries tagged "Graph" or "property" pass without storing anything, so their keys are absent
    // from the set read back. "DataSet" doesn't reach this chain, since dataSetFromJson handles it
    // first.
    set.set(key, Size(float(c[0]), float(c[1]), float(c[2])));
  } else if (type != "Graph" && type != "property") {
    fail(where, "unknown type \"" + type + "\"");
  }
}

// A value that holds no DataSet: a string, a boolean, a number or a typed value.
void setValue(DataSet& set, const std::string& key, const Json& v, const std::string& where) {
  if (v.is_string()) {
    set.set(key, v.get<std::string>());
  } else if (v.is_boolean()) {
    set.set(key, v.get<bool>());
  } else if (v.is_number_integer()) {
    // Unsigned values are compared as unsigned, because 18446744073709551615 read as int64_t would
    // become -1 and slip through. A bare 3000000000 is refused rather than stored as another type.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                               : (v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                  v.get<int64_t>() > std::numeric_limits<int>::max()))
      fail(where, "an integer out of range");
    set.set(key, int(v.get<int64_t>()));
  } else if (v.is_number_float()) {
    set.set(key, v.get<double>());
  } else if (isTypedValue(v)) {
    setTypedValue(set, key, v, where);
  } else {
    // Plain objects don't arrive here, as dataSetFromJson puts them on its stack.
    fail(where, v.is_null() ? "null is no value" : "a list is no value");
  }
}

} // namespace

nlohmann::ordered_json dataSetToJson(const DataSet& dataSet) {
  return toJson(dataSet);
}

DataSet dataSetFromJson(const nlohmann::ordered_json& json) {
  if (!json.is_object()) fail("", "needs an object");
  // Nested objects are read innermost first: each frame fills its own DataSet, which its
  // parent stores when the frame is done.
  struct Frame {
    const Json* object;
    Json::const_iterator next;
    DataSet set;
    std::string where;
    std::string keyInParent;
  };
  std::vector<Frame> stack;
  stack.push_back({&json, json.begin(), DataSet(), "", ""});
  DataSet result;
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (f.next == f.object->end()) {
      // The frame is moved out before the pop destroys it, and the pop brings its parent to the
      // top to receive the set.
      Frame done = std::move(stack.back());
      stack.pop_back();
      if (stack.empty())
        result = std::move(done.set);
      else
        stack.back().set.set(done.keyInParent, done.set);
      continue;
    }
    // key and where are copies and v lies in the input document, so all three outlive the push
    // below, which may move the frames.
    const std::string key = f.next.key();
    const Json& v = f.next.value();
    ++f.next;
    const std::string where = f.where.empty() ? key : f.where + "." + key;
    std::string text;
    // This test comes before the nested one, which would otherwise take the encoded string for a
    // DataSet.
    if (isEncodedText(v)) {
      if (!io::jsonText(v, text)) fail(where, "needs base64 text");
      f.set.set(key, text);
      continue;
    }
    const Json* nested = nullptr;
    if (v.is_object() && !isTypedValue(v)) nested = &v;
    if (isTypedValue(v) && v["type"] == "DataSet") {
      if (!v["value"].is_object()) fail(where, "a DataSet needs an object");
      nested = &v["value"];
    }
    if (nested) {
      // The top-level set counts as one level, so at most maxDataSetJsonDepth sets are open at
      // once.
      if (int(stack.size()) >= maxDataSetJsonDepth) fail(where, "nested too deeply");
      stack.push_back({nested, nested->begin(), DataSet(), where, key});
      continue;
    }
    setValue(f.set, key, v, where);
  }
  return result;
}

std::string dataSetToJsonText(const DataSet& dataSet) {
  return dataSetToJson(dataSet).dump(2) + "\n";
}

DataSet dataSetFromJsonText(const std::string& text) {
  Json json;
  // The builder fills json while parsing, so json is used just after parseJson succeeds. Its limit
  // counts JSON levels, of which a tagged DataSet takes two; dataSetFromJson counts sets.
  io::JsonDocumentBuilder<Json> builder(json, io::maxSettingsJsonDepth);
  if (!io::parseJson(text, builder)) // syntax, depth, and numbers out of a double's range
    throw DataSetJsonError(std::string("not JSON: ") + builder.error());
  return dataSetFromJson(json);
}

} // namespace kst
