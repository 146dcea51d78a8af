// A table from element id to value with a default value.
//
// Storage adapts to what it holds: a dense vector over the range of ids in use when most of
// that range carries a value, a hash map otherwise. A container that holds k values costs
// memory in proportion to k, whatever the ids are, so properties and subgraphs stay small
// when they hold few elements of a large graph. Reads and writes are O(1).
#pragma once

#include <kestrin/LargeArray.h>
#include <kestrin/Parallel.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kst {

template <typename T> class MutableContainer {
public:
  MutableContainer() = default;
  explicit MutableContainer(T defaultValue) : defaultValue_(std::move(defaultValue)) {}

  // Every entry, and the default, become `value`.
  void setAll(const T& value) {
    defaultValue_ = value;
    dense_.clear();
    dense_.shrink_to_fit();
    sparse_.clear();
    denseMode_ = true;
    first_ = 0;
    stored_ = 0;
  }

  const T& getDefault() const { return defaultValue_; }

  const T& get(uint32_t i) const {
    if (denseMode_) {
      if (i < first_ || i - first_ >= dense_.size()) return defaultValue_;
      return dense_[i - first_].v;
    }
    auto it = sparse_.find(i);
    return it == sparse_.end() ? defaultValue_ : it->second;
  }

  // True when `i` holds a value that was set and differs from the default.
  bool hasNonDefault(uint32_t i) const { return !(get(i) == defaultValue_); }

  // Takes the value by value, so that callers can move large values (lists) in.
  void set(uint32_t i, T value) {
    if (denseMode_) {
      if (dense_.empty()) {
        if (value == defaultValue_) return;
        first_ = i;
        dense_.push_back({std::move(value)});
        stored_ = 1;
        return;
      }
      if (i >= first_ && i - first_ < dense_.size()) {
        T& slot = dense_[i - first_].v;
        bool wasDefault = slot == defaultValue_, isDefault = value == defaultValue_;
        slot = std::move(value);
        if (wasDefault && !isDefault) ++stored_;
        if (!wasDefault && isDefault) --stored_;
        return;
      }
      if (value == defaultValue_) return;
      if (i >= first_ && i - first_ == dense_.size()) {
        // Filled in ascending order: no default copy to make and overwrite (for strings,
        // an allocation per id).
        dense_.push_back({std::move(value)});
        ++stored_;
        return;
      }
      uint64_t lo = std::min<uint64_t>(first_, i);
      uint64_t hi = std::max<uint64_t>(first_ + dense_.size(), uint64_t(i) + 1);
      if (hi - lo > 4 * (uint64_t(stored_) + 1) + 64) {
        toSparse();
        sparse_[i] = std::move(value);
        lo_ = std::min(lo_, i);
        hi_ = std::max(hi_, i);
        ++stored_;
        return;
      }
      if (i < first_) {
        dense_.insert(dense_.begin(), first_ - i, Cell{defaultValue_});
        first_ = i;
      } else {
        dense_.resize(i - first_ + 1, Cell{defaultValue_});
      }
      dense_[i - first_].v = std::move(value);
      ++stored_;
      return;
    }
    if (value == defaultValue_) {
      if (sparse_.erase(i)) --stored_;
      return;
    }
    auto [it, inserted] = sparse_.try_emplace(i, std::move(value));
    if (inserted) {
      ++stored_;
      lo_ = std::min(lo_, i);
      hi_ = std::max(hi_, i);
      if (stored_ > 1024 && sparse_.size() * 2 > span()) toDense();
    } else {
      it->second = std::move(value);
    }
  }

  // Sets `count` values at once, as many set(idOf(k), valueOf(k)) calls would. The ids must
  // be distinct. When they make the table dense the values are computed and stored by up to
  // `threads` threads (0: the default), so valueOf must be safe to call concurrently.
  template <typename IdOf, typename ValueOf>
  void setMany(size_t count, IdOf&& idOf, ValueOf&& valueOf, unsigned threads = 0) {
    if (!std::is_trivially_copyable_v<Cell> && fillFresh(count, idOf, valueOf, threads)) return;
    if (!denseRoomFor(count, idOf, threads)) {
      for (size_t k = 0; k < count; ++k)
        set(idOf(k), valueOf(k));
      return;
    }
    fillDense(
        count, idOf, [&](size_t k, T& slot) { slot = valueOf(k); }, threads);
  }

  // The same, with fill(k, value) turning the current value of idOf(k) (the default when it
  // has none) into the new one in place, so that a list keeps its buffer from one run to the
  // next instead of freeing it for a new one.
  template <typename IdOf, typename Fill>
  void fillMany(size_t count, IdOf&& idOf, Fill&& fill, unsigned threads = 0) {
    if (!denseRoomFor(count, idOf, threads)) {
      for (size_t k = 0; k < count; ++k) {
        T value = get(idOf(k));
        fill(k, value);
        set(idOf(k), std::move(value));
      }
      return;
    }
    fillDense(count, idOf, fill, threads);
  }

  // Makes room for `i` in dense storage when that is a cheap extension of the dense range,
  // so that a table filled in random order over ids that arrive in ascending order (node
  // degrees, say) stays dense instead of passing through a hash map.
  void growDense(uint32_t i) {
    if (!denseMode_) return;
    if (dense_.empty()) {
      first_ = i;
      dense_.push_back({defaultValue_});
      return;
    }
    if (i < first_) return;
    uint64_t end = uint64_t(first_) + dense_.size();
    if (i < end || i - end > 64) return;
    dense_.resize(size_t(i - first_) + 1, Cell{defaultValue_});
  }

  // Makes dense storage cover ids lo..hi before `count` of them are set, when the table would
  // be dense once they are, so that setting them in any order goes through no hash map.
  void reserveDense(uint32_t lo, uint32_t hi, size_t count) {
    if (!denseMode_ || lo > hi) return;
    if (!dense_.empty()) {
      lo = std::min(lo, first_);
      hi = std::max<uint32_t>(hi, uint32_t(first_ + dense_.size() - 1));
    }
    const uint64_t range = uint64_t(hi) - lo + 1;
    if (range > 4 * (uint64_t(stored_) + count) + 64) return;
    if (dense_.empty()) {
      dense_.assign(size_t(range), Cell{defaultValue_});
    } else {
      if (lo < first_) dense_.insert(dense_.begin(), first_ - lo, Cell{defaultValue_});
      dense_.resize(size_t(range), Cell{defaultValue_});
    }
    first_ = lo;
  }

  // Number of ids holding a value other than the default.
  uint32_t numberOfNonDefaultValues() const { return stored_; }

  // Visits every id holding a value other than the default, in no particular order.
  template <typename F> void forEachNonDefault(F&& f) const {
    if (denseMode_) {
      for (size_t k = 0; k < dense_.size(); ++k)
        if (!(dense_[k].v == defaultValue_)) f(uint32_t(first_ + k), dense_[k].v);
    } else {
      for (const auto& [i, v] : sparse_)
        f(i, v);
    }
  }

private:
  static constexpr size_t Grain = 4096;

  // Makes the dense cells cover the ids idOf(k), k < count, unless the table is sparse or
  // they would make it so: false then, and nothing changes.
  template <typename IdOf> bool denseRoomFor(size_t count, IdOf& idOf, unsigned threads) {
    if (count == 0 || !denseMode_) return false;
    const size_t chunks = (count + Grain - 1) / Grain;
    std::vector<std::pair<uint32_t, uint32_t>> bounds(chunks, {UINT32_MAX, 0});
    parallelFor(count, Grain, threads, [&](size_t begin, size_t end) {
      auto& [lo, hi] = bounds[begin / Grain];
      for (size_t k = begin; k < end; ++k) {
        const uint32_t i = idOf(k);
        lo = std::min(lo, i), hi = std::max(hi, i);
      }
    });
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const auto& [l, h] : bounds)
      lo = std::min(lo, l), hi = std::max(hi, h);
    if (!dense_.empty()) {
      lo = std::min(lo, first_);
      hi = std::max<uint32_t>(hi, uint32_t(first_ + dense_.size() - 1));
    }
    const uint64_t range = uint64_t(hi) - lo + 1;
    if (range > 4 * (uint64_t(stored_) + count) + 64) return false;
    if (dense_.empty() && std::is_trivially_copyable_v<Cell>) {
      // Plain cells are left uninitialised by the allocator and filled here by the threads.
      dense_.resize(size_t(range));
      parallelFor(size_t(range), Grain * 16, threads, [&](size_t begin, size_t end) {
        std::fill(dense_.begin() + begin, dense_.begin() + end, Cell{defaultValue_});
      });
    } else if (dense_.empty()) {
      // Filled in full on this thread: its pages are faulted in by all of them first.
      const TouchingBlocks touching;
      dense_.assign(size_t(range), Cell{defaultValue_});
    } else {
      if (lo < first_) dense_.insert(dense_.begin(), first_ - lo, Cell{defaultValue_});
      dense_.resize(size_t(range), Cell{defaultValue_});
    }
    first_ = lo;
    return true;
  }

  // An empty table whose every id in a range is about to be set: its cells are made empty
  // and set once, not first given a copy of the default (for a long string, an allocation
  // per id). False, with nothing changed, unless the ids are exactly one range.
  template <typename IdOf, typename ValueOf>
  bool fillFresh(size_t count, IdOf& idOf, ValueOf& valueOf, unsigned threads) {
    if (count == 0 || !denseMode_ || !dense_.empty() || !sparse_.empty()) return false;
    uint32_t lo = UINT32_MAX, hi = 0;
    for (size_t k = 0; k < count; ++k) {
      const uint32_t i = idOf(k);
      lo = std::min(lo, i), hi = std::max(hi, i);
    }
    // Distinct ids (as setMany asks) as many as the range is long fill all of it.
    if (uint64_t(hi) - lo + 1 != count) return false;
    {
      const TouchingBlocks touching;
      dense_.resize(count);
    }
    first_ = lo;
    std::vector<int64_t> added((count + Grain - 1) / Grain, 0);
    parallelFor(count, Grain, threads, [&](size_t begin, size_t end) {
      int64_t stored = 0;
      for (size_t k = begin; k < end; ++k) {
        T& slot = dense_[idOf(k) - lo].v;
        slot = valueOf(k);
        stored += !(slot == defaultValue_);
      }
      added[begin / Grain] = stored;
    });
    stored_ = 0;
    for (int64_t d : added)
      stored_ += uint32_t(d);
    return true;
  }

  // Calls fill(k, cell of idOf(k)) on up to `threads` threads, once denseRoomFor made room.
  template <typename IdOf, typename Fill>
  void fillDense(size_t count, IdOf& idOf, Fill&& fill, unsigned threads) {
    std::vector<int64_t> added((count + Grain - 1) / Grain, 0);
    parallelFor(count, Grain, threads, [&](size_t begin, size_t end) {
      int64_t delta = 0;
      for (size_t k = begin; k < end; ++k) {
        T& slot = dense_[idOf(k) - first_].v;
        const bool wasDefault = slot == defaultValue_;
        fill(k, slot);
        delta += int(!(slot == defaultValue_)) - int(!wasDefault);
      }
      added[begin / Grain] = delta;
    });
    for (int64_t d : added)
      stored_ = uint32_t(int64_t(stored_) + d);
  }

  uint64_t span() const { return sparse_.empty() ? 0 : uint64_t(hi_) - lo_ + 1; }

  void toSparse() {
    lo_ = UINT32_MAX;
    hi_ = 0;
    sparse_.reserve(stored_ * 2 + 16);
    for (size_t k = 0; k < dense_.size(); ++k)
      if (!(dense_[k].v == defaultValue_)) {
        uint32_t id = uint32_t(first_ + k);
        sparse_.emplace(id, std::move(dense_[k].v));
        lo_ = std::min(lo_, id);
        hi_ = std::max(hi_, id);
      }
    dense_.clear();
    dense_.shrink_to_fit();
    denseMode_ = false;
  }

  void toDense() {
    dense_.assign(size_t(hi_ - lo_) + 1, Cell{defaultValue_});
    first_ = lo_;
    for (auto& [i, v] : sparse_)
      dense_[i - lo_].v = std::move(v);
    sparse_.clear();
    sparse_ = {};
    denseMode_ = true;
  }

  T defaultValue_{};
  // A cell wraps the value so that a table of bools stores addressable bools.
  struct Cell {
    T v;
  };
  std::vector<Cell, TouchedAllocator<Cell>> dense_;
  std::unordered_map<uint32_t, T> sparse_;
  bool denseMode_ = true;
  uint32_t first_ = 0;
  uint32_t stored_ = 0;
  uint32_t lo_ = UINT32_MAX, hi_ = 0; // bounds of the sparse ids (may be loose after erasures)
};

} // namespace kst
