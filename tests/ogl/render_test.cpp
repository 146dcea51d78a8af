// What both back ends draw, checked on pixels of small scenes.
#include "TestScenes.h"

#include <kestrin/BitmapDir.h>
#include <kestrin/VisualProperties.h>

#include <QFile>
#include <QSvgRenderer>

namespace kst::test {
namespace {

const Color Red(255, 0, 0), Blue(0, 0, 255), Green(0, 160, 0), Black(0, 0, 0);

TEST_P(BackendTest, RedSquareCentreIsRedAndBackgroundStaysAround) {
  SceneFixture f;
  f.addBox(Coord(0, 0), Size(10, 10), Red);
  f.scene.setBackgroundColor(Color(255, 255, 255));
  f.scene.centerScene();
  f.scene.getCamera().setZoom(f.scene.getCamera().getZoom() / 2); // leave a margin
  QImage image = f.render(GetParam(), "red-square");
  QColor centre = pixelAt(image, f.scene, Coord(0, 0));
  EXPECT_TRUE(near(centre, 255, 0, 0)) << str(centre);
  EXPECT_TRUE(near(image.pixelColor(2, 2), 255, 255, 255)) << str(image.pixelColor(2, 2));
  // The box ends where its size says: just inside red, just outside background.
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(4.5f, 4.5f)), 255, 0, 0));
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(5.6f, 0)), 255, 255, 255));
}

TEST_P(BackendTest, EdgeIsDrawnAndHiddenEdgeLeavesBackground) {
  SceneFixture f(300, 100);
  node a = f.addBox(Coord(-10, 0), Size(2, 2), Blue);
  node b = f.addBox(Coord(10, 0), Size(2, 2), Blue);
  edge e = f.graph->addEdge(a, b);
  f.color->setEdgeValue(e, Black);
  f.size->setEdgeValue(e, Size(0.5f, 0.5f, 0));
  f.scene.centerScene();
  QImage shown = f.render(GetParam(), "edge-shown");
  EXPECT_TRUE(near(pixelAt(shown, f.scene, Coord(0, 0)), 0, 0, 0, 40))
      << str(pixelAt(shown, f.scene, Coord(0, 0)));
  f.params().setDisplayEdges(false);
  QImage hidden = f.render(GetParam(), "edge-hidden");
  EXPECT_TRUE(near(pixelAt(hidden, f.scene, Coord(0, 0)), 255, 255, 255))
      << str(pixelAt(hidden, f.scene, Coord(0, 0)));
  EXPECT_TRUE(near(pixelAt(hidden, f.scene, Coord(10, 0)), 0, 0, 255));
}

TEST_P(BackendTest, ChildDrawsAboveParentAndHigherZAbove) {
  SceneFixture f;
  // The child comes first in graph order and shares the parent's z: it must still be seen.
  f.addBox(Coord(0, 0), Size(4, 4), Red);
  f.addBox(Coord(0, 0), Size(20, 20), Blue);
  // A large box with a higher z covers a smaller one below it.
  f.addBox(Coord(8, 8), Size(2, 2), Red);
  f.addBox(Coord(8, 8), Size(3, 3), Green);
  f.layout->setNodeValue(node(3), Coord(8, 8, 1));
  f.scene.centerScene();
  QImage image = f.render(GetParam(), "child-above-parent");
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(0, 0)), 255, 0, 0));
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(-6, -6)), 0, 0, 255));
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(8, 8)), 0, 160, 0));
}

