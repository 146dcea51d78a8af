/*
 * Keeps named values of mixed types in insertion order and finds them by key. Lookup, insertion
 * and removal all go through one position search, which scans the entries while they are few and
 * uses a hash index once there are enough. The index must therefore be complete at or above the
 * threshold. The box type holds a whole set by pointer and copies it deeply.
 */
#include "kestrin/DataSet.h"

#include <algorithm>

namespace kst {

DataSetBox::DataSetBox() : p_(std::make_unique<DataSet>()) {}
DataSetBox::DataSetBox(const DataSet& d) : p_(std::make_unique<DataSet>(d)) {}
DataSetBox::DataSetBox(const DataSetBox& o) : p_(std::make_unique<DataSet>(o.get())) {}
DataSetBox& DataSetBox::operator=(const DataSetBox& o) {
  // The copy is complete before the old set is released, so a throwing copy leaves this box
  // unchanged.
  if (this != &o) p_ = std::make_unique<DataSet>(o.get());
  return *this;
}
DataSetBox::~DataSetBox() = default;

bool operator==(const DataSetBox& a, const DataSetBox& b) {
  return a.get() == b.get();
}

bool operator==(const DataSet& a, const DataSet& b) {
  // Order counts: the same pairs inserted in another order compare unequal. The index is derived
  // data and is left out.
  return a.entries_ == b.entries_;
}

namespace {
constexpr size_t indexFrom = 16; // entries searched one by one below this size
}

size_t DataSet::position(const std::string& key) const {
  if (entries_.size() >= indexFrom) {
    auto it = index_.find(key);
    return it == index_.end() ? entries_.size() : it->second;
  }
  size_t i = 0;
  while (i < entries_.size() && entries_[i].first != key)
    ++i;
  // A missing key yields entries_.size(), which callers test for.
  return i;
}

const DataValue* DataSet::find(const std::string& key) const {
  const size_t i = position(key);
  return i < entries_.size() ? &entries_[i].second : nullptr;
}

void DataSet::setValue(const std::string& key, DataValue v) {
  const size_t i = position(key);
  if (i < entries_.size()) {
    // Replacing a value keeps its position, so the index stays valid.
    entries_[i].second = std::move(v);
    return;
  }
  entries_.emplace_back(key, std::move(v));
  // The 16th entry indexes all 16; the 17th adds only itself, at position 16.
  if (entries_.size() == indexFrom) {
    for (size_t k = 0; k < entries_.size(); ++k)
      index_.emplace(entries_[k].first, k);
  } else if (entries_.size() > indexFrom) {
    index_.emplace(key, entries_.size() - 1);
  }
}

bool DataSet::remove(const std::string& key) {
  const size_t i = position(key);
  if (i == entries_.size()) return false;
  entries_.erase(entries_.begin() + std::ptrdiff_t(i));
  // Erasing shifts later positions, so the index is rebuilt. Going from 16 to 15 entries leaves it
  // empty, ready for the next crossing.
  index_.clear();
  if (entries_.size() >= indexFrom)
    for (size_t k = 0; k < entries_.size(); ++k)
      index_.emplace(entries_[k].first, k);
  return true;
}

std::string DataSet::typeName(const std::string& key) const {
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
  // This checks only the count; the names must also follow the order of DataValue's alternatives,
  // because index() selects them.
  static_assert(std::size(names) == std::variant_size_v<DataValue>);
  const DataValue* v = find(key);
  return v ? names[v->index()] : std::string();
}

} // namespace kst
