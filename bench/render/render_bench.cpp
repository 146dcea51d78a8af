// Frame time of drawing large scenes off screen at 1280x800.
//
// Treemaps: a random tree (fan-out 2 to 12) laid out by squarified treemapping ("Squarified
// Treemaps", 2000) inside nested frames, inner nodes drawn as cushion-textured windows,
// leaves as squares, as the hierarchy view shows them. Edges:
// 1e5 edges with three bends each between 1e4 nodes, drawn as curves (shape 4).
// "Labels" paints the labels of every treemap node over a frame again (the text widths
// measured by the first paint are kept). "Frame" re-draws an unchanged scene (buffers and the
// view's selection kept); "PanFrame" moves the camera by a pixel before each frame (the view's
// level of detail is selected and uploaded again, as while the user drags); "FirstFrame" includes
// building the drawable data and uploading it.
#include "GlRenderer.h"

#include <kestrin/BitmapDir.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/SceneImage.h>
#include <kestrin/VisualProperties.h>

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>
#include <numeric>
#include <random>

namespace {

using namespace kst;

constexpr int Width = 1280, Height = 800;

// The x and y are the corner with the smallest coordinates; treemap() turns this into a centre and
// a size when it writes the layout.
struct Rect {
  double x, y, w, h;
};

// Squarified layout of `weights` (sorted decreasingly) into r.
void squarify(const std::vector<double>& weights, Rect r, std::vector<Rect>& out) {
  // The weight not yet placed. It shrinks together with r after each row, so area / total stays
  // the same and the last row fills what is left.
  double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  size_t i = 0;
  // Each pass lays one row. For weights 2, 1, 1 in a 4 x 2 rectangle the scale is 2: the first row
  // takes the 2 alone as a 2 x 2 square, since adding a 1 would worsen the ratio from 1 to 4.5.
  // The remaining 2 x 2 square then takes both 1s as 2 x 1 rectangles, stacked.
  while (i < weights.size()) {
    double shortSide = std::min(r.w, r.h), area = r.w * r.h;
    double scale = area / total;
    size_t j = i;
    // The huge start value lets the first weight of a row in, so that every pass advances i and
    // the outer loop ends.
    double rowSum = 0, worst = 1e300;
    while (j < weights.size()) {
      double s = rowSum + weights[j] * scale;
      // The weights are sorted decreasingly, so the row's largest is its first and its smallest
      // the candidate; the worst aspect ratio is at one of these two. Unsorted input would break
      // this shortcut.
      double maxW = weights[i] * scale, minW = weights[j] * scale;
      double ratio = std::max((shortSide * shortSide * maxW) / (s * s),
                              (s * s) / (shortSide * shortSide * minW));
      // A tie still joins the row. On a break, rowSum holds the row without the candidate, which
      // opens the next row.
      if (ratio > worst) break;
      worst = ratio;
      rowSum = s;
      ++j;
    }
    // The row spans the whole short side, so its thickness is its area over that side, and the
    // lengths below add up to the short side.
    double thick = rowSum / shortSide, offset = 0;
    for (size_t k = i; k < j; ++k) {
      double len = weights[k] * scale / thick;
      // In a wide rectangle the row is a column at the left edge, otherwise a band at the smallest
      // y; the cut from r below must test the same condition.
      if (r.w >= r.h)
        out.push_back({r.x, r.y + offset, thick, len});
      else
        out.push_back({r.x + offset, r.y, len, thick});
      offset += len;
    }
    for (size_t k = i; k < j; ++k)
      total -= weights[k];
    if (r.w >= r.h)
      r = {r.x + thick, r.y, r.w - thick, r.h};
    else
      r = {r.x, r.y + thick, r.w, r.h - thick};
    i = j;
  }
}

// Builds a graph of nodes only: the hierarchy lives in `children` and shows in the drawing as
// nested boxes, without any edge. The seed is fixed, so a given count gives the same tree on each
// run of the same build.
std::unique_ptr<Graph> treemap(unsigned count) {
  std::unique_ptr<Graph> g(newGraph());
  std::mt19937 rng(42);
  std::vector<node> nodes;
  g->addNodes(count, &nodes);
  // Random tree: breadth-first, each node gets 2..12 children until the count is used.
  std::vector<std::vector<uint32_t>> children(count);
  // Node 0 is the root and next is the first index without a parent. Children therefore have
  // higher indexes than their parent, which both passes below rely on.
  size_t next = 1;
  for (size_t parent = 0; parent < count && next < count; ++parent) {
    unsigned k = std::uniform_int_distribution<unsigned>(2, 12)(rng);
    for (unsigned c = 0; c < k && next < count; ++c)
      children[parent].push_back(uint32_t(next++));
  }
  // Each node counts 1 plus its descendants. Going backwards, a child's sum is complete before its
  // parent adds it: a node with three leaf children weighs 4.
  std::vector<double> weight(count, 1);
  for (size_t i = count; i-- > 0;)
    for (uint32_t c : children[i])
      weight[i] += weight[c];
  auto* layout = g->getProperty<LayoutProperty>("viewLayout");
  auto* size = g->getProperty<SizeProperty>("viewSize");
  auto* shape = g->getProperty<IntegerProperty>("viewShape");
  auto* color = g->getProperty<ColorProperty>("viewColor");
  auto* border = g->getProperty<ColorProperty>("viewBorderColor");
  auto* texture = g->getProperty<StringProperty>("viewTexture");
  std::vector<Rect> box(count);
  // Used as the z coordinate, so that a child lies one unit above the frame that holds it.
  std::vector<int> depth(count, 0);
  // The same 1.6 aspect ratio as the 1280 x 800 viewport.
  box[0] = {0, 0, 1600, 1000};
  std::string cushion = KestrinBitmapDir + "cylinderTexture.png";
  // Going forwards, box[i] and depth[i] have been set by the parent by the time node i is reached.
  for (size_t i = 0; i < count; ++i) {
    const Rect& r = box[i];
    layout->setNodeValue(nodes[i],
                         Coord(float(r.x + r.w / 2), float(r.y + r.h / 2), float(depth[i])));
    size->setNodeValue(nodes[i], Size(float(r.w), float(r.h), 1));
    if (children[i].empty()) {
      shape->setNodeValue(nodes[i], SquareGlyphId);
      color->setNodeValue(nodes[i],
                          Color(uint8_t(rng() % 200 + 55), uint8_t(rng() % 200 + 55), 180));
      continue;
    }
    shape->setNodeValue(nodes[i], WindowGlyphId);
    color->setNodeValue(nodes[i], Color(255, 255, 255, 150));
    // The product is taken before the remainder, so the red part wraps with depth: 240 at depth 6,
    // 25 at depth 7.
    border->setNodeValue(nodes[i], Color(uint8_t(40 * depth[i] % 255), 60, 120));
    texture->setNodeValue(nodes[i], cushion);
    // A sorted copy; w follows its order, so that placed[k] is the box of kids[k].
    std::vector<uint32_t> kids = children[i];
    std::sort(kids.begin(), kids.end(),
              [&](uint32_t a, uint32_t b) { return weight[a] > weight[b]; });
    std::vector<double> w;
    for (uint32_t c : kids)
      w.push_back(weight[c]);
    // Children inside the frame, below the title band.
    Rect inner{r.x + r.w * 0.03, r.y + r.h * 0.03, r.w * 0.94, r.h * 0.84};
    // For the root, inner is {48, 30, 1504, 840}: margins of 3% on three sides and 13% at the
    // large-y side for the title.
    std::vector<Rect> placed;
    squarify(w, inner, placed);
    for (size_t k = 0; k < kids.size(); ++k) {
      box[kids[k]] = placed[k];
      depth[kids[k]] = depth[i] + 1;
    }
  }
  return g;
}

std::unique_ptr<Graph> curvedEdges(unsigned edges) {
  std::unique_ptr<Graph> g(newGraph());
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 1000);
  std::vector<node> nodes;
  g->addNodes(10000, &nodes);
  auto* layout = g->getProperty<LayoutProperty>("viewLayout");
  auto* size = g->getProperty<SizeProperty>("viewSize");
  auto* shape = g->getProperty<IntegerProperty>("viewShape");
  auto* color = g->getProperty<ColorProperty>("viewColor");
  for (node n : nodes) {
    layout->setNodeValue(n, Coord(pos(rng), pos(rng)));
    size->setNodeValue(n, Size(3, 3, 1));
    shape->setNodeValue(n, CircleGlyphId);
  }
  for (unsigned i = 0; i < edges; ++i) {
    // Both ends may be the same node. The fixed offsets below still keep the three bends apart, so
    // such an edge is drawn as a loop.
    node a = nodes[rng() % nodes.size()], b = nodes[rng() % nodes.size()];
    edge e = g->addEdge(a, b);
    Coord pa = layout->getNodeValue(a), pb = layout->getNodeValue(b);
    Coord mid = (pa + pb) * 0.5f;
    // The bends sit near the quarter, half and three-quarter points, pushed towards larger y. From
    // (0, 0) to (400, 0) they are (120, 20), (200, 40) and (280, 20).
    layout->setEdgeValue(e, {(pa + mid) * 0.5f + Coord(20, 20), mid + Coord(0, 40),
                             (mid + pb) * 0.5f + Coord(-20, 20)});
    shape->setEdgeValue(e, 4);
    size->setEdgeValue(e, Size(0.3f, 0.3f, 1));
    color->setEdgeValue(e, Color(20, 60, 160, 60));
  }
  return g;
}