TEST_P(BackendTest, GlyphsDrawTheirShapes) {
  SceneFixture f(400, 200);
  f.addBox(Coord(-10, 0), Size(8, 8), Red, CircleGlyphId);
  node window = f.addBox(Coord(0, 0), Size(8, 8), Color(255, 255, 255), WindowGlyphId);
  f.graph->getProperty<ColorProperty>("viewBorderColor")->setNodeValue(window, Blue);
  node poly = f.addBox(Coord(10, 0), Size(8, 8), Green, PolygonGlyphId);
  // A concave outline (an L), absolute scene coordinates.
  f.graph->getProperty<CoordVectorProperty>("viewPolygonCoords")
      ->setNodeValue(poly, {Coord(6, -4), Coord(14, -4), Coord(14, -1), Coord(9, -1), Coord(9, 4),
                            Coord(6, 4)});
  f.scene.centerScene();
  QImage image = f.render(GetParam(), "glyphs");
  // Circle: centre filled, box corner empty.
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(-10, 0)), 255, 0, 0));
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(-13.5f, 3.5f)), 255, 255, 255));
  // Window: title band in the border colour, inside in the fill colour.
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(0, 3.8f)), 0, 0, 255))
      << str(pixelAt(image, f.scene, Coord(0, 3.8f)));
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(0, -1)), 255, 255, 255));
  // Polygon: inside the L filled, inside its notch empty.
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(7.5f, 2)), 0, 160, 0));
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(12, 2)), 255, 255, 255));
}

TEST_P(BackendTest, CurvedEdgePassesThroughItsBendsPolylineCutsCorners) {
  SceneFixture f(300, 300);
  node a = f.addBox(Coord(-10, 0), Size(1, 1), Blue);
  node b = f.addBox(Coord(10, 0), Size(1, 1), Blue);
  edge e = f.graph->addEdge(a, b);
  f.layout->setEdgeValue(e, {Coord(-5, 8), Coord(5, 8)});
  f.color->setEdgeValue(e, Black);
  f.size->setEdgeValue(e, Size(0.4f, 0.4f, 0));
  f.shape->setEdgeValue(e, 4);
  f.scene.centerScene();
  QImage curved = f.render(GetParam(), "edge-curved");
  EXPECT_TRUE(near(pixelAt(curved, f.scene, Coord(-5, 8)), 0, 0, 0, 60));
  // Between the bends the curve rises above their chord (y = 8), smoothly.
  auto darkestY = [&](const QImage& image, float x) {
    float best = 0;
    int darkest = 256;
    for (float y = 0; y < 12; y += 0.05f) {
      int l = pixelAt(image, f.scene, Coord(x, y)).lightness();
      if (l < darkest) darkest = l, best = y;
    }
    return best;
  };
  float top = darkestY(curved, 0);
  EXPECT_GT(top, 8.2f);
  EXPECT_LT(top, 10.5f);
  EXPECT_TRUE(near(pixelAt(curved, f.scene, Coord(0, 0)), 255, 255, 255));
  f.shape->setEdgeValue(e, 0);
  QImage polyline = f.render(GetParam(), "edge-polyline");
  EXPECT_TRUE(near(pixelAt(polyline, f.scene, Coord(-7.5f, 4)), 0, 0, 0, 60));
}

TEST_P(BackendTest, CushionTextureShadesAndMissingTextureDrawsPlain) {
  SceneFixture f(300, 150);
  StringProperty* texture = f.graph->getProperty<StringProperty>("viewTexture");
  node cushion = f.addBox(Coord(-6, 0), Size(10, 10), Color(255, 255, 255), WindowGlyphId);
  texture->setNodeValue(cushion, KestrinBitmapDir + "cylinderTexture.png");
  node missing = f.addBox(Coord(6, 0), Size(10, 10), Red);
  texture->setNodeValue(missing, "/nonexistent/texture.png");
  f.scene.centerScene();
  QImage image = f.render(GetParam(), "textures");
  QColor middle = pixelAt(image, f.scene, Coord(-6.5f, -0.5f));
  QColor rim = pixelAt(image, f.scene, Coord(-1.6f, -4.4f));
  EXPECT_GT(middle.lightness(), rim.lightness() + 40) << str(middle) << " " << str(rim);
  EXPECT_TRUE(near(pixelAt(image, f.scene, Coord(6, 0)), 255, 0, 0));
}

