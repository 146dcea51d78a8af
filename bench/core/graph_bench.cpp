// Graph model at a million nodes: build time, memory per element, property throughput.
#include <kestrin/Graph.h>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>
#include <random>
#include <sys/resource.h>

using namespace kst;

namespace {

constexpr unsigned Nodes = 1000000, Edges = 2000000;

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Bytes the allocator has handed out and not taken back (heap and mapped blocks).
double allocatedBytes() {
  struct mallinfo2 m = mallinfo2();
  return double(m.uordblks + m.hblkhd);
}

// Random ends, drawn once: the benchmarks time the graph, not the generator.
const std::vector<std::pair<unsigned, unsigned>>& randomEnds() {
  static const auto ends = [] {
    std::vector<std::pair<unsigned, unsigned>> v(Edges);
    std::mt19937 rng(42);
    std::uniform_int_distribution<unsigned> pick(0, Nodes - 1);
    for (auto& [a, b] : v) {
      a = pick(rng);
      b = pick(rng);
    }
    return v;
  }();
  return ends;
}

std::unique_ptr<Graph> buildGraph(bool withClone, bool withProperties, bool batch = true) {
  std::unique_ptr<Graph> g(newGraph());
  g->reserveNodes(Nodes);
  g->reserveEdges(Edges);
  std::vector<node> nodes;
  g->addNodes(Nodes, &nodes);
  if (batch) {
    std::vector<std::pair<node, node>> ends;
    ends.reserve(Edges);
    for (auto [a, b] : randomEnds())
      ends.emplace_back(nodes[a], nodes[b]);
    g->addEdges(ends);
  } else {
    for (auto [a, b] : randomEnds())
      g->addEdge(nodes[a], nodes[b]);
  }
  if (withClone) g->addCloneSubGraph("clone");
  if (withProperties) {
    auto* d = g->getProperty<DoubleProperty>("weight");
    auto* c = g->getProperty(ViewColor);
    auto* l = g->getProperty(ViewLayout);
    for (node n : g->nodes()) {
      d->setNodeValue(n, n.id * 0.5);
      c->setNodeValue(n, Color(uint8_t(n.id), 0, 0, 255));
      l->setNodeValue(n, Coord(float(n.id), 1, 0));
    }
  }
  return g;
}

// The whole build: 1e6 nodes, 2e6 edges, a clone subgraph, three properties on every node.
void BM_BuildMillionGraph(benchmark::State& state) {
  for (auto _ : state) {
    auto g = buildGraph(true, true);
    benchmark::DoNotOptimize(g.get());
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildMillionGraph)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same graph with its edges added one by one.
void BM_BuildMillionGraphEdgeByEdge(benchmark::State& state) {
  for (auto _ : state) {
    auto g = buildGraph(true, true, false);
    benchmark::DoNotOptimize(g.get());
    state.PauseTiming();
    g.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildMillionGraphEdgeByEdge)->Unit(benchmark::kMillisecond)->Iterations(3);

// Structure alone (root + clone), measured as resident memory growth per node and edge.
void BM_StructureMemory(benchmark::State& state) {
  for (auto _ : state) {
    double before = allocatedBytes();
    auto root = buildGraph(false, false);
    double afterRoot = allocatedBytes();
    root->addCloneSubGraph("clone");
    double afterClone = allocatedBytes();
    state.counters["root_B_per_elt"] = (afterRoot - before) / (Nodes + Edges);
    state.counters["clone_B_per_elt"] = (afterClone - afterRoot) / (Nodes + Edges);
    state.counters["peak_rss_MB"] = double(peakRssKb()) / 1024;
  }
}
BENCHMARK(BM_StructureMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PropertyReads(benchmark::State& state) {
  auto g = buildGraph(false, true);
  auto* d = g->getProperty<DoubleProperty>("weight");
  for (auto _ : state) {
    double sum = 0;
    for (node n : g->nodes())
      sum += d->getNodeValue(n);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * Nodes);
}
BENCHMARK(BM_PropertyReads)->Unit(benchmark::kMillisecond);

void BM_PropertyWrites(benchmark::State& state) {
  auto g = buildGraph(false, false);
  auto* d = g->getProperty<DoubleProperty>("weight");
  double v = 0;
  for (auto _ : state)
    for (node n : g->nodes())
      d->setNodeValue(n, v += 1);
  state.SetItemsProcessed(state.iterations() * Nodes);
}
BENCHMARK(BM_PropertyWrites)->Unit(benchmark::kMillisecond);

// 10,000 small subgraphs of a million-node graph, each with a local property.
void BM_ManySmallSubgraphs(benchmark::State& state) {
  for (auto _ : state) {
    auto g = buildGraph(false, false);
    double before = allocatedBytes();
    const auto& nodes = g->nodes();
    for (unsigned k = 0; k < 10000; ++k) {
      Graph* s = g->addSubGraph("group");
      auto* p = s->getLocalProperty<DoubleProperty>("local");
      for (unsigned j = 0; j < 10; ++j) {
        node n = nodes[(k * 97 + j * 99991) % Nodes];
        s->addNode(n);
        p->setNodeValue(n, j);
      }
    }
    state.counters["MB_for_10k_subgraphs"] = (allocatedBytes() - before) / 1e6;
  }
}
BENCHMARK(BM_ManySmallSubgraphs)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
