// The graph splatting overlay recomputed after a camera change, as the interactor does at the
// next paint: every node projected to the screen, splatted, blurred and coloured.
// Target: 1e5 nodes in a 1280 x 800 viewport within 100 ms.
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphSplattingInteractor.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

using namespace kst;

namespace {

// Nodes in a few dozen Gaussian clusters over a square, as real layouts tend to be.
std::unique_ptr<Graph> clusteredGraph(unsigned count) {
  std::unique_ptr<Graph> graph(newGraph());
  auto* layout = graph->getProperty<LayoutProperty>("viewLayout");
  auto* weight = graph->getProperty<DoubleProperty>("weight");
  std::mt19937 random(42);
  std::uniform_real_distribution<float> where(-1000, 1000);
  std::normal_distribution<float> spread(0, 60);
  std::vector<Coord> centres(40);
  for (Coord& c : centres)
    c = Coord(where(random), where(random));
  std::vector<node> nodes;
  graph->addNodes(count, &nodes);
  for (node n : nodes) {
    const Coord& c = centres[random() % centres.size()];
    layout->setNodeValue(n, Coord(c.x + spread(random), c.y + spread(random)));
    weight->setNodeValue(n, 1 + random() % 10);
  }
  return graph;
}

void BM_SplatRecompute(benchmark::State& state) {
  const unsigned count = unsigned(state.range(0));
  const double radius = double(state.range(1));
  const bool weighted = state.range(2) != 0;
  std::unique_ptr<Graph> graph = clusteredGraph(count);
  GlScene scene;
  scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(graph.get()));
  scene.setViewport(Viewport{0, 0, 1280, 800});
  scene.centerScene();
  GraphSplattingInteractor splatting;
  splatting.setRadius(radius);
  if (weighted) splatting.setWeightProperty("weight");
  int step = 0;
  for (auto _ : state) {
    // A pan between frames, as while dragging.
    scene.translateBy((step++ % 2) ? 7 : -7, 3);
    QImage image = splatting.computeOverlay(scene);
    benchmark::DoNotOptimize(image.constBits());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
}

BENCHMARK(BM_SplatRecompute)
    ->ArgNames({"nodes", "radius", "weighted"})
    ->Args({10000, 24, 0})
    ->Args({100000, 24, 0})
    ->Args({100000, 24, 1})
    ->Args({100000, 4, 0})
    ->Args({100000, 96, 0})
    ->Args({1000000, 24, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
