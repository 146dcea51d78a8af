#include <kestrin/Parallel.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <sched.h>

namespace kst {

namespace {

// Set on pool workers and on a thread while it runs a loop: loops started there run inline.
thread_local bool insideLoop = false;
// The thread's slot (see threadSlot()), set once on each worker.
thread_local unsigned slot = 0;

void cpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Waits until done() holds: spins for a while (the loops of a layout follow one another
// within microseconds, and a futex round trip per thread costs far more than a short loop),
// then yields, and after `spinTime` returns false so the caller may sleep.
template <typename F> bool spinUntil(F&& done) {
  constexpr auto spinTime = std::chrono::microseconds(200);
  constexpr unsigned pauses = 256;
  for (unsigned k = 0; k < pauses; ++k) {
    if (done()) return true;
    cpuRelax();
  }
  const auto deadline = std::chrono::steady_clock::now() + spinTime;
  do {
    if (done()) return true;
    std::this_thread::yield();
  } while (std::chrono::steady_clock::now() < deadline);
  return done();
}

// One loop on the pool, on the caller's stack while it runs.
struct Job {
  const std::function<void(size_t)>* body;
  size_t chunks;
  unsigned helpers; // workers that may join
  uint64_t generation;
  std::atomic<size_t> next{0};
  std::atomic<unsigned> joined{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
};

void drain(Job& job) {
  for (;;) {
    const size_t c = job.next.fetch_add(1, std::memory_order_relaxed);
    if (c >= job.chunks) return;
    try {
      (*job.body)(c);
    } catch (...) {
      std::lock_guard lock(job.failureMutex);
      if (!job.failure) job.failure = std::current_exception();
      job.next.store(job.chunks, std::memory_order_relaxed);
    }
  }
}

// Workers wait for a new generation, spinning first, then asleep. A worker reaches the job
// only while it counts itself in `users_`, and the caller unpublishes its job and waits for
// `users_` to drop to 0 before the job leaves its stack. Only workers that join while
// chunks are left take part, so a worker that wakes late does not hold the caller up.
class Pool {
public:
  ~Pool() {
    {
      std::lock_guard lock(sleepMutex_);
      stopping_ = true;
      generation_.fetch_add(1);
    }
    wake_.notify_all();
    for (std::thread& t : workers_)
      t.join();
  }

  // Runs the loop on the caller and up to `helpers` workers; false when the pool is busy.
  bool run(size_t chunks, unsigned helpers, const std::function<void(size_t)>& body) {
    std::unique_lock caller(callMutex_, std::try_to_lock);
    if (!caller.owns_lock()) return false;
    const uint64_t last = generation_.load();
    while (workers_.size() < helpers)
      workers_.emplace_back([this, last, own = unsigned(workers_.size()) + 1] {
        slot = own;
        work(last);
      });
    Job job;
    job.body = &body;
    job.chunks = chunks;
    job.helpers = helpers;
    job.generation = last + 1;
    current_.store(&job);
    generation_.store(job.generation);
    if (sleepers_.load() > 0) {
      { std::lock_guard lock(sleepMutex_); }
      wake_.notify_all();
    }
    insideLoop = true;
    drain(job);
    insideLoop = false;
    current_.store(nullptr);
    auto finished = [this] { return users_.load() == 0; };
    if (!spinUntil(finished)) {
      std::unique_lock lock(doneMutex_);
      callerWaits_ = true;
      done_.wait(lock, finished);
      callerWaits_ = false;
    }
    if (job.failure) std::rethrow_exception(job.failure);
    return true;
  }

private:
  void work(uint64_t seen) {
    insideLoop = true;
    for (;;) {
      seen = awaitGeneration(seen);
      if (stopping_) return;
      users_.fetch_add(1);
      if (Job* job = current_.load()) {
        if (job->joined.fetch_add(1, std::memory_order_relaxed) < job->helpers) drain(*job);
        seen = std::max(seen, job->generation);
      }
      if (users_.fetch_sub(1) == 1 && callerWaits_.load()) {
        std::lock_guard lock(doneMutex_);
        done_.notify_one();
      }
    }
  }

  uint64_t awaitGeneration(uint64_t seen) {
    auto moved = [&] { return generation_.load() != seen; };
    if (!spinUntil(moved)) {
      std::unique_lock lock(sleepMutex_);
      ++sleepers_;
      wake_.wait(lock, moved);
      --sleepers_;
    }
    return generation_.load();
  }

  std::mutex callMutex_; // one loop at a time; guards workers_
  std::vector<std::thread> workers_;
  std::atomic<Job*> current_{nullptr};
  std::atomic<uint64_t> generation_{0};
  std::atomic<unsigned> users_{0};
  // Sleeping workers and a sleeping caller: the atomics are read without the mutexes, which
  // only make waking and falling asleep exclusive.
  std::mutex sleepMutex_, doneMutex_;
  std::condition_variable wake_, done_;
  std::atomic<unsigned> sleepers_{0};
  std::atomic<bool> callerWaits_{false}, stopping_{false};
};

Pool& pool() {
  static Pool instance;
  return instance;
}

} // namespace

unsigned hardwareThreadCount() {
  // The processors this process may run on: a container or `taskset` may allow fewer than
  // the machine has, and threads beyond them only wait for one another.
  static const unsigned count = [] {
    unsigned n = std::max(1u, std::thread::hardware_concurrency());
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
      n = std::min(n, unsigned(std::max(1, CPU_COUNT(&allowed))));
    return n;
  }();
  return count;
}

unsigned threadSlot() {
  return slot;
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
