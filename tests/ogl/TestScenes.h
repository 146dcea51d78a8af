// Small scenes for rendering tests and helpers to read their pictures.
#pragma once

#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/SceneImage.h>

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace kst::test {

// Builds a small graph in memory, shows it through a scene and turns the scene into an image whose
// pixels a test can compare with expected colours. Boxes added to the fixture reach the picture
// through the graph's view properties, which the scene's composite reads. Colour checks allow a
// tolerance, and parameterised tests can run the same body once per back end.
struct SceneFixture {
  // Declared first, so the property pointers below can be initialised from it and it is destroyed
  // after the scene whose composite points to it.
  std::unique_ptr<Graph> graph{newGraph()};
  GlScene scene;
  LayoutProperty* layout = graph->getProperty<LayoutProperty>("viewLayout");
  SizeProperty* size = graph->getProperty<SizeProperty>("viewSize");
  ColorProperty* color = graph->getProperty<ColorProperty>("viewColor");
  IntegerProperty* shape = graph->getProperty<IntegerProperty>("viewShape");

  SceneFixture(int width = 200, int height = 200) {
    scene.setViewport(Viewport{0, 0, width, height});
    scene.setGlGraphComposite(std::make_unique<GlGraphComposite>(graph.get()));
  }
  node addBox(Coord at, Size s, Color c, int glyph = 0) {
    node n = graph->addNode();
    layout->setNodeValue(n, at);
    size->setNodeValue(n, s);
    color->setNodeValue(n, c);
    shape->setNodeValue(n, glyph);
    return n;
  }
  GlGraphRenderingParameters& params() {
    return *scene.getGlGraphComposite()->getRenderingParametersPointer();
  }
  // The picture at the viewport's size, saved under `name` for people to look at.
  QImage render(RenderBackend backend, const std::string& name) {
    Viewport vp = scene.getViewport();
    std::string error;
    QImage image = renderSceneImage(scene, QSize(vp.width, vp.height), backend, &error);
    // EXPECT rather than ASSERT, which cannot be used in a function returning a value; a failed
    // rendering is reported and the caller goes on.
    EXPECT_FALSE(image.isNull()) << error;
    QDir().mkpath(KESTRIN_SCREENSHOT_DIR);
    std::string suffix = backend == RenderBackend::OpenGL ? "-gl" : "-painter";
    image.save(
        QString::fromStdString(std::string(KESTRIN_SCREENSHOT_DIR) + "/" + name + suffix + ".png"));
    return image.convertToFormat(QImage::Format_ARGB32);
  }
};

// Uses the scene's present camera, so read the image before moving it. Fractions are cut off:
// 100.7 falls in pixel 100.
inline QColor pixelAt(const QImage& image, const GlScene& scene, Coord at) {
  QPointF p = scene.sceneToScreen(at);
  return image.pixelColor(int(p.x()), int(p.y()));
}

// Each channel may differ by the tolerance itself: for 255, 243 passes and 242 fails. Alpha is not
// compared.
inline bool near(const QColor& c, int r, int g, int b, int tolerance = 12) {
  return std::abs(c.red() - r) <= tolerance && std::abs(c.green() - g) <= tolerance &&
         std::abs(c.blue() - b) <= tolerance;
}

inline std::string str(const QColor& c) {
  return "(" + std::to_string(c.red()) + "," + std::to_string(c.green()) + "," +
         std::to_string(c.blue()) + "," + std::to_string(c.alpha()) + ")";
}

// Both back ends; the OpenGL one only where a context can be created.
class BackendTest : public testing::TestWithParam<RenderBackend> {
protected:
  void SetUp() override {
    // Skipping in SetUp keeps the test body from running.
    if (GetParam() == RenderBackend::OpenGL && !openGLAvailable())
      GTEST_SKIP() << "no OpenGL here (run the suite under Xvfb)";
  }
  std::string name(const std::string& base) const { return base; }
};

inline std::string backendName(const testing::TestParamInfo<RenderBackend>& info) {
  return info.param == RenderBackend::OpenGL ? "OpenGL" : "Painter";
}

} // namespace kst::test
