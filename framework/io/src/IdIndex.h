// The identifiers a file gives its nodes, mapped to the nodes read for them.
//
// Generated files usually number their elements ("n0", "n1", ... or "0", "1", ...): ids made
// of one common prefix and a canonical decimal number (no sign, no leading zero) go to a table
// indexed by that number, one array read per lookup. Every other id goes to an open-addressing
// hash table of (key, node) slots. Both give the same answers as a map from the id's text;
// the split only changes where an id is kept. Keys are views: the text they point into must
// outlive the index.
#pragma once

#include "kestrin/Element.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst::io {

class IdIndex {
public:
  // Expected number of ids: the dense table may span about twice as many numbers.
  void reserve(size_t count) { expected_ = std::max(expected_, count); }

  size_t size() const { return size_; }

  // Inserts id -> n unless the id is present; the stored node and whether it was inserted.
  std::pair<node, bool> emplace(std::string_view id, node n) {
    if (!prefixSet_) {
      size_t digits = 0;
      while (digits < id.size() && isDigit(id[id.size() - 1 - digits]))
        ++digits;
      prefix_ = std::string(id.substr(0, id.size() - digits));
      prefixSet_ = true;
    }
    uint64_t number;
    if (numbered(id, number) && number < denseLimit()) {
      if (number < dense_.size() && dense_[number].isValid()) return {dense_[number], false};
      if (sparseSize_ > 0)
        if (node old = findSparse(id); old.isValid()) return {old, false};
      if (number >= dense_.size()) dense_.resize(std::max(number + 1, 2 * dense_.size()));
      dense_[number] = n;
      ++size_;
      return {n, true};
    }
    // An id that is not numbered, or numbered beyond the dense range, was never put in the
    // dense table: the range only grows.
    auto result = emplaceSparse(id, n);
    if (result.second) ++size_;
    return result;
  }

  // The node of `id`; invalid when absent.
  node find(std::string_view id) const {
    uint64_t number;
    if (numbered(id, number) && number < dense_.size() && dense_[number].isValid())
      return dense_[number];
    return sparseSize_ > 0 ? findSparse(id) : node();
  }

private:
  struct Slot {
    std::string_view key;
    uint32_t tag = 0;
    node n;
  };

  static bool isDigit(char c) { return c >= '0' && c <= '9'; }

  // True when `id` is the prefix followed by a canonical number of at most 9 digits.
  bool numbered(std::string_view id, uint64_t& number) const {
    if (!prefixSet_ || id.size() <= prefix_.size() || id.size() - prefix_.size() > 9 ||
        id.compare(0, prefix_.size(), prefix_) != 0)
      return false;
    std::string_view digits = id.substr(prefix_.size());
    if (digits.size() > 1 && digits[0] == '0') return false;
    uint64_t v = 0;
    for (char c : digits) {
      if (!isDigit(c)) return false;
      v = v * 10 + uint64_t(c - '0');
    }
    number = v;
    return true;
  }

  // Numbers below this go to the dense table: it stays within a small factor of the id count.
  uint64_t denseLimit() const { return 2 * uint64_t(std::max(expected_, size_ + 1)) + 1024; }

  static uint64_t hash(std::string_view s) { return std::hash<std::string_view>()(s); }

  node findSparse(std::string_view id) const {
    uint64_t h = hash(id);
    uint32_t tag = uint32_t(h >> 32);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (!s.n.isValid()) return node();
      if (s.tag == tag && s.key == id) return s.n;
    }
  }

  std::pair<node, bool> emplaceSparse(std::string_view id, node n) {
    if (3 * (sparseSize_ + 1) > 2 * slots_.size()) growSparse(sparseSize_ + 1);
    uint64_t h = hash(id);
    uint32_t tag = uint32_t(h >> 32);
    size_t mask = slots_.size() - 1;
    for (size_t i = h & mask;; i = (i + 1) & mask) {
      Slot& s = slots_[i];
      if (!s.n.isValid()) {
        s = Slot{id, tag, n};
        ++sparseSize_;
        return {n, true};
      }
      if (s.tag == tag && s.key == id) return {s.n, false};
    }
  }

  // Room for `count` sparse ids at a load of at most two thirds.
  void growSparse(size_t count) {
    size_t capacity = 16;
    while (2 * capacity < 3 * count)
      capacity *= 2;
    if (capacity <= slots_.size()) return;
    std::vector<Slot> old(capacity);
    old.swap(slots_);
    sparseSize_ = 0;
    for (const Slot& s : old)
      if (s.n.isValid()) emplaceSparse(s.key, s.n);
  }

  std::string prefix_;
  bool prefixSet_ = false;
  std::vector<node> dense_;
  std::vector<Slot> slots_;
  size_t sparseSize_ = 0, size_ = 0, expected_ = 0;
};

} // namespace kst::io
