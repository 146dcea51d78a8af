// Tree layouts on generated trees: the hierarchy read alone, then each layout call as the
// view makes it (hierarchy read, layout, property writes; the SunBurst also on a fresh graph
// each time), then the quality figures that `kestrin layout` reports on a layout's result.
// `process_cpu_ms` counts the CPU time of every thread.
//
//   layouts-bench [--benchmark_filter=...]
#include <kestrin/DataSet.h>
#include <kestrin/Graph.h>
#include <kestrin/LayoutQuality.h>
#include <kestrin/Property.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace kst;

// Measures how long trees of three shapes take to be read as a hierarchy and to be laid out. A
// benchmark's two arguments, the kind and the leaf count, select a tree from cachedTree(), which
// builds it on first request with a fixed seed and keeps it for the benchmarks that follow.
// Because these share the graph, BM_Layout removes a set of view properties after its timed loop.
// The enum values travel as plain integer arguments and are cast back to Kind.
enum Kind { Random = 0, Chain = 1, Star = 2 };

struct Tree {
  std::unique_ptr<Graph> graph;
  // Owned by the graph. Moving a Tree moves only the graph's pointer, so this one stays valid.
  DoubleProperty* metric = nullptr;
};

// The same shapes as bench/tools/gen-tree.mjs: random trees with about `leaves` leaves and
// 2..18 children per inner node, split unevenly; chains; stars. Leaf weights 1..999, skewed.
Tree makeTree(Kind kind, int leaves) {
  Tree t{std::unique_ptr<Graph>(newGraph())};
  Graph& g = *t.graph;
  t.metric = g.getLocalProperty<DoubleProperty>("value");
  std::mt19937_64 rng(1);
  std::uniform_real_distribution<double> u(0, 1);
  // The cube pushes most weights towards the low end: u = 0.5 gives 1 + floor(124.87) = 125. As u
  // stays below 1, the result cannot exceed 999.
  auto weight = [&] { return 1 + std::floor(998.999 * std::pow(u(rng), 3)); };
  if (kind == Chain) {
    std::vector<node> v;
    // For a chain the leaf count is the number of nodes; only the last one is a leaf and gets a
    // weight.
    g.addNodes(unsigned(leaves), &v);
    for (int i = 1; i < leaves; ++i)
      g.addEdge(v[size_t(i) - 1], v[size_t(i)]);
    t.metric->setNodeValue(v.back(), weight());
  } else if (kind == Star) {
    node root = g.addNode();
    for (int i = 0; i < leaves; ++i) {
      node c = g.addNode();
      g.addEdge(root, c);
      t.metric->setNodeValue(c, weight());
    }
  } else {
    struct Pending {
      node n;
      // Number of leaves the subtree under this node must end up with; 1 makes the node itself a
      // leaf.
      int budget;
    };
    std::vector<Pending> queue{{g.addNode(), leaves}};
    for (size_t head = 0; head < queue.size(); ++head) {
      // Copied, because push_back() below may reallocate the queue and would leave a reference
      // dangling.
      const Pending p = queue[head];
      if (p.budget == 1) {
        t.metric->setNodeValue(p.n, weight());
        continue;
      }
      const int k = std::min(p.budget, 2 + int(u(rng) * 17));
      std::vector<double> shares(static_cast<size_t>(k));
      double total = 0;
      for (double& s : shares)
        total += s = u(rng) * u(rng) + 0.05;
      // Each child is sure of one leaf; only the rest is split by share, and the last child takes
      // what rounding left over. With budget 10, k = 3 and shares of 20, 30 and 50 %, the 7 spare
      // leaves go 1, 2 and 4, so the child budgets 2, 3 and 5 add up to 10 again.
      int left = p.budget - k;
      for (int c = 0; c < k; ++c) {
        int extra =
            c == k - 1 ? left : std::min(left, int(shares[size_t(c)] / total * (p.budget - k)));
        left -= extra;
        node child = g.addNode();
        g.addEdge(p.n, child);
        queue.push_back({child, 1 + extra});
      }
    }
  }
  return t;
}

// CPU time of the whole process (every thread), in ms: on a shared machine it shows the work
// a multi-threaded layout does better than the wall time does.
double processCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

Tree& cachedTree(Kind kind, int leaves) {
  static std::map<std::pair<int, int>, Tree> cache;
  auto key = std::make_pair(int(kind), leaves);
  auto it = cache.find(key);
  // The lookup comes first so that makeTree() runs only on a miss; map entries do not move, so
  // returned references stay valid.
  if (it == cache.end()) it = cache.emplace(key, makeTree(kind, leaves)).first;
  return it->second;
}

