// Edge bundling on treemap-like drawings: time on one thread and on every core, with the
// ink ratio against straight edges and the process's peak memory as counters.
#include "treemap_placement.h"

#include <kestrin/EdgeBundling.h>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void bundle(benchmark::State& state, const kst::bench::Placement& placement, unsigned threads) {
  double inkRatio = 0;
  unsigned intrusions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    kst::bench::PlacedGraph g = kst::bench::makeGraph(placement);
    kst::DataSet parameters;
    parameters.set("max_thread", threads);
    std::string error;
    state.ResumeTiming();
    if (!g.graph->applyAlgorithm("Edge bundling", error, &parameters)) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.PauseTiming();
    const kst::BundlingQuality q = kst::measureBundling(*g.graph, *g.layout, *g.size);
    inkRatio = q.inkRatio;
    intrusions = q.intrusions;
    state.ResumeTiming();
  }
  state.counters["ink_ratio"] = inkRatio;
  state.counters["intrusions"] = intrusions;
  state.counters["peak_rss_mb"] = peakRssMb();
}

void BM_EdgeBundling(benchmark::State& state) {
  const auto nodes = unsigned(state.range(0)), edges = unsigned(state.range(1));
  bundle(state, kst::bench::treemapPlacement(nodes, edges, 42), unsigned(state.range(2)));
}

// As the hierarchy view bundles: one thread, two edges per node between any two leaves.
void BM_ViewBundling(benchmark::State& state) {
  const auto nodes = unsigned(state.range(0));
  bundle(state, kst::bench::treemapPlacement(nodes, 2 * nodes, 42, true), 1);
}

// nodes, edges, threads (0 = every core)
BENCHMARK(BM_EdgeBundling)
    ->Args({1000, 5000, 1})
    ->Args({1000, 5000, 0})
    ->Args({10000, 50000, 1})
    ->Args({10000, 50000, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

BENCHMARK(BM_ViewBundling)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace

BENCHMARK_MAIN();
