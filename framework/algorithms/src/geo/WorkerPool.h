// Work spaces for the chunks of a parallel loop: a chunk takes one, uses it and gives it back,
// so each thread reuses the buffers of the chunks it ran before. A work space carries no
// state from one chunk to the next that could change a result; it only spares allocations.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

namespace kst::geo {

template <typename T> class WorkerPool {
public:
  // Calls f(work) with a work space no other thread holds meanwhile.
  template <typename F> void with(F&& f) {
    std::unique_ptr<T> work = acquire();
    f(*work);
    release(std::move(work));
  }

private:
  std::unique_ptr<T> acquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) return std::make_unique<T>();
    std::unique_ptr<T> work = std::move(free_.back());
    free_.pop_back();
    return work;
  }
  void release(std::unique_ptr<T> work) {
    std::lock_guard<std::mutex> lock(mutex_);
    free_.push_back(std::move(work));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<T>> free_;
};

} // namespace kst::geo
