/*
 * Keeps typed values under string keys in a flat list searched linearly, and wraps one such set in
 * a heap box that copies like a value. Setting an existing key overwrites its entry in place, so
 * keys stay unique and entries stay in insertion order.
 */
#include "kestrin/DataSet.h"

#include <algorithm>

namespace kst {

DataSetBox::DataSetBox() : p_(std::make_unique<DataSet>()) {}
DataSetBox::DataSetBox(const DataSet& d) : p_(std::make_unique<DataSet>(d)) {}
DataSetBox::DataSetBox(const DataSetBox& o) : p_(std::make_unique<DataSet>(o.get())) {}
DataSetBox& DataSetBox::operator=(const DataSetBox& o) {
  // The copy is complete before the old set is released, so an exception while copying leaves this
  // box unchanged.
  if (this != &o) p_ = std::make_unique<DataSet>(o.get());
  return *this;
}
DataSetBox::~DataSetBox() = default;

bool operator==(const DataSetBox& a, const DataSetBox& b) {
  return a.get() == b.get();
}

bool operator==(const DataSet& a, const DataSet& b) {
  // Order counts: two sets with the same pairs inserted in a different order compare unequal.
  return a.entries_ == b.entries_;
}

// The result points into entries_, so do not keep it across a setValue or remove.
const DataValue* DataSet::find(const std::string& key) const {
  for (const auto& e : entries_)
    if (e.first == key) return &e.second;
  return nullptr;
}

void DataSet::setValue(const std::string& key, DataValue v) {
  for (auto& e : entries_) {
    if (e.first == key) {
      e.second = std::move(v);
      return;
    }
  }
  entries_.emplace_back(key, std::move(v));
}

bool DataSet::remove(const std::string& key) {
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const Entry& e) { return e.first == key; });
  if (it == entries_.end()) return false;
  entries_.erase(it);
  return true;
}

std::string DataSet::typeName(const std::string& key) const {
  // Indexed by the variant's index(), so the names must follow the order of DataValue's
  // alternatives. The assertion below checks only their number, not their order.
  static const char* const names[] = {"string",
                                      "int",
                                      "unsigned",
                                      "bool",
                                      "double",
                                      "Color",
                                      "Coord",
                                      "Size",
                                      "DataSet",
                                      "Graph",
                                      "PropertyInterface",
                                      "DoubleProperty",
                                      "IntegerProperty",
                                      "BooleanProperty",
                                      "ColorProperty",
                                      "StringProperty",
                                      "SizeProperty",
                                      "LayoutProperty",
                                      "CoordVectorProperty",
                                      "DoubleVectorProperty"};
  static_assert(std::size(names) == std::variant_size_v<DataValue>);
  const DataValue* v = find(key);
  return v ? names[v->index()] : std::string();
}

} // namespace kst