TEST_P(BackendTest, LabelsAreDrawnInTheirColourAndHiddenOnRequest) {
  SceneFixture f(300, 120);
  node n = f.addBox(Coord(0, 0), Size(30, 10), Color(255, 255, 255));
  f.graph->getProperty<StringProperty>("viewLabel")->setNodeValue(n, "Kestrin label");
  f.graph->getProperty<ColorProperty>("viewLabelColor")->setNodeValue(n, Blue);
  f.graph->getProperty<IntegerProperty>("viewFontSize")->setNodeValue(n, 18);
  f.scene.centerScene();
  auto countBlue = [](const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, y);
        if (c.blue() > 150 && c.red() < 100) ++count;
      }
    return count;
  };
  EXPECT_GT(countBlue(f.render(GetParam(), "label")), 60);
  f.params().setDisplayLabels(false);
  EXPECT_EQ(countBlue(f.render(GetParam(), "label-hidden")), 0);
}

// Label widths are measured once and kept between pictures: a changed text is measured
// again, so the new label is centred on its cell as well.
TEST_P(BackendTest, ChangedLabelTextStaysCentred) {
  SceneFixture f(300, 120);
  node n = f.addBox(Coord(0, 0), Size(30, 10), Color(255, 255, 255), WindowGlyphId);
  auto* label = f.graph->getProperty<StringProperty>("viewLabel");
  f.graph->getProperty<ColorProperty>("viewLabelColor")->setNodeValue(n, Blue);
  f.graph->getProperty<IntegerProperty>("viewFontSize")->setNodeValue(n, 18);
  f.scene.centerScene();
  auto blueCentre = [](const QImage& image) {
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        QColor c = image.pixelColor(x, y);
        if (c.blue() > 150 && c.red() < 100) sum += x, ++count;
      }
    return count > 0 ? sum / count : -1.0;
  };
  double centre = f.scene.sceneToScreen(Coord(0, 0)).x();
  label->setNodeValue(n, "WWWWWWWWWWWW");
  EXPECT_NEAR(blueCentre(f.render(GetParam(), "label-long")), centre, 4);
  label->setNodeValue(n, "WW");
  EXPECT_NEAR(blueCentre(f.render(GetParam(), "label-short")), centre, 4);
}

INSTANTIATE_TEST_SUITE_P(Backends, BackendTest,
                         testing::Values(RenderBackend::Painter, RenderBackend::OpenGL),
                         backendName);

TEST(SceneImage, SvgHoldsVectorShapesAndLabels) {
  SceneFixture f;
  node n = f.addBox(Coord(0, 0), Size(10, 10), Red);
  f.graph->getProperty<StringProperty>("viewLabel")->setNodeValue(n, "vector");
  f.scene.centerScene();
  std::string path = std::string(KESTRIN_SCREENSHOT_DIR) + "/scene.svg";
  QDir().mkpath(KESTRIN_SCREENSHOT_DIR);
  std::string error;
  ASSERT_TRUE(saveSceneImage(f.scene, path, QSize(200, 200), error)) << error;
  QFile file(QString::fromStdString(path));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray svg = file.readAll();
  EXPECT_TRUE(svg.contains("<svg"));
  EXPECT_TRUE(svg.contains("vector"));
  EXPECT_TRUE(QSvgRenderer(svg).isValid());
}

TEST(SceneImage, ErrorsAreReported) {
  SceneFixture f;
  std::string error;
  EXPECT_FALSE(saveSceneImage(f.scene, "/tmp/x.unknownformat", QSize(10, 10), error));
  EXPECT_NE(error.find("unknown image format"), std::string::npos) << error;
  EXPECT_FALSE(saveSceneImage(f.scene, "/nonexistent-dir/x.png", QSize(10, 10), error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_TRUE(renderSceneImage(f.scene, QSize(0, 10), RenderBackend::Painter, &error).isNull());
}

TEST(SceneImage, PictureIsFramedAsTheViewportAtAnySize) {
  SceneFixture f(100, 100);
  f.addBox(Coord(0, 0), Size(10, 10), Red);
  f.scene.centerScene();
  std::string error;
  QImage big = renderSceneImage(f.scene, QSize(400, 400), RenderBackend::Painter, &error)
                   .convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(big.size(), QSize(400, 400));
  // The square fills the picture as it fills the viewport (up to the fitting margin).
  EXPECT_TRUE(near(big.pixelColor(20, 200), 255, 0, 0));
  EXPECT_TRUE(near(big.pixelColor(200, 200), 255, 0, 0));
}

} // namespace
} // namespace kst::test

