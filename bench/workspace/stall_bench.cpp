// The event loop's longest stall while the workspace lays out a tree of 190,000 nodes shown
// in a node-link view, measured by a 5 ms timer (counter "stall_ms"):
//  - OnTheGuiThread: the algorithm run on the graph itself on the GUI thread, with a
//    progress dialog that turns the event loop at each of its reports (how the Layout menu
//    ran before layouts moved to a worker);
//  - InAWorker: Workspace::applyLayout, the algorithm on a copy in a worker;
//  - PlacingAGraphWithoutPositions: opening another node-link view on the tree once its
//    positions are gone, which lays it out in a worker.
// The tree is a directory given in KESTRIN_STALL_INPUT (any input the workspace reads), or a
// generated one shaped like a directory tree. Needs a display (runs under xvfb-run).
#include "ProgressDialog.h"
#include "ViewTab.h"
#include "Workspace.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/Property.h>
#include <kestrin/View.h>
#include <kestrin/VisualProperties.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <cstdlib>
#include <memory>

using namespace kst;
using namespace kst::workspace;

namespace {

constexpr unsigned TreeNodes = 190000;
const char* const MeasuredLayout = "Squarified Tree Map";

// Folders of 2 to 30 entries, 6 levels deep at most, until the tree has TreeNodes nodes.
std::unique_ptr<Graph> directoryLikeTree() {
  std::unique_ptr<Graph> graph(newGraph());
  auto* size = graph->getLocalProperty<DoubleProperty>("size");
  std::vector<node> folders{graph->addNode()};
  std::vector<unsigned> depth{0};
  unsigned seed = 12345;
  for (size_t next = 0; graph->numberOfNodes() < TreeNodes; ++next) {
    const node folder = folders[next % folders.size()];
    const unsigned d = depth[next % folders.size()];
    seed = seed * 1103515245u + 12345u;
    const unsigned entries = 2 + (seed >> 16) % 29;
    for (unsigned i = 0; i < entries && graph->numberOfNodes() < TreeNodes; ++i) {
      const node child = graph->addNode();
      graph->addEdge(folder, child);
      size->setNodeValue(child, double(1 + (seed >> 8) % 65536));
      if (d < 6 && i % 5 == 0) {
        folders.push_back(child);
        depth.push_back(d + 1);
      }
    }
  }
  return graph;
}

// The longest time between two ticks of a 5 ms timer while it lives.
class StallMeter {
public:
  StallMeter() {
    clock_.start();
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout,
                     [this] { longest_ = std::max(longest_, clock_.restart()); });
    timer_.start();
  }
  double longestMs() { return double(std::max(longest_, clock_.elapsed())); }

private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

// A project of one node-link view on the tree, in a folder of its own.
struct TreeProject {
  QTemporaryDir folder;
  QString path = folder.path() + "/tree.kstp";
  TreeProject() {
    std::unique_ptr<Graph> graph;
    if (const char* input = std::getenv("KESTRIN_STALL_INPUT"))
      graph = std::move(importGraph(input).graph);
    else
      graph = directoryLikeTree();
    std::string error;
    if (!graph || !exportGraph(*graph, path.toStdString(), error, {{"Node Link Diagram view", {}}}))
      std::abort();
  }
};

TreeProject& project() {
  static TreeProject p;
  return p;
}

// The Layout menu's former way: the algorithm on the graph, on the GUI thread.
bool layOutOnTheGuiThread(Workspace& w, Graph& graph) {
  LayoutProperty* layout = graph.getProperty(ViewLayout);
  std::unique_ptr<PropertyInterface> result(layout->clonePrototype(&graph, ""));
  result->copyFrom(*layout);
  std::string error;
  ProgressDialog progress(&w, "layout");
  if (!graph.applyPropertyAlgorithm(MeasuredLayout, result.get(), error, &progress)) return false;
  for (node n : graph.nodes())
    layout->copyNodeValue(n, *result, n);
  w.currentView()->view()->draw();
  return true;
}

void BM_LayoutStall(benchmark::State& state, int way) {
  for (auto _ : state) {
    Workspace w;
    w.resize(1280, 800);
    w.show();
    QTest::qWaitForWindowExposed(&w);
    if (!w.openFile(project().path)) state.SkipWithError("cannot open the tree");
    QTest::qWait(100);
    Graph* graph = w.currentView() ? w.currentView()->graph() : nullptr;
    double stall = 0;
    if (graph) {
      if (way == 2) graph->getProperty(ViewLayout)->setAllNodeValue(Coord());
      StallMeter meter;
      const bool done = way == 0   ? layOutOnTheGuiThread(w, *graph)
                        : way == 1 ? w.applyLayout(MeasuredLayout)
                                   : w.addView("Node Link Diagram view") != nullptr;
      QTest::qWait(100);
      stall = meter.longestMs();
      if (!done) state.SkipWithError("the layout failed");
    }
    state.counters["stall_ms"] = stall;
    state.counters["nodes"] = graph ? double(graph->numberOfNodes()) : 0;
    w.closeAllViews();
  }
}

} // namespace

BENCHMARK_CAPTURE(BM_LayoutStall, OnTheGuiThread, 0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutStall, InAWorker, 1)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LayoutStall, PlacingAGraphWithoutPositions, 2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
