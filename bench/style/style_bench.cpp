// What the style stage costs in a frame: a 1e5-node random tree (fan-out 2 to 12, labelled,
// coloured by branch) laid out as a squarified treemap and as a bubble tree, painted at
// 1280x800 by the painter back end. "Frame" is the whole frame; the others are the style's
// parts of it: "Outlines" (a bubble tree's group circles, a nested drawing's container
// outlines; their geometry kept between frames as the renderers keep it), "GroupCircles"
// (that geometry made anew, as on the first frame), "Borders" (the style's border for every
// node, which the renderers ask for each node without one of its own) and "Labels" (choice,
// culling and colour of the labels, with their drawing).
#include "LabelPainter.h"
#include "SceneData.h"
#include "StyleOutlines.h"
#include "ViewTransform.h"

#include <kestrin/ColorMapping.h>
#include <kestrin/DrawnTree.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/SceneImage.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/VisualProperties.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace {

using namespace kst;

constexpr int Width = 1280, Height = 800;

struct Scene {
  std::unique_ptr<Graph> graph;
  GlScene scene;
};

// A random tree of `n` nodes, each inner node with 2 to 12 children, breadth first.
std::unique_ptr<Graph> randomTree(int n) {
  std::unique_ptr<Graph> g(newGraph());
  std::mt19937 random(5);
  std::vector<node> nodes{g->addNode()};
  for (size_t next = 0; int(nodes.size()) < n; ++next) {
    const int children = 2 + int(random() % 11);
    for (int c = 0; c < children && int(nodes.size()) < n; ++c) {
      nodes.push_back(g->addNode());
      g->addEdge(nodes[next], nodes.back());
    }
  }
  StringProperty* label = g->getProperty(ViewLabel);
  for (node v : nodes)
    label->setNodeValue(v, "n" + std::to_string(v.id));
  colorByBranch(*g, BranchSource::Relation);
  return g;
}

Scene& sceneOf(const char* layout) {
  static std::map<std::string, std::unique_ptr<Scene>> scenes;
  std::unique_ptr<Scene>& s = scenes[layout];
  if (s) return *s;
  s = std::make_unique<Scene>();
  s->graph = randomTree(100000);
  std::string error;
  s->graph->applyPropertyAlgorithm(layout, s->graph->getProperty(ViewLayout), error);
  auto tree = std::make_shared<DrawnTree>();
  tree->nodes = s->graph->nodes();
  tree->parents.assign(tree->nodes.size(), node());
  for (edge e : s->graph->edges())
    tree->parents[s->graph->nodePos(s->graph->target(e))] = s->graph->source(e);
  s->scene.setViewport(Viewport{0, 0, Width, Height});
  auto composite = std::make_unique<GlGraphComposite>(s->graph.get());
  composite->getRenderingParametersPointer()->setLabelScaled(true);
  composite->setDrawnTree(std::move(tree));
  s->scene.setGlGraphComposite(std::move(composite));
  s->scene.centerScene();
  return *s;
}

const char* layoutOf(const benchmark::State& state) {
  return state.range(0) == 0 ? SquarifiedTreeMapName : BubbleTreeName;
}

void BM_Frame(benchmark::State& state) {
  Scene& s = sceneOf(layoutOf(state));
  QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    paintScene(s.scene, painter, image.size());
  }
  state.SetLabel(layoutOf(state));
}

void BM_Outlines(benchmark::State& state) {
  Scene& s = sceneOf(layoutOf(state));
  QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
  const GlGraphComposite& c = *s.scene.getGlGraphComposite();
  const ViewTransform v = ViewTransform::of(s.scene, image.size());
  int drawn = 0;
  for (auto _ : state) {
    QPainter painter(&image);
    drawn = paintOutlines(c, v, painter);
  }
  state.counters["outlines"] = drawn;
  state.SetLabel(layoutOf(state));
}

void BM_GroupCircles(benchmark::State& state) {
  Scene& s = sceneOf(BubbleTreeName);
  const GlGraphComposite& c = *s.scene.getGlGraphComposite();
  for (auto _ : state)
    benchmark::DoNotOptimize(groupCircles(sceneDataOf(c), *c.drawnTree()));
}

void BM_Borders(benchmark::State& state) {
  Scene& s = sceneOf(layoutOf(state));
  const SceneData& d = sceneDataOf(*s.scene.getGlGraphComposite());
  const double zoom = ViewTransform::of(s.scene, QSize(Width, Height)).zoom;
  for (auto _ : state) {
    float width = 0, sum = 0;
    Color color;
    for (const NodeItem& item : d.nodes) {
      nodeBorder(item, d, zoom, width, color);
      sum += width;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetLabel(layoutOf(state));
}

void BM_Labels(benchmark::State& state) {
  Scene& s = sceneOf(layoutOf(state));
  QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
  const GlGraphComposite& c = *s.scene.getGlGraphComposite();
  const ViewTransform v = ViewTransform::of(s.scene, image.size());
  int drawn = 0;
  for (auto _ : state) {
    QPainter painter(&image);
    drawn = paintLabels(sceneDataOf(c), *c.getRenderingParametersPointer(), v,
                        s.scene.getBackgroundColor(), painter);
  }
  state.counters["labels"] = drawn;
  state.SetLabel(layoutOf(state));
}

BENCHMARK(BM_Frame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Outlines)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupCircles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Borders)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Labels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
