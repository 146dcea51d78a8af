// The OpenGL back end's per-view level of detail: what it selects, and that the pictures
// it leads to still show tiny nodes and dense edges and follow the camera.
#include "GlRenderer.h"
#include "LevelOfDetail.h"
#include "SceneData.h"
#include "TestScenes.h"
#include "ViewTransform.h"

#include <kestrin/VisualProperties.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <cmath>

namespace kst::test {
namespace {

const Color Red(255, 0, 0), Blue(0, 0, 255), Black(0, 0, 0);

// One view of 200x200 pixels at one pixel per scene unit, centred on the origin.
struct LodFixture : SceneFixture {
  LodFixture() {
    scene.getCamera().setCenter(Coord());
    scene.getCamera().setZoom(1);
  }
  const SceneData& data() { return sceneDataOf(*scene.getGlGraphComposite()); }
  ViewTransform view() { return ViewTransform::of(scene, QSize(200, 200)); }
  // `count` curved edges with three bends each, spread over the view.
  void addCurvedEdges(int count, float width) {
    node a = addBox(Coord(-90, -90), Size(1, 1), Blue);
    node b = addBox(Coord(90, 90), Size(1, 1), Blue);
    for (int i = 0; i < count; ++i) {
      edge e = graph->addEdge(a, b);
      float o = float(i % 60) - 30;
      layout->setEdgeValue(e, {Coord(-60 + o, 40), Coord(o, -40), Coord(60 + o, 40)});
      shape->setEdgeValue(e, 4);
      size->setEdgeValue(e, Size(width, width, 0));
      color->setEdgeValue(e, Black);
    }
  }
};

TEST(LevelOfDetail, NodesOutsideTheViewAreSkippedAndOrderIsKept) {
  LodFixture f;
  f.addBox(Coord(0, 0), Size(20, 20), Red);
  f.addBox(Coord(500, 0), Size(20, 20), Red);  // far right
  f.addBox(Coord(0, -109), Size(20, 20), Red); // its top edge reaches into the view
  f.addBox(Coord(-30, 30), Size(0.2f, 0.2f), Red, WindowGlyphId); // a sub-pixel cell
  f.addBox(Coord(40, 40), Size(0, 0), Red);                       // nothing to draw
  NodeSelection s;
  std::vector<uint32_t> scratch;
  f.params().setElementZOrdered(false);
  selectNodes(f.data(), f.view(), s, scratch);
  EXPECT_EQ(s.quads, (std::vector<uint32_t>{0, 2}));
  EXPECT_EQ(s.points, (std::vector<uint32_t>{3}));
  ASSERT_EQ(s.runs.size(), 2u);
  EXPECT_EQ(s.runs[0].kind, NodeRun::Quad);
  EXPECT_EQ(s.runs[0].count, 2u);
  EXPECT_EQ(s.runs[1].kind, NodeRun::Point);
}

TEST(LevelOfDetail, SubPixelNodesKeepTheTopmostOfEachPixel) {
  LodFixture f;
  f.params().setElementZOrdered(false);
  // Ten tiny nodes in one pixel, then two in two other pixels, a big one in between.
  for (int i = 0; i < 10; ++i)
    f.addBox(Coord(10.2f + 0.05f * float(i), 10.5f), Size(0.04f, 0.04f), Red, WindowGlyphId);
  f.addBox(Coord(0, 0), Size(30, 30), Blue);
  f.addBox(Coord(-20.5f, 3.5f), Size(1, 1), Red, WindowGlyphId);
  f.addBox(Coord(-40.5f, 3.5f), Size(1.4f, 0.5f), Red, WindowGlyphId);
  NodeSelection s;
  std::vector<uint32_t> scratch;
  selectNodes(f.data(), f.view(), s, scratch);
  EXPECT_EQ(s.points, (std::vector<uint32_t>{9, 11, 12}));
  EXPECT_EQ(s.quads, (std::vector<uint32_t>{10}));
  // Points, glyph, points: three runs in drawing order.
  ASSERT_EQ(s.runs.size(), 3u);
  EXPECT_EQ(s.runs[0].kind, NodeRun::Point);
  EXPECT_EQ(s.runs[1].kind, NodeRun::Quad);
  EXPECT_EQ(s.runs[2].kind, NodeRun::Point);
  EXPECT_EQ(s.runs[2].first, 1u);
  EXPECT_EQ(s.runs[2].count, 2u);
}

TEST(LevelOfDetail, FewEdgesStayQuadsDenseThinEdgesBecomeThinnedLines) {
  LodFixture sparse;
  sparse.addCurvedEdges(10, 0.3f);
  EdgeSelection few;
  selectEdges(sparse.data(), sparse.view(), few);
  EXPECT_EQ(few.quads.size(), 10u);
  EXPECT_TRUE(few.lines.empty());

  LodFixture dense;
  dense.addCurvedEdges(2000, 0.3f);
  // One wide edge among them keeps its quads.
  edge wide = dense.graph->edges().front();
  dense.size->setEdgeValue(wide, Size(4, 4, 0));
  const SceneData& d = dense.data();
  size_t segments = 0;
  for (const EdgeItem& e : d.edges)
    segments += e.pointCount - 1;
  ASSERT_GT(segments, LineLodSegments);
  ViewTransform v = dense.view();
  EdgeSelection many;
  selectEdges(d, v, many);
  EXPECT_EQ(many.quads, (std::vector<uint32_t>{0}));
  EXPECT_EQ(many.lines.size(), 1999u);
  ASSERT_FALSE(many.lineSegments.empty());
  EXPECT_LT(many.lineSegments.size() / 2, segments);

  // Thinned lines are chained from each edge's first to its last point and no dropped
  // point lies farther than the tolerance from the segment that skips it.
  auto px = [&](uint32_t i) {
    return QPointF(d.edgePoints[i].x * v.zoom, d.edgePoints[i].y * v.zoom);
  };
  size_t k = 0;
  for (uint32_t index : many.lines) {
    const EdgeItem& e = d.edges[index];
    ASSERT_EQ(many.lineSegments[k], e.firstPoint);
    uint32_t end = e.firstPoint + e.pointCount - 1;
    while (true) {
      uint32_t a = many.lineSegments[k], b = many.lineSegments[k + 1];
      ASSERT_LT(a, b);
      for (uint32_t p = a + 1; p < b; ++p) {
        QPointF q = px(p), pa = px(a), pb = px(b);
        QPointF ab = pb - pa;
        double t =
            std::clamp(QPointF::dotProduct(q - pa, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        QPointF off = pa + ab * t - q;
        EXPECT_LE(std::hypot(off.x(), off.y()), LineTolerancePixels + 1e-6);
      }
      k += 2;
      if (b == end) break;
      ASSERT_EQ(many.lineSegments[k], b);
    }
  }
  EXPECT_EQ(k, many.lineSegments.size());

  // Zoomed in on one corner, the edges far from it are skipped.
  dense.scene.getCamera().setCenter(Coord(-95, -95));
  dense.scene.getCamera().setZoom(50);
  EdgeSelection corner;
  selectEdges(d, dense.view(), corner);
  EXPECT_LT(corner.quads.size() + corner.lines.size(), 2000u);
}

// The lowest red value within a pixel of the scene point.
int darkestNear(const QImage& image, const GlScene& scene, Coord at) {
  QPointF p = scene.sceneToScreen(at);
  int darkest = 255;
  for (int dx = -1; dx <= 1; ++dx)
    for (int dy = -1; dy <= 1; ++dy)
      darkest = std::min(darkest, image.pixelColor(int(p.x()) + dx, int(p.y()) + dy).red());
  return darkest;
}

// Draws with one renderer kept across frames, as the widget does.
class GlFrames {
public:
  GlFrames() {
    QSurfaceFormat format;
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setDepthBufferSize(24);
    context_.setFormat(format);
    if (!context_.create()) return;
    surface_.setFormat(context_.format());
    surface_.create();
    if (!context_.makeCurrent(&surface_)) return;
    fbo_ = std::make_unique<QOpenGLFramebufferObject>(QSize(200, 200),
                                                      QOpenGLFramebufferObject::Depth);
    ok_ = fbo_->bind() && renderer_.initialize();
  }
  ~GlFrames() {
    context_.makeCurrent(&surface_);
    fbo_.reset();
  }
  bool ok() const { return ok_; }
  QImage draw(const GlScene& scene, const std::string& name) {
    renderer_.render(scene, QSize(200, 200));
    QImage image = fbo_->toImage().convertToFormat(QImage::Format_ARGB32);
    QDir().mkpath(KESTRIN_SCREENSHOT_DIR);
    image.save(QString::fromStdString(std::string(KESTRIN_SCREENSHOT_DIR) + "/" + name + ".png"));
    return image;
  }
  GlRenderer& renderer() { return renderer_; }

private:
  QOpenGLContext context_;
  QOffscreenSurface surface_;
  std::unique_ptr<QOpenGLFramebufferObject> fbo_;
  GlRenderer renderer_;
  bool ok_ = false;
};

TEST(LevelOfDetailRendering, TinyNodesAndDenseEdgesShowAndFollowTheCamera) {
  if (!openGLAvailable()) GTEST_SKIP() << "no OpenGL here (run the suite under Xvfb)";
  LodFixture f;
  f.scene.setBackgroundColor(Color(255, 255, 255));
  // A 30x30 pixel patch tiled by 0.3-pixel red nodes on a blue box.
  f.addBox(Coord(-50, 50), Size(40, 40), Blue);
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j)
      f.addBox(Coord(-65 + 0.3f * float(i), 35 + 0.3f * float(j), 1), Size(0.3f, 0.3f), Red,
               WindowGlyphId);
  f.addCurvedEdges(2000, 0.3f);
  GlFrames frames;
  ASSERT_TRUE(frames.ok());
  QImage first = frames.draw(f.scene, "lod-first");
  GlRenderer::FrameStats stats = frames.renderer().lastFrame();
  EXPECT_GT(stats.points, 0u);
  EXPECT_LE(stats.points, 31u * 31u);
  EXPECT_GT(stats.edgeLineVertices, 0u);
  EXPECT_TRUE(near(pixelAt(first, f.scene, Coord(-50, 50)), 255, 0, 0))
      << str(pixelAt(first, f.scene, Coord(-50, 50)));
  EXPECT_TRUE(near(pixelAt(first, f.scene, Coord(-50, 68)), 0, 0, 255));
  // The edges pass through their middle bends: one-pixel lines are drawn there.
  EXPECT_LT(darkestNear(first, f.scene, Coord(0, -40)), 128);

  // The same renderer after a pan: the patch has moved with the picture.
  f.scene.translateBy(60, 0);
  QImage panned = frames.draw(f.scene, "lod-panned");
  EXPECT_TRUE(near(pixelAt(panned, f.scene, Coord(-50, 50)), 255, 0, 0))
      << str(pixelAt(panned, f.scene, Coord(-50, 50)));
  EXPECT_TRUE(near(panned.pixelColor(60, 50), 255, 255, 255)) << str(panned.pixelColor(60, 50));

  // Hidden edges leave no lines, and a changed colour reaches the picture.
  f.params().setDisplayEdges(false);
  f.color->setAllNodeValue(Color(0, 160, 0));
  QImage changed = frames.draw(f.scene, "lod-changed");
  EXPECT_TRUE(near(pixelAt(changed, f.scene, Coord(-50, 50)), 0, 160, 0))
      << str(pixelAt(changed, f.scene, Coord(-50, 50)));
  EXPECT_GT(darkestNear(changed, f.scene, Coord(0, -40)), 240);
}

// The painter thins dense edges as the OpenGL back end does, and edges drawn after a node (in
// z order) get their own pen again, not the node's border.
TEST(LevelOfDetailRendering, ThePainterDrawsDenseEdgesBelowAndAboveANode) {
  LodFixture f;
  f.scene.setBackgroundColor(Color(255, 255, 255));
  f.addCurvedEdges(2000, 0.3f);
  const node between = f.addBox(Coord(0, 60, 0.5f), Size(10, 10), Blue);
  f.graph->getProperty<ColorProperty>("viewBorderColor")->setNodeValue(between, Red);
  f.graph->getProperty<DoubleProperty>("viewBorderWidth")->setNodeValue(between, 2);
  const node c = f.addBox(Coord(-90, 80, 1), Size(1, 1), Blue);
  const node d = f.addBox(Coord(90, 80, 1), Size(1, 1), Blue);
  for (int i = 0; i < 50; ++i) {
    const edge e = f.graph->addEdge(c, d);
    f.layout->setEdgeValue(e, {Coord(float(i % 5), 20, 1)});
    f.size->setEdgeValue(e, Size(0.3f, 0.3f, 0));
  }
  f.color->setAllEdgeValue(Blue);
  const QImage image = f.render(RenderBackend::Painter, "lod-painter-lines");
  EXPECT_LT(darkestNear(image, f.scene, Coord(0, -40)), 128);
  EXPECT_LT(darkestNear(image, f.scene, Coord(2, 20)), 128);
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(0, 60)), 0, 0, 255))
      << str(pixelAt(image, f.scene, Coord(0, 60)));
}

} // namespace
} // namespace kst::test
