// What the project reader and writer share: the format's constants and the way values are
// laid out in JSON (see ProjectWriter.cpp for the layout).
#pragma once

#include "IoCommon.h"
#include "JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string>

namespace kst::io::project {

// Ordered objects: a view state's keys keep their order (see ProjectWriter.cpp).
using json = nlohmann::ordered_json;

inline constexpr int formatVersion = 1;
inline constexpr int maxDataSetDepth = 64;

// A project lists no bytes for a node that carries nothing, so its node count is checked
// against the file's size: at most `freeNodes` plus `nodesPerByte` per byte of the file. The
// writer pads a file of many bare nodes with trailing blanks to stay within the bound.
inline constexpr unsigned long long freeNodes = 1 << 20;
inline constexpr unsigned long long nodesPerByte = 8;

inline unsigned long long maxNodeCount(size_t fileSize) {
  return freeNodes + nodesPerByte * fileSize;
}

struct ProjectError {
  std::string message;
};

// --- values -----------------------------------------------------------------------------

inline json doubleJson(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return v;
}

inline double jsonDouble(const json& j, const std::string& where) {
  if (j.is_number()) return j.get<double>();
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (s == "nan") return std::nan("");
    if (s == "inf") return HUGE_VAL;
    if (s == "-inf") return -HUGE_VAL;
  }
  throw ProjectError{where + ": expected a number"};
}

inline float jsonFloat(const json& j, const std::string& where) {
  double d = jsonDouble(j, where);
  return float(d);
}

inline void append(json& a, double v) {
  a.push_back(doubleJson(v));
}
inline void append(json& a, int v) {
  a.push_back(v);
}
inline void append(json& a, bool v) {
  a.push_back(v);
}
inline void append(json& a, const std::string& v) {
  a.push_back(textJson<json>(v));
}
inline void append(json& a, const Color& c) {
  for (uint8_t v : {c.r, c.g, c.b, c.a})
    a.push_back(v);
}
inline void append(json& a, const Coord& c) {
  for (float v : {c.x, c.y, c.z})
    a.push_back(doubleJson(v));
}
inline void append(json& a, const Size& s) {
  for (float v : {s.w, s.h, s.d})
    a.push_back(doubleJson(v));
}
inline void append(json& a, const CoordVector& vs) {
  json inner = json::array();
  for (const Coord& c : vs)
    append(inner, c);
  a.push_back(std::move(inner));
}
inline void append(json& a, const DoubleVector& vs) {
  json inner = json::array();
  for (double v : vs)
    append(inner, v);
  a.push_back(std::move(inner));
}

// Number of JSON array slots one value takes in a flat value array.
template <typename T> constexpr size_t stride() {
  if constexpr (std::is_same_v<T, Color>)
    return 4;
  else if constexpr (std::is_same_v<T, Coord> || std::is_same_v<T, Size>)
    return 3;
  else
    return 1;
}

// Reads the value starting at a[i].
template <typename T> T valueAt(const json& a, size_t i, const std::string& where) {
  if constexpr (std::is_same_v<T, double>)
    return jsonDouble(a[i], where);
  else if constexpr (std::is_same_v<T, int>) {
    if (!a[i].is_number_integer() || a[i].get<long long>() < INT32_MIN ||
        a[i].get<long long>() > INT32_MAX)
      throw ProjectError{where + ": expected a 32-bit integer"};
    return a[i].get<int>();
  } else if constexpr (std::is_same_v<T, bool>) {
    if (!a[i].is_boolean()) throw ProjectError{where + ": expected true or false"};
    return a[i].get<bool>();
  } else if constexpr (std::is_same_v<T, std::string>) {
    std::string text;
    if (!jsonText(a[i], text)) throw ProjectError{where + ": expected a string"};
    return text;
  } else if constexpr (std::is_same_v<T, Color>) {
    uint8_t c[4];
    for (int k = 0; k < 4; ++k) {
      const json& v = a[i + k];
      if (!v.is_number_unsigned() || v.get<unsigned long long>() > 255)
        throw ProjectError{where + ": expected a colour component from 0 to 255"};
      c[k] = uint8_t(v.get<unsigned>());
    }
    return Color(c[0], c[1], c[2], c[3]);
  } else if constexpr (std::is_same_v<T, Coord>) {
    return Coord(jsonFloat(a[i], where), jsonFloat(a[i + 1], where), jsonFloat(a[i + 2], where));
  } else if constexpr (std::is_same_v<T, Size>) {
    return Size(jsonFloat(a[i], where), jsonFloat(a[i + 1], where), jsonFloat(a[i + 2], where));
  } else if constexpr (std::is_same_v<T, CoordVector>) {
    const json& inner = a[i];
    if (!inner.is_array() || inner.size() % 3 != 0)
      throw ProjectError{where + ": expected an array of coordinate triples"};
    CoordVector v;
    v.reserve(inner.size() / 3);
    for (size_t k = 0; k < inner.size(); k += 3)
      v.push_back(valueAt<Coord>(inner, k, where));
    return v;
  } else {
    static_assert(std::is_same_v<T, DoubleVector>);
    const json& inner = a[i];
    if (!inner.is_array()) throw ProjectError{where + ": expected an array of numbers"};
    DoubleVector v;
    v.reserve(inner.size());
    for (size_t k = 0; k < inner.size(); ++k)
      v.push_back(jsonDouble(inner[k], where));
    return v;
  }
}

// A single value held in its own array slot (defaults).
template <typename T> json single(const T& v) {
  json a = json::array();
  append(a, v);
  return stride<T>() == 1 ? a[0] : a;
}
template <typename T> T fromSingle(const json& j, const std::string& where) {
  if constexpr (stride<T>() == 1) {
    json a = json::array({j});
    return valueAt<T>(a, 0, where);
  } else {
    if (!j.is_array() || j.size() != stride<T>())
      throw ProjectError{where + ": expected " + std::to_string(stride<T>()) + " numbers"};
    return valueAt<T>(j, 0, where);
  }
}

} // namespace kst::io::project
