// The framework's explicit iterator (`hasNext()`/`next()`, deleted by the caller), kept for
// callers that use that idiom; new code iterates the vectors the graph hands out.
#pragma once

#include <utility>
#include <vector>

namespace kst {

template <typename T> class Iterator {
public:
  virtual ~Iterator() = default;
  virtual bool hasNext() = 0;
  virtual T next() = 0;
};

// Iterates a snapshot it owns, so the source may change while it is used.
template <typename T> class VectorIterator : public Iterator<T> {
public:
  explicit VectorIterator(std::vector<T> items) : items_(std::move(items)) {}
  bool hasNext() override { return pos_ < items_.size(); }
  T next() override { return items_[pos_++]; }

private:
  std::vector<T> items_;
  size_t pos_ = 0;
};

} // namespace kst
