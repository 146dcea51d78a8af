// Thread pool and large blocks: what a loop costs beyond its work, and what a fresh block
// costs against a block used again.
#include <kestrin/LargeArray.h>
#include <kestrin/Parallel.h>

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

using namespace kst;

namespace {

// A loop of one short chunk per thread, as a narrow level of a tree layout: the time is the
// hand-over to the workers and back.
void BM_LoopHandOver(benchmark::State& state) {
  const unsigned threads = defaultThreadCount();
  std::vector<double> values(size_t(threads) * 64, 1.0);
  for (auto _ : state) {
    parallelFor(values.size(), 64, threads, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i)
        values[i] += 1;
    });
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = threads;
}
BENCHMARK(BM_LoopHandOver)->Unit(benchmark::kMicrosecond);

// A 16 MiB block asked for, written through and freed, as a layout's work array on every
// reload.
void BM_LargeBlockWrittenThrough(benchmark::State& state) {
  const size_t bytes = size_t(16) << 20;
  for (auto _ : state) {
    void* block = largeAllocate(bytes);
    std::memset(block, 1, bytes);
    benchmark::DoNotOptimize(block);
    largeFree(block);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
}
BENCHMARK(BM_LargeBlockWrittenThrough)->Unit(benchmark::kMicrosecond);

} // namespace