void BM_Hierarchy(benchmark::State& state) {
  Tree& t = cachedTree(Kind(state.range(0)), int(state.range(1)));
  const double cpu = processCpuMs();
  for (auto _ : state) {
    TreeHierarchy h;
    std::string error;
    benchmark::DoNotOptimize(TreeHierarchy::build(*t.graph, t.metric, h, error));
  }
  state.counters["process_cpu_ms"] = (processCpuMs() - cpu) / double(state.iterations());
  state.counters["nodes"] = t.graph->numberOfNodes();
}

// What a layout writes, besides the positions.
void deleteWritten(Graph& g) {
  for (const char* written : {ViewSize.name, ViewShape.name, ViewPolygonCoords.name,
                              ViewLabelPaths.name, ViewLabelPathsSize.name})
    g.delLocalProperty(written);
}

// Each layout call as the view makes it. `Fresh`: on a graph without the written properties
// each time, as after a reload (their deletion untimed); otherwise over the last run's.
template <const char* const* Name, bool Fresh = false> void BM_Layout(benchmark::State& state) {
  Tree& t = cachedTree(Kind(state.range(0)), int(state.range(1)));
  DataSet params;
  params.set("metric", t.metric);
  const std::string name = *Name;
  const bool general = name == SunBurstName;
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  double cpu = 0;
  for (auto _ : state) {
    if (Fresh) {
      state.PauseTiming();
      deleteWritten(*t.graph);
      state.ResumeTiming();
    }
    const double start = processCpuMs();
    std::string error;
    const bool ok = general
                        ? t.graph->applyAlgorithm(name, error, &params)
                        : t.graph->applyPropertyAlgorithm(name, layout, error, nullptr, &params);
    cpu += processCpuMs() - start;
    if (!ok) state.SkipWithError(error.c_str());
  }
  state.counters["process_cpu_ms"] = cpu / double(state.iterations());
  state.counters["nodes"] = t.graph->numberOfNodes();
  // The trees are shared by the benchmarks: what one layout wrote (sizes that the node-link
  // layouts would honour, outlines that burden the heap) must not reach the next.
  deleteWritten(*t.graph);
}

// The figures of one layout's drawing, laid out once before timing.
template <const char* const* Name> void BM_Figures(benchmark::State& state) {
  Tree& t = cachedTree(Kind(state.range(0)), int(state.range(1)));
  DataSet params;
  params.set("metric", t.metric);
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  std::string error;
  if (!t.graph->applyPropertyAlgorithm(*Name, layout, error, nullptr, &params))
    state.SkipWithError(error.c_str());
  TreeHierarchy h;
  TreeHierarchy::build(*t.graph, nullptr, h, error);
  auto* sizes = t.graph->getLocalProperty(ViewSize);
  const bool boxes = std::string(*Name) == SquarifiedTreeMapName;
  for (auto _ : state) {
    if (boxes)
      benchmark::DoNotOptimize(measureTreemap(h, *layout, *sizes));
    else
      benchmark::DoNotOptimize(measureNodeLink(h, *layout, nullptr));
  }
  state.counters["nodes"] = t.graph->numberOfNodes();
  t.graph->delLocalProperty(ViewSize.name);
}

// A string literal cannot be a template argument, but the address of a named pointer can, hence
// these variables.
const char* const squarified = SquarifiedTreeMapName;
const char* const sunburst = SunBurstName;
const char* const bubble = BubbleTreeName;
const char* const walker = ImprovedWalkerName;
const char* const radial = TreeRadialName;

void sizes(benchmark::internal::Benchmark* b) {
  for (int leaves : {1000, 10000, 100000, 1000000})
    b->Args({Random, leaves});
  // The extremes of depth: the chain has a level for each of its 1e6 nodes, the star a single
  // level below its root.
  b->Args({Chain, 1000000});
  b->Args({Star, 100000});
  b->Unit(benchmark::kMillisecond)->ArgNames({"kind", "leaves"});
}

BENCHMARK(BM_Hierarchy)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Layout, &squarified)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Layout, &sunburst)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Layout, &sunburst, true)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Layout, &bubble)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Layout, &walker)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Layout, &radial)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Figures, &squarified)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Figures, &bubble)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Figures, &walker)->Apply(sizes);
BENCHMARK_TEMPLATE(BM_Figures, &radial)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();