namespace kst::test {
namespace {

// A small cushion treemap as the hierarchy view shows it: textured windows with labels in
// their title bands, leaves inside them.
TEST_P(BackendTest, TreemapLook) {
  SceneFixture f(480, 320);
  StringProperty* label = f.graph->getProperty<StringProperty>("viewLabel");
  StringProperty* texture = f.graph->getProperty<StringProperty>("viewTexture");
  ColorProperty* border = f.graph->getProperty<ColorProperty>("viewBorderColor");
  f.graph->getProperty<IntegerProperty>("viewFontSize")->setAllNodeValue(18);
  std::string cushion = KestrinBitmapDir + "cylinderTexture.png";
  auto window = [&](Coord c, Size s, const char* text, Color b) {
    node n = f.addBox(c, s, Color(255, 255, 255, 150), WindowGlyphId);
    texture->setNodeValue(n, cushion);
    border->setNodeValue(n, b);
    label->setNodeValue(n, text);
    return n;
  };
  window(Coord(0, 0), Size(60, 40), "root", Color(40, 40, 120));
  window(Coord(-15, -2), Size(28, 34), "left", Color(120, 40, 40));
  window(Coord(15, -2), Size(28, 34), "right", Color(40, 120, 40));
  node leaf = f.addBox(Coord(-15, -4), Size(20, 20), Color(250, 200, 60), WindowGlyphId);
  texture->setNodeValue(leaf, cushion);
  label->setNodeValue(leaf, "leaf");
  f.scene.centerScene();
  QImage image = f.render(GetParam(), "treemap");
  QColor leafColour = pixelAt(image, f.scene, Coord(-15, -8));
  EXPECT_GT(leafColour.red(), 150);
  EXPECT_LT(leafColour.blue(), 100) << str(leafColour);
}

} // namespace
} // namespace kst::test

namespace kst::test {
namespace {

// Pixels of the blue label colour in the picture's rows from y0 to y1.
int bluePixels(const QImage& image, int y0, int y1) {
  int count = 0;
  for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      if (c.blue() > 150 && c.red() < 100 && c.green() < 100) ++count;
    }
  return count;
}

// A treemap as `kestrin layout` writes it: square cells, a parent joined to its children
// by edges, a header band above them. The parent's label goes in the band, never over the
// children; a leaf too small for a legible label has none; both back ends agree.
TEST_P(BackendTest, ContainerLabelGoesInItsHeaderBandAndTinyLeavesHaveNone) {
  SceneFixture f(400, 400);
  auto* label = f.graph->getProperty<StringProperty>("viewLabel");
  auto* labelColour = f.graph->getProperty<ColorProperty>("viewLabelColor");
  const node parent = f.addBox(Coord(0, 0, 0), Size(100, 100), Color(255, 255, 255));
  const node child = f.addBox(Coord(0, -10, 1), Size(96, 76), Color(230, 230, 230));
  const node tiny = f.addBox(Coord(40, 20, 2), Size(0.5f, 0.5f), Color(230, 230, 230));
  f.graph->addEdge(parent, child);
  f.graph->addEdge(child, tiny);
  label->setNodeValue(parent, "parent");
  label->setNodeValue(tiny, "a long label for a speck");
  labelColour->setAllNodeValue(Blue);
  f.graph->getProperty<IntegerProperty>("viewFontSize")->setAllNodeValue(14);
  f.scene.centerScene();
  QImage image = f.render(GetParam(), "header-band");
  const int bandTop = int(f.scene.sceneToScreen(Coord(0, 50)).y());
  const int childTop = int(f.scene.sceneToScreen(Coord(0, 28)).y());
  EXPECT_GT(bluePixels(image, bandTop, childTop), 20);
  EXPECT_EQ(bluePixels(image, childTop + 2, image.height()), 0);
}

} // namespace
} // namespace kst::test

