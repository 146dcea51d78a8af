// The explorer's interactive paths on a tree of 1 + 100 + 100^2 + 100^3 (1,010,101) nodes,
// drawn as a grid of cells: the tooltip under the pointer, a label search (substring and
// regular expression, first 100,000 matches kept), and the tree built from the graph.
#include "ExplorerTree.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QPointF>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <string>

using namespace kst;
using namespace kst::workspace;

namespace {

// The member order matters: the composite and the explorer tree are made from the graph, so it is
// declared first and, as members die in reverse order, destroyed last.
struct BigTree {
  std::unique_ptr<Graph> graph{newGraph()};
  GlScene scene;
  ExplorerTree tree;
  BigTree() {
    auto* label = graph->getProperty(ViewLabel);
    auto* size = graph->getLocalProperty<DoubleProperty>("size");
    auto* layout = graph->getProperty(ViewLayout);
    auto* sizes = graph->getProperty(ViewSize);
    const node root = graph->addNode();
    label->setNodeValue(root, "root");
    std::vector<node> level{root};
    for (int depth = 1; depth <= 3; ++depth) {
      std::vector<node> next;
      next.reserve(level.size() * 100);
      for (node parent : level)
        for (int i = 0; i < 100; ++i) {
          const node child = graph->addNode();
          graph->addEdge(parent, child);
          // The number is read before the child is appended, so it is the child's index within its
          // whole level: item3_0 to item3_999999.
          label->setNodeValue(child,
                              "item" + std::to_string(depth) + "_" + std::to_string(next.size()));
          next.push_back(child);
        }
      level = std::move(next);
    }
    // The leaves on a 1000 x 1000 grid; a leaf's size is its bytes.
    for (size_t i = 0; i < level.size(); ++i) {
      // The integer division picks the row: leaf 1234 lands at (234, 1). Inner nodes get no
      // position here.
      layout->setNodeValue(level[i], Coord(float(i % 1000), float(i / 1000)));
      sizes->setNodeValue(level[i], Size(1, 1, 1));
      // Sizes cycle through 1 to 4096 in leaf order.
      size->setNodeValue(level[i], double(1 + i % 4096));
    }
    scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(graph.get()));
    scene.setViewport(Viewport{0, 0, 1280, 800});
    scene.centerScene();
    tree = ExplorerTree(*graph, *graph, "size", true);
  }
};

BigTree& bigTree() {
  // Built on the first call and shared by the benchmarks, each of which calls this before its loop
  // so that the building is not timed.
  static BigTree tree;
  return tree;
}

void BM_TooltipUnderThePointer(benchmark::State& state) {
  BigTree& t = bigTree();
  // The middle of the 1280x800 viewport set in BigTree.
  const QPointF point(640, 400);
  for (auto _ : state) {
    const node n = t.scene.pickNode(point);
    QString text = t.tree.tooltip(t.tree.entryOf(n));
    benchmark::DoNotOptimize(text);
  }
}

void BM_SearchSubstring(benchmark::State& state) {
  BigTree& t = bigTree();
  size_t total = 0;
  // Labels are in lower case, so this matches only if case is ignored. It then fits 12, 120-129,
  // 1200-1299 and so on up to 129999: 11,111 leaves, below the cap of 100,000.
  for (auto _ : state)
    benchmark::DoNotOptimize(t.tree.find("ITEM3_12", false, 100000, &total));
  state.counters["matches"] = double(total);
}

void BM_SearchRegex(benchmark::State& state) {
  BigTree& t = bigTree();
  size_t total = 0;
  // Fits the second-level labels whose index ends in 7: 1,000 of 10,000.
  for (auto _ : state)
    benchmark::DoNotOptimize(t.tree.find("^item2_.*7$", true, 100000, &total));
  state.counters["matches"] = double(total);
}

void BM_TreeBuild(benchmark::State& state) {
  BigTree& t = bigTree();
  for (auto _ : state) {
    // The tree is local to the loop body, so its destruction is timed along with its construction.
    ExplorerTree built(*t.graph, *t.graph, "size", true);
    benchmark::DoNotOptimize(built);
  }
}

} // namespace

BENCHMARK(BM_TooltipUnderThePointer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchSubstring)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchRegex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