// Members are destroyed in reverse order, so the framebuffer object goes while its context still
// exists. Any early return in the constructor leaves ok false.
struct GlTarget {
  QOpenGLContext context;
  QOffscreenSurface surface;
  std::unique_ptr<QOpenGLFramebufferObject> fbo;
  bool ok = false;
  std::string rendererName;
  GlTarget() {
    rendererName = openGLRendererName(); // probes with a context of its own: ask first
    QSurfaceFormat f;
    f.setVersion(3, 3);
    f.setProfile(QSurfaceFormat::CoreProfile);
    f.setDepthBufferSize(24);
    context.setFormat(f);
    if (!context.create()) return;
    // The surface takes the format the context really got, which may differ from the one
    // requested; makeCurrent needs the two to be compatible.
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) return;
    // Needs the current context from the line above. The object stays bound afterwards, and
    // nothing in the benchmarks binds it again.
    fbo = std::make_unique<QOpenGLFramebufferObject>(QSize(Width, Height),
                                                     QOpenGLFramebufferObject::Depth);
    ok = fbo->isValid() && fbo->bind();
  }
};

// Held globally so that the frame benchmarks share one context, and in a pointer so that main can
// destroy it at a chosen time.
std::unique_ptr<GlTarget> glTarget;

GlTarget& target() {
  // Created on first use, when the QGuiApplication already exists. A failed target is kept as
  // well, so later frame benchmarks skip without another attempt.
  if (!glTarget) glTarget = std::make_unique<GlTarget>();
  return *glTarget;
}

