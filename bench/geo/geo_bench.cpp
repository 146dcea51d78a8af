// "Geo Treemap" on the generated benchmark trees (bench/data, made by bench/tools/gen-tree.mjs
// when missing). Arguments: leaves, "max_thread" (1: the calling thread only, 2: as on a
// two-core machine, 0: every core).
// Counters: the cells' largest and area-weighted relative area errors.
#include "cell_quality.h"
#include "tree_csv.h"

#include <benchmark/benchmark.h>

namespace {

// Loads the tree once, before the timed loop, and runs the algorithm on that same graph in every
// iteration. A missing tree or a failed run ends the benchmark with an error and no counters.
void runGeo(benchmark::State& state, const char* kind) {
  const std::string path = kst::bench::benchTree(kind, unsigned(state.range(0)));
  // An empty path becomes a null graph, so one check covers both a tree that could not be
  // generated and one that could not be read.
  std::unique_ptr<kst::Graph> g = path.empty() ? nullptr : kst::bench::readTreeCsv(path);
  if (!g) {
    state.SkipWithError("no benchmark tree");
    return;
  }
  auto* metric = g->getProperty<kst::DoubleProperty>("metric");
  for (auto _ : state) {
    kst::DataSet parameters;
    parameters.set("metric", metric);
    parameters.set("cleanup", true);
    parameters.set("max_thread", unsigned(state.range(1)));
    std::string message;
    if (!g->applyAlgorithm("Geo Treemap", message, &parameters)) {
      state.SkipWithError(message.c_str());
      return;
    }
  }
  // Measured after the loop, so it adds nothing to the timing and describes the cells left by the
  // last run.
  const kst::bench::CellQuality q = kst::bench::measureCells(*g, *metric);
  state.counters["nodes"] = g->numberOfNodes();
  state.counters["err_max"] = q.maxError;
  state.counters["err_total"] = q.totalError;
  state.counters["ar_mean"] = q.aspectMean;
}

void Random(benchmark::State& state) {
  runGeo(state, "random");
}
void Chain(benchmark::State& state) {
  runGeo(state, "chain");
}
void Star(benchmark::State& state) {
  runGeo(state, "star");
}

} // namespace

// Nine combinations, each leaf count with each thread setting; the library picks the number of
// iterations.
BENCHMARK(Random)
    ->ArgsProduct({{1000, 10000, 100000}, {1, 2, 0}})
    ->ArgNames({"leaves", "max_thread"})
    ->Unit(benchmark::kMillisecond);
// With the iteration count fixed at one, each reported time is a single run.
BENCHMARK(Random)
    ->ArgsProduct({{1000000}, {1, 2, 0}})
    ->ArgNames({"leaves", "max_thread"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(Chain)
    ->ArgsProduct({{1000000}, {1, 2, 0}})
    ->ArgNames({"leaves", "max_thread"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(Star)
    ->ArgsProduct({{10000, 100000}, {1, 2, 0}})
    ->ArgNames({"leaves", "max_thread"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
