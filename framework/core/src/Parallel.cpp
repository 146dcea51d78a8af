#include <kestrin/Parallel.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace kst {

namespace {

// Set on pool workers and on a thread while it runs a loop: loops started there run inline.
thread_local bool insideLoop = false;

class Pool {
public:
  ~Pool() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
      t.join();
  }

  // Runs the loop on the caller and up to `helpers` workers; false when the pool is busy.
  // Only workers that join while chunks are left take part: the loop ends when every chunk
  // is claimed and the workers that joined have finished, so a worker that wakes late finds
  // nothing to do and does not hold the caller up.
  bool run(size_t chunks, unsigned helpers, const std::function<void(size_t)>& body) {
    std::unique_lock caller(callMutex_, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    {
      std::lock_guard lock(mutex_);
      while (workers_.size() < helpers)
        workers_.emplace_back([this, index = unsigned(workers_.size())] { work(index); });
      body_ = &body;
      chunks_ = chunks;
      next_.store(0, std::memory_order_relaxed);
      failure_ = nullptr;
      helpers_ = helpers;
      active_ = 0;
      ++generation_;
    }
    wake_.notify_all();
    insideLoop = true;
    drain();
    insideLoop = false;
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return active_ == 0; });
    body_ = nullptr;
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    return true;
  }

private:
  void work(unsigned index) {
    insideLoop = true;
    uint64_t seen = 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      if (index >= helpers_ || next_.load(std::memory_order_relaxed) >= chunks_) continue;
      ++active_;
      lock.unlock();
      drain();
      lock.lock();
      if (--active_ == 0) done_.notify_one();
    }
  }

  void drain() {
    for (;;) {
      const size_t c = next_.fetch_add(1, std::memory_order_relaxed);
      if (c >= chunks_) return;
      try {
        (*body_)(c);
      } catch (...) {
        std::lock_guard lock(mutex_);
        if (!failure_) failure_ = std::current_exception();
        next_.store(chunks_, std::memory_order_relaxed);
      }
    }
  }

  std::mutex callMutex_; // one loop at a time
  std::mutex mutex_;     // guards what follows, except next_ (and chunks_ and body_, which
                         // change only while no worker is active)
  std::condition_variable wake_, done_;
  std::vector<std::thread> workers_;
  const std::function<void(size_t)>* body_ = nullptr;
  size_t chunks_ = 0;
  std::atomic<size_t> next_{0};
  std::exception_ptr failure_;
  unsigned helpers_ = 0, active_ = 0;
  uint64_t generation_ = 0;
  bool stopping_ = false;
};

Pool& pool() {
  static Pool instance;
  return instance;
}

} // namespace

unsigned hardwareThreadCount() {
  static const unsigned count = std::max(1u, std::thread::hardware_concurrency());
  return count;
}

unsigned defaultThreadCount() {
  static const unsigned count = [] {
    if (const char* v = std::getenv("KESTRIN_THREADS")) {
      char* end = nullptr;
      const long n = std::strtol(v, &end, 10);
      if (end != v && *end == '\0' && n > 0)
        return unsigned(std::min<long>(n, hardwareThreadCount()));
    }
    return hardwareThreadCount();
  }();
  return count;
}

unsigned threadCount(unsigned requested) {
  return requested == 0 ? defaultThreadCount() : std::min(requested, hardwareThreadCount());
}

void runChunks(size_t chunks, unsigned threads, const std::function<void(size_t)>& body) {
  const unsigned helpers = unsigned(std::min<size_t>(threadCount(threads), chunks)) - 1;
  if (helpers > 0 && !insideLoop && pool().run(chunks, helpers, body)) return;
  for (size_t c = 0; c < chunks; ++c)
    body(c);
}

} // namespace kst
