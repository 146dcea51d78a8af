// The event loop's longest stall while the workspace lays out a tree of 190,000 nodes shown
// in a node-link view, measured by a 5 ms timer: "stall_ms" while the work runs, and
// "with_frame_ms" until the first picture after it has been drawn. The tree opens as a user
// opens it (in the Hierarchy explorer when its plug-in is built), then:
//  - OnTheGuiThread: the algorithm run on the graph itself on the GUI thread, with a
//    progress dialog that turns the event loop at each of its reports (how the Layout menu
//    ran before layouts moved to a worker), in a node-link view;
//  - InAWorker: Workspace::applyLayout, the algorithm on a copy in a worker, in a node-link
//    view;
//  - PlacingAGraphWithoutPositions: View > Add view > node-link view on the tree without
//    positions, which lays it out in a worker before the view is first drawn.
// KESTRIN_STALL_LAYOUT names the layout (default "Squarified Tree Map").
// The tree is a directory given in KESTRIN_STALL_INPUT (any input the workspace reads), or a
// generated one shaped like a directory tree. Needs a display (runs under xvfb-run).
#include "ProgressDialog.h"
#include "ViewTab.h"
#include "Workspace.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/PluginLoader.h>
#include <kestrin/Property.h>
#include <kestrin/TreeLayouts.h>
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
// The layout measured: KESTRIN_STALL_LAYOUT, else the explorer's first one.
std::string measuredLayout() {
  const char* name = std::getenv("KESTRIN_STALL_LAYOUT");
  return name ? name : "Squarified Tree Map";
}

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

// The input, or the generated tree in a project file of its own.
struct TreeInput {
  QTemporaryDir folder;
  QString path = folder.path() + "/tree.kstp";
  TreeInput() {
    if (const char* input = std::getenv("KESTRIN_STALL_INPUT")) {
      path = QString::fromLocal8Bit(input);
      return;
    }
    std::string error;
    if (!exportGraph(*directoryLikeTree(), path.toStdString(), error)) std::abort();
  }
};

TreeInput& input() {
  static TreeInput p;
  return p;
}

// The Layout menu's former way: the algorithm on the graph, on the GUI thread.
bool layOutOnTheGuiThread(Workspace& w, Graph& graph) {
  LayoutProperty* layout = graph.getProperty(ViewLayout);
  std::unique_ptr<PropertyInterface> result(layout->clonePrototype(&graph, ""));
  result->copyFrom(*layout);
  std::string error;
  ProgressDialog progress(&w, "layout");
  if (!applyTreeLayout(graph, measuredLayout(), error, nullptr, &progress,
                       static_cast<LayoutProperty*>(result.get())))
    return false;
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
    if (!QTest::qWaitForWindowExposed(&w)) state.SkipWithError("no window");
    if (!w.openFile(input().path)) state.SkipWithError("cannot open the tree");
    QTest::qWait(100);
    Graph* graph = w.currentView() ? w.currentView()->graph() : nullptr;
    if (graph && way != 2 && !w.addView("Node Link Diagram view"))
      state.SkipWithError("no node-link view");
    QTest::qWait(100);
    double stall = 0, withFrame = 0;
    if (graph) {
      if (way == 2) graph->getProperty(ViewLayout)->setAllNodeValue(Coord());
      StallMeter meter;
      const bool done = way == 0   ? layOutOnTheGuiThread(w, *graph)
                        : way == 1 ? w.applyLayout(measuredLayout())
                                   : w.addView("Node Link Diagram view") != nullptr;
      stall = meter.longestMs();
      QTest::qWait(200);
      withFrame = meter.longestMs();
      if (!done) state.SkipWithError("the layout failed");
    }
    state.counters["stall_ms"] = stall;
    state.counters["with_frame_ms"] = withFrame;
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
  PluginLoader::loadPlugins(PluginLoader::defaultPluginFolder());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
