// An ordered list of named, typed values: algorithm parameters, view states, settings.
//
// Keys keep their insertion order; `set` of an existing key replaces its value in place.
// `get` succeeds only when the stored value has exactly the requested type; otherwise it
// returns false and leaves the caller's variable untouched. A DataSet is a value: copies
// are deep, nested DataSets included. Property pointers are stored, never owned.
#pragma once

#include "kestrin/Types.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kst {

class DataSet;
class Graph;
class PropertyInterface;
class DoubleProperty;
class IntegerProperty;
class BooleanProperty;
class ColorProperty;
class StringProperty;
class SizeProperty;
class LayoutProperty;
class CoordVectorProperty;
class DoubleVectorProperty;

// Deep-copying holder that lets a DataSet contain DataSets.
class DataSetBox {
public:
  DataSetBox();
  DataSetBox(const DataSet& d);
  DataSetBox(const DataSetBox& o);
  DataSetBox& operator=(const DataSetBox& o);
  DataSetBox(DataSetBox&&) noexcept = default;
  DataSetBox& operator=(DataSetBox&&) noexcept = default;
  ~DataSetBox();
  const DataSet& get() const { return *p_; }
  DataSet& get() { return *p_; }

private:
  std::unique_ptr<DataSet> p_;
};

using DataValue =
    std::variant<std::string, int, unsigned, bool, double, Color, Coord, Size, DataSetBox, Graph*,
                 PropertyInterface*, DoubleProperty*, IntegerProperty*, BooleanProperty*,
                 ColorProperty*, StringProperty*, SizeProperty*, LayoutProperty*,
                 CoordVectorProperty*, DoubleVectorProperty*>;

class DataSet {
public:
  using Entry = std::pair<std::string, DataValue>;

  bool exist(const std::string& key) const { return find(key) != nullptr; }
  bool empty() const { return entries_.empty(); }
  size_t size() const { return entries_.size(); }

  template <typename T> void set(const std::string& key, const T& value) {
    if constexpr (std::is_same_v<T, DataSet>)
      setValue(key, DataValue(std::in_place_type<DataSetBox>, value));
    else
      setValue(key, DataValue(std::in_place_type<T>, value));
  }
  void set(const std::string& key, const char* value) { set(key, std::string(value)); }

  template <typename T> bool get(const std::string& key, T& value) const {
    const DataValue* v = find(key);
    if (!v) return false;
    if constexpr (std::is_same_v<T, DataSet>) {
      if (auto* box = std::get_if<DataSetBox>(v)) {
        value = box->get();
        return true;
      }
    } else if (auto* p = std::get_if<T>(v)) {
      value = *p;
      return true;
    }
    return false;
  }

  // True when the key exists and holds a value of type T.
  template <typename T> bool isA(const std::string& key) const {
    const DataValue* v = find(key);
    if constexpr (std::is_same_v<T, DataSet>)
      return v && std::holds_alternative<DataSetBox>(*v);
    else
      return v && std::holds_alternative<T>(*v);
  }

  // Removes the key; false when it was not there.
  bool remove(const std::string& key);

  // Every entry in insertion order.
  const std::vector<Entry>& getValues() const { return entries_; }

  // Name of the stored type ("string", "int", "unsigned", "bool", "double", "DataSet", ...),
  // or an empty string when the key does not exist.
  std::string typeName(const std::string& key) const;

  friend bool operator==(const DataSet& a, const DataSet& b);

private:
  const DataValue* find(const std::string& key) const;
  void setValue(const std::string& key, DataValue v);
  // Position of the key in entries_, or entries_.size().
  size_t position(const std::string& key) const;

  std::vector<Entry> entries_;
  // Position of each key, kept only once there are many: small sets (most of them) search
  // their few entries, large ones (states and attributes by the hundred thousand) look up.
  std::unordered_map<std::string, size_t> index_;
};

bool operator==(const DataSetBox& a, const DataSetBox& b);

} // namespace kst