namespace kst::test {
namespace {

// Both back ends draw the same labels at the same sizes: free-standing nodes, a container's
// band, fitted leaves and a label too small to draw, compared on label pixels per row band.
TEST(SceneImage, BothBackEndsDrawTheSameLabels) {
  if (!openGLAvailable()) GTEST_SKIP() << "no OpenGL here (run the suite under Xvfb)";
  SceneFixture f(480, 320);
  auto* label = f.graph->getProperty<StringProperty>("viewLabel");
  f.graph->getProperty<ColorProperty>("viewLabelColor")->setAllNodeValue(Blue);
  f.graph->getProperty<IntegerProperty>("viewFontSize")->setAllNodeValue(16);
  const node parent = f.addBox(Coord(-30, 0, 0), Size(50, 60), Color(255, 255, 255));
  const node leaf = f.addBox(Coord(-30, -6, 1), Size(46, 44), Color(240, 240, 240));
  const node speck = f.addBox(Coord(-10, 20, 2), Size(0.3f, 0.3f), Color(240, 240, 240));
  const node free = f.addBox(Coord(30, 10), Size(2, 2), Color(200, 200, 200));
  const node other = f.addBox(Coord(30, -20), Size(2, 2), Color(200, 200, 200));
  f.graph->addEdge(parent, leaf);
  f.graph->addEdge(parent, speck);
  label->setNodeValue(parent, "container");
  label->setNodeValue(leaf, "a fitted leaf label");
  label->setNodeValue(speck, "unreadable");
  label->setNodeValue(free, "free label");
  label->setNodeValue(other, "another one");
  f.scene.centerScene();
  const QImage painted = f.render(RenderBackend::Painter, "same-labels");
  const QImage gl = f.render(RenderBackend::OpenGL, "same-labels");
  for (int band = 0; band < 320; band += 40) {
    const int p = bluePixels(painted, band, band + 40), g = bluePixels(gl, band, band + 40);
    EXPECT_NEAR(p, g, 0.2 * std::max(p, g) + 4) << "rows " << band << " to " << band + 40;
  }
  EXPECT_GT(bluePixels(painted, 0, 320), 200);
}

} // namespace
} // namespace kst::test

namespace kst::test {
namespace {

// As the hierarchy view draws its tree (windows, no edges): a window whose children reach
// higher than its title band carries its label in the band the children leave free.
TEST_P(BackendTest, WindowLabelStaysAboveItsChildrenWithoutEdges) {
  SceneFixture f(400, 400);
  auto* label = f.graph->getProperty<StringProperty>("viewLabel");
  f.graph->getProperty<ColorProperty>("viewLabelColor")->setAllNodeValue(Blue);
  f.graph->getProperty<ColorProperty>("viewBorderColor")->setAllNodeValue(Color(250, 250, 250));
  f.params().setLabelScaled(true);
  const node window = f.addBox(Coord(0, 0, 0), Size(100, 100), Color(255, 255, 255), WindowGlyphId);
  f.addBox(Coord(0, -2, 1), Size(96, 94), Color(230, 230, 230));
  label->setNodeValue(window, "Section: libs");
  f.scene.centerScene();
  QImage image = f.render(GetParam(), "window-band");
  const int childTop = int(f.scene.sceneToScreen(Coord(0, 45)).y());
  EXPECT_GT(bluePixels(image, 0, childTop), 10);
  EXPECT_EQ(bluePixels(image, childTop + 1, image.height()), 0);
}

} // namespace
} // namespace kst::test
