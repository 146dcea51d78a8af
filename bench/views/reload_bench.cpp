// One full rebuild of the Hierarchy explorer view (reload(true)) on generated graphs with two
// edges per node:
//   Attributes: grouped by two properties (10 and 100 distinct values), squarified treemap
//               sized by a measure;
//   Subgraphs:  three levels of subgraphs (10 x 10 x 10), sunburst;
//   Relation:   the graph is a random tree (one edge per node), tidy tree;
//   AttributesBundled: Attributes with the edges bundled.
// Counters: peak resident memory per input node, and each step's share of the rebuild, taken
// from the view's own trace lines (copy, tree, layout, transfer and bundling, the rest).
// Trace output goes to a file, not the terminal. Run one case per process to keep peaks apart.
#include <Hierarchical.h>
#include <HierarchicalConfigWidget.h>
#include <kestrin/AlgorithmPlugins.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <QApplication>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <streambuf>

using namespace kst;
using Clock = std::chrono::steady_clock;

namespace {

// Writes the trace to a file and notes when each step's closing line went by.
class StepClock : public std::streambuf {
public:
  explicit StepClock(const char* path) : file_(path) {}
  void start() {
    marks_.clear();
    line_.clear();
    begin_ = Clock::now();
  }
  double since(const std::string& line) const {
    auto it = marks_.find(line);
    return it == marks_.end() ? 0 : it->second;
  }

protected:
  int overflow(int c) override {
    if (c == '\n') {
      // The layout's closing line carries its time: keep its fixed part.
      if (line_.rfind("Squari [END]", 0) == 0) line_ = "Squari [END]";
      marks_.emplace(line_, std::chrono::duration<double>(Clock::now() - begin_).count());
      line_.clear();
    } else if (c != EOF) {
      line_.push_back(char(c));
    }
    file_.put(char(c));
    return c;
  }

private:
  std::ofstream file_;
  std::string line_;
  std::map<std::string, double> marks_;
  Clock::time_point begin_;
};

enum Case { Attributes, Subgraphs, Relation, AttributesBundled };

std::unique_ptr<Graph> makeGraph(Case which, unsigned n) {
  std::unique_ptr<Graph> g(newGraph());
  std::mt19937 random(7);
  std::vector<node> nodes;
  g->addNodes(n, &nodes);
  std::vector<std::pair<node, node>> ends;
  if (which == Relation) {
    for (unsigned i = 1; i < n; ++i)
      ends.emplace_back(nodes[random() % i], nodes[i]);
  } else {
    for (unsigned i = 0; i < 2 * n; ++i)
      ends.emplace_back(nodes[random() % n], nodes[random() % n]);
  }
  g->addEdges(ends);
  auto* p10 = g->getProperty<IntegerProperty>("p10");
  auto* p100 = g->getProperty<IntegerProperty>("p100");
  auto* weight = g->getProperty<DoubleProperty>("weight");
  for (node v : nodes) {
    p10->setNodeValue(v, int(random() % 10));
    p100->setNodeValue(v, int(random() % 100));
    weight->setNodeValue(v, 1 + random() % 999);
  }
  if (which == Subgraphs) {
    std::vector<Graph*> leaves;
    for (int a = 0; a < 10; ++a) {
      Graph* ga = g->addSubGraph("s" + std::to_string(a));
      for (int b = 0; b < 10; ++b) {
        Graph* gb = ga->addSubGraph("s" + std::to_string(b));
        for (int c = 0; c < 10; ++c)
          leaves.push_back(gb->addSubGraph("s" + std::to_string(c)));
      }
    }
    for (node v : nodes)
      leaves[random() % leaves.size()]->addNode(v);
  }
  return g;
}

void choose(QComboBox* box, const char* text) {
  for (int i = box->count() - 1; i > 0; --i)
    if (box->itemText(i) == text) box->setCurrentIndex(i);
}

double peakRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss);
}

void BM_Reload(benchmark::State& state) {
  const auto which = Case(state.range(0));
  const auto n = unsigned(state.range(1));
  StepClock clock("reload_bench_trace.txt");
  std::streambuf* terminal = std::cout.rdbuf(&clock);

  std::unique_ptr<Graph> graph = makeGraph(which, n);
  Hierarchical view(nullptr);
  view.setGraph(graph.get());
  HierarchicalConfigWidget* panel = view.configurationPanel();
  static const char* const layouts[] = {"Squarified Tree Map", "SunBurst", "Improved Walker",
                                        "Squarified Tree Map"};
  choose(panel->layoutComboBox, layouts[which]);
  panel->hierarchyType->setCurrentIndex(which == Subgraphs ? 1 : which == Relation ? 2 : 0);
  if (which == Attributes || which == AttributesBundled) {
    panel->widget->setSelectedProperties({"p10", "p100"});
    panel->measure->setCurrentText("weight");
  }
  panel->bundling->setChecked(which == AttributesBundled);
  view.applySettings();

  const double before = peakRssKiB();
  std::map<std::string, double> shares;
  for (auto _ : state) {
    clock.start();
    const auto t0 = Clock::now();
    view.reload(true);
    const double total = std::chrono::duration<double>(Clock::now() - t0).count();
    const double copied = clock.since("void kst::Hierarchical::initTree(bool)[END]");
    const double built = clock.since("void kst::Hierarchical::drawTree()");
    const double laidOut = clock.since("Squari [END]");
    const double drawn = clock.since("void kst::Hierarchical::drawTree()[END]");
    shares["copy"] += copied / total;
    shares["tree"] += (built - copied) / total;
    shares["layout"] += (laidOut - built) / total;
    shares["transfer_bundle"] += (drawn - laidOut) / total;
    shares["rest"] += (total - drawn) / total;
  }
  std::cout.rdbuf(terminal);
  for (const auto& [name, sum] : shares)
    state.counters[name] = sum / double(state.iterations());
  state.counters["peak_B_per_node"] = peakRssKiB() * 1024 / n;
  state.counters["peak_before_B_per_node"] = before * 1024 / n;
}

void cases(benchmark::internal::Benchmark* b) {
  for (int which : {Attributes, Subgraphs, Relation})
    for (long n : {10000L, 100000L, 1000000L})
      b->Args({which, n});
  for (long n : {10000L, 100000L})
    b->Args({AttributesBundled, n});
  b->Args({Attributes, 10000000L}); // not in run-reload.sh's default cases: about 9 GB
}

BENCHMARK(BM_Reload)->Apply(cases)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  kst::initAlgorithmPlugins();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