enum class FrameKind { Unchanged, Panned, First };

// Borrows the graph, which the caller must keep alive until this returns. Scene, renderer and one
// warm-up frame are set up outside the timed loop.
void drawFrames(benchmark::State& state, Graph* graph, FrameKind kind) {
  GlTarget& t = target();
  if (!t.ok) {
    state.SkipWithError("no OpenGL (run under Xvfb)");
    return;
  }
  state.SetLabel(t.rendererName);
  GlScene scene;
  scene.setViewport(Viewport{0, 0, Width, Height});
  scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(graph));
  scene.getGlGraphComposite()->getRenderingParametersPointer()->setDisplayLabels(false);
  scene.centerScene();
  GlRenderer renderer;
  if (!renderer.initialize()) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  auto* f = t.context.functions();
  // Without this frame, the first timed iteration of the unchanged and panned kinds would include
  // the initial build and upload.
  renderer.render(scene, QSize(Width, Height));
  f->glFinish();
  for (auto _ : state) {
    // The moves add up in one direction, so the view drifts a little further with each iteration.
    if (kind == FrameKind::Panned) scene.translateBy(1, 0);
    if (kind == FrameKind::First) {
      // Replacing the composite is not timed; the render that follows it is.
      state.PauseTiming();
      scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(graph));
      scene.getGlGraphComposite()->getRenderingParametersPointer()->setDisplayLabels(false);
      state.ResumeTiming();
    }
    renderer.render(scene, QSize(Width, Height));
    // Waits until the GPU is done; otherwise the loop would time little more than issuing the
    // commands.
    f->glFinish();
  }
  // Figures of the last frame only, not averages over the iterations.
  GlRenderer::FrameStats drawn = renderer.lastFrame();
  state.counters["glyphs"] = double(drawn.glyphs);
  state.counters["points"] = double(drawn.points);
  state.counters["edgeQuads"] = double(drawn.edgeQuads);
  state.counters["lineVertices"] = double(drawn.edgeLineVertices);
  state.counters["nodeDrawCalls"] = double(drawn.nodeDrawCalls);
}

