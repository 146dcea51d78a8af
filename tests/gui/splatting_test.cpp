// GraphSplattingInteractor on a shown GL widget: the overlay, when it is recomputed, and its
// settings panel.
#include "GlTestWidget.h"

#include <kestrin/GraphSplattingInteractor.h>

#include <QComboBox>
#include <QSpinBox>

#include <random>

using namespace kst;

namespace {

// The weights add up to 1, so the result runs from 0 for black to 255 for white, and the
// thresholds below are on that scale.
double light(QRgb c) {
  return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
}

// Scene of 60 nodes around (-20, 0), 6 around (20, 0) and one at (0, 15), with (0, -20) left
// empty, so the tests can sample four densities at known points.
class SplattingTest : public ::testing::Test {
protected:
  void SetUp() override {
    view.scene().setBackgroundColor(Color(0, 0, 0));
    // Black nodes of size 0 on black: the pixels are the overlay's alone.
    view.graph()->getProperty<ColorProperty>("viewColor")->setAllNodeValue(Color(0, 0, 0));
    view.graph()->getProperty<ColorProperty>("viewBorderColor")->setAllNodeValue(Color(0, 0, 0));
    // The fixed seed repeats the same scatter on each run of a build, which keeps the brightness
    // margins stable.
    std::mt19937 random(7);
    std::normal_distribution<float> spread(0, 1.5f);
    for (int i = 0; i < 60; ++i)
      view.addNode(Coord(-20 + spread(random), spread(random)), Size(0, 0, 0));
    for (int i = 0; i < 6; ++i)
      view.addNode(Coord(20 + spread(random), spread(random)), Size(0, 0, 0));
    view.addNode(Coord(0, 15), Size(0, 0, 0));
    view.scene().zoomToSceneRect(Coord(-40, -25), Coord(40, 25));
    splatting.setRadius(30);
  }

  // Maps the point with the camera as it is at the call, not as it was when the image was grabbed,
  // so an image must be sampled before the camera moves.
  QRgb at(const QImage& image, const Coord& scenePoint) {
    return image.pixel(view.scene().sceneToScreen(scenePoint).toPoint());
  }

  // Declared before the interactor and so destroyed after it: the interactor does not outlive the
  // widget it is installed on.
  kst::test::GlTestWidget view{400, 250};
  GraphSplattingInteractor splatting;
};

TEST_F(SplattingTest, OverlayIsBrighterWhereNodesAreDenser) {
  const QImage plain = view.grab();
  EXPECT_LT(light(at(plain, Coord(-20, 0))), 5);
  splatting.install(view.widget());
  const QImage image = view.grab();
  const double dense = light(at(image, Coord(-20, 0)));
  const double sparse = light(at(image, Coord(20, 0)));
  const double single = light(at(image, Coord(0, 15)));
  const double empty = light(at(image, Coord(0, -20)));
  EXPECT_GT(dense, sparse + 30) << dense << " " << sparse;
  EXPECT_GT(sparse, single) << sparse << " " << single;
  EXPECT_GT(single, empty);
  EXPECT_LT(empty, 5);

  splatting.uninstall();
  EXPECT_LT(light(at(view.grab(), Coord(-20, 0))), 5) << "the overlay leaves with the tool";
}

TEST_F(SplattingTest, RecomputedWhenCameraGraphOrSettingsChangeOnly) {
  splatting.install(view.widget());
  view.grab();
  // Showing and grabbing may take more than one computation, so the later checks count from this
  // value, not from 1.
  const unsigned long first = splatting.computations();
  ASSERT_GE(first, 1u);
  view.widget()->draw();
  view.grab();
  EXPECT_EQ(splatting.computations(), first) << "a repaint alone reuses the map";

  // The camera: the wheel zooms (navigation works under the map).
  view.wheel(QPoint(200, 125), 120);
  view.grab();
  EXPECT_EQ(splatting.computations(), first + 1);

  // The graph: moving the lone node moves its splat.
  const QImage before = view.grab();
  // The fixture adds the lone node last, so it is back() here; it moves from (0, 15) to (0, -15),
  // a spot the earlier image must show dark.
  const node lone = view.graph()->nodes().back();
  view.layout()->setNodeValue(lone, Coord(0, -15));
  const QImage after = view.grab();
  // One step past the zoom: the grab for `before` reused the map.
  EXPECT_EQ(splatting.computations(), first + 2);
  EXPECT_LT(light(at(before, Coord(0, -15))), 1);
  EXPECT_GT(light(at(after, Coord(0, -15))), 3);

  // A setting.
  splatting.setColorScale(SplatColorScale::Grey);
  view.grab();
  EXPECT_EQ(splatting.computations(), first + 3);
  const QRgb grey = at(view.grab(), Coord(-20, 0));
  EXPECT_EQ(qRed(grey), qBlue(grey));
}

TEST_F(SplattingTest, WeightPropertyFromTheSettingsPanel) {
  DoubleProperty* weight = view.graph()->getProperty<DoubleProperty>("importance");
  weight->setAllNodeValue(0.01);
  // The 6 sparse nodes now total 300 and the 60 dense ones 0.6, which reverses the order that
  // plain counting gives; the lone node at x = 0 stays at 0.01.
  for (node n : view.graph()->nodes())
    if (view.layout()->getNodeValue(n).x > 10) weight->setNodeValue(n, 50);
  splatting.install(view.widget());
  QWidget* panel = splatting.configurationWidget();
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(splatting.configurationWidget(), panel);
  auto* weights = panel->findChild<QComboBox*>("weightComboBox");
  auto* radius = panel->findChild<QSpinBox*>("radiusSpinBox");
  ASSERT_TRUE(weights && radius);
  const int index = weights->findText("importance");
  ASSERT_GT(index, 0) << "numeric properties are offered";
  EXPECT_EQ(weights->findText("viewLayout"), -1);
  EXPECT_EQ(weights->itemText(0), "None");
  weights->setCurrentIndex(index);
  // Qt sends activated() only for a choice by the user, not for setCurrentIndex(), so the test
  // sends it itself.
  emit weights->activated(index);
  EXPECT_EQ(splatting.weightProperty(), "importance");

  const QImage image = view.grab();
  EXPECT_GT(light(at(image, Coord(20, 0))), light(at(image, Coord(-20, 0))) + 30)
      << "the heavy sparse group outweighs the light dense one";

  // Changing a weight value recomputes the map.
  const unsigned long count = splatting.computations();
  weight->setAllNodeValue(1);
  view.grab();
  EXPECT_EQ(splatting.computations(), count + 1);

  radius->setValue(12);
  EXPECT_DOUBLE_EQ(splatting.radius(), 12);

  // The weight property disappears: back to plain counting, no dangling pointer.
  view.graph()->delLocalProperty("importance");
  const QImage plain = view.grab();
  EXPECT_GT(light(at(plain, Coord(-20, 0))), light(at(plain, Coord(20, 0))));
}

} // namespace
