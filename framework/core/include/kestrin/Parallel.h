// Data-parallel loops on a process-wide pool of worker threads.
//
// A loop is cut into chunks of `grain` indices (the last one shorter); the chunk boundaries
// depend on the loop's length and grain only, never on the thread count, so a loop whose
// chunks write disjoint results, or whose per-chunk partial results are combined in chunk
// order, gives the same output with one thread or many. The calling thread takes part; a loop
// started from inside another loop's body, or while another thread's loop runs, runs on the
// calling thread alone. An exception thrown by a body is rethrown by the loop once every
// chunk has finished or been skipped.
//
// `PerThread` gives each thread of a loop a work space of its own, so that the chunks a
// thread runs reuse its buffers.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace kst {

// The hardware's thread count: the processors this process may run on (at least 1).
unsigned hardwareThreadCount();

// The threads a loop uses by default: the environment variable KESTRIN_THREADS when it holds
// a positive number, the hardware's thread count otherwise; never more than the hardware has.
unsigned defaultThreadCount();

// The threads a loop asked for `requested` threads uses: the default for 0, else the request
// capped at the hardware's thread count (more threads than cores would only cost memory).
unsigned threadCount(unsigned requested);

// Calls body(chunk) for every chunk in [0, chunks) on up to threadCount(threads) threads.
void runChunks(size_t chunks, unsigned threads, const std::function<void(size_t)>& body);

// Calls f(begin, end) for the chunks of [0, n).
template <typename F> void parallelFor(size_t n, size_t grain, unsigned threads, F&& f) {
  if (n == 0) return;
  if (grain == 0) grain = 1;
  const size_t chunks = (n + grain - 1) / grain;
  if (chunks == 1) {
    f(size_t(0), n);
    return;
  }
  runChunks(chunks, threads, [&](size_t c) {
    const size_t begin = c * grain;
    f(begin, begin + grain < n ? begin + grain : n);
  });
}

// The calling thread's slot: 0 on any thread outside the pool, 1 + k on the pool's worker k.
// The threads that run one loop's chunks have different slots, each below
// hardwareThreadCount().
unsigned threadSlot();

// One T per thread slot, made on first use: each chunk of a loop takes its thread's, so no
// two threads share one and each thread reuses what the chunks it ran before allocated. The
// work spaces live as long as this object. It serves the loops of one calling thread at a
// time, since threads outside the pool share slot 0.
template <typename T> class PerThread {
public:
  PerThread() : items_(hardwareThreadCount()) {}
  T& local() {
    std::unique_ptr<T>& item = items_[threadSlot()];
    if (!item) item = std::make_unique<T>();
    return *item;
  }

private:
  std::vector<std::unique_ptr<T>> items_;
};

} // namespace kst