void BM_TreemapFrame(benchmark::State& state) {
  auto g = treemap(unsigned(state.range(0)));
  drawFrames(state, g.get(), FrameKind::Unchanged);
}
void BM_TreemapPanFrame(benchmark::State& state) {
  auto g = treemap(unsigned(state.range(0)));
  drawFrames(state, g.get(), FrameKind::Panned);
}
void BM_TreemapFirstFrame(benchmark::State& state) {
  auto g = treemap(unsigned(state.range(0)));
  drawFrames(state, g.get(), FrameKind::First);
}
void BM_CurvedEdgesFrame(benchmark::State& state) {
  auto g = curvedEdges(unsigned(state.range(0)));
  drawFrames(state, g.get(), FrameKind::Unchanged);
}
void BM_CurvedEdgesPanFrame(benchmark::State& state) {
  auto g = curvedEdges(unsigned(state.range(0)));
  drawFrames(state, g.get(), FrameKind::Panned);
}
// Draws with QPainter into an image in memory, so it does not use the GL target and is not skipped
// when that fails.
void BM_TreemapPainter(benchmark::State& state) {
  auto g = treemap(unsigned(state.range(0)));
  GlScene scene;
  scene.setViewport(Viewport{0, 0, Width, Height});
  scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(g.get()));
  scene.getGlGraphComposite()->getRenderingParametersPointer()->setDisplayLabels(false);
  scene.centerScene();
  QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    QPainter painter(&image);
    paintScene(scene, painter, image.size());
  }
}

// Labels of a treemap painted over a frame (what the widget does after the OpenGL pass),
// at the default parameters: unscaled, density 0.
void BM_TreemapLabels(benchmark::State& state) {
  auto g = treemap(unsigned(state.range(0)));
  auto* label = g->getProperty<StringProperty>("viewLabel");
  for (node n : g->nodes())
    label->setNodeValue(n, "node " + std::to_string(n.id));
  GlScene scene;
  scene.setViewport(Viewport{0, 0, Width, Height});
  scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(g.get()));
  scene.centerScene();
  QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
  {
    // The block ends this painter before the loop opens another: an image accepts one active
    // painter at a time.
    QPainter first(&image); // measures the text widths
    paintSceneLabels(scene, first, image.size());
  }
  for (auto _ : state) {
    // Removes the labels of the previous iteration; the fill is part of the measured time.
    image.fill(Qt::white);
    QPainter painter(&image);
    paintSceneLabels(scene, painter, image.size());
  }
}

// Wall time is reported because the thread may sleep in glFinish, which its CPU time would not
// show.
BENCHMARK(BM_TreemapFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TreemapPanFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TreemapFirstFrame)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_CurvedEdgesFrame)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CurvedEdgesPanFrame)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TreemapLabels)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_TreemapPainter)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Written out instead of BENCHMARK_MAIN because Qt needs its application object before any
// context, surface or text is used. It is also built first so that Qt's own arguments are taken
// out before the benchmark library parses the rest.
int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  glTarget.reset(); // before the application goes
  return 0;
}
