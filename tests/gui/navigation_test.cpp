// InteractorNavigation driven by real mouse, wheel and key events on a GL widget.
#include "GlTestWidget.h"

#include <kestrin/InteractorNavigation.h>

#include <QHelpEvent>
#include <QToolTip>

#include <cmath>

using namespace kst;
using kst::test::distance;

namespace {

// Gives each test a fitted grid with navigation already installed. The view is declared before the
// interactor, so the interactor is destroyed first, while its target widget still exists.
class NavigationTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A 3 x 3 grid of unit nodes, spaced 10 apart, fitted into the widget.
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        nodes.push_back(view.addNode(Coord(10.f * i, 10.f * j)));
    // Runs after the grid is filled, because the camera is fitted to the nodes present at that
    // moment. The outer loop runs over x, so nodes[3 * i + j] lies at (10 * i, 10 * j): nodes[4]
    // is at (10, 10).
    view.scene().centerScene();
    navigation.install(view.widget());
    view.settle();
  }

  // Returns a copy, so a camera saved at the start of a test keeps its old centre and zoom while
  // the view moves on.
  Camera camera() { return view.scene().getCamera(); }

  kst::test::GlTestWidget view;
  InteractorNavigation navigation;
  std::vector<node> nodes;
};

TEST_F(NavigationTest, DragMovesThePictureWithTheMouse) {
  const QPoint from(120, 110), to(180, 150);
  // Remembers the scene point under the press. Panning is right if that same point is under the
  // mouse at the release, within half a pixel.
  const Coord grabbed = view.scene().screenToScene(from);
  const double zoom = camera().getZoom();
  view.drag(from, to);
  EXPECT_LT(distance(view.scene().sceneToScreen(grabbed), to), 0.5);
  EXPECT_DOUBLE_EQ(camera().getZoom(), zoom);

  // The middle button pans too; the right one is left to the view's context menu.
  view.drag(to, from, Qt::MiddleButton);
  EXPECT_LT(distance(view.scene().sceneToScreen(grabbed), from), 0.5);
  const Coord before = camera().getCenter();
  view.drag(from, to, Qt::RightButton);
  EXPECT_EQ(camera().getCenter(), before);
}

TEST_F(NavigationTest, WheelZoomsAboutTheCursor) {
  const QPoint cursor(300, 80);
  // Zooming about the cursor means that the scene point under it stays put, so this point is
  // projected again after the wheel turns.
  const Coord under = view.scene().screenToScene(cursor);
  const double zoom = camera().getZoom();
  view.wheel(cursor, 120);
  // A wheel delta of 120 is one notch, which multiplies the zoom by the factor once.
  EXPECT_NEAR(camera().getZoom(), zoom * InteractorNavigation::WheelNotchFactor, 1e-9 * zoom);
  EXPECT_LT(distance(view.scene().sceneToScreen(under), cursor), 0.5);
  view.wheel(cursor, 240);
  // Together with the first turn this makes 1 + 2 - 3 = 0 notches, so the zoom must be back at its
  // starting value apart from rounding.
  view.wheel(cursor, -360);
  EXPECT_NEAR(camera().getZoom(), zoom, 1e-6 * zoom);
  EXPECT_LT(distance(view.scene().sceneToScreen(under), cursor), 0.5);
  // A trackpad's half notch zooms half as much (in log scale).
  view.wheel(cursor, 60);
  // A delta of 60 is half a notch, and the factor to the power 0.5 is its square root.
  EXPECT_NEAR(camera().getZoom(), zoom * std::sqrt(InteractorNavigation::WheelNotchFactor),
              1e-6 * zoom);
}

TEST_F(NavigationTest, KeysPanZoomAndCentre) {
  const Camera fitted = camera();
  const double zoom = fitted.getZoom();
  // A tenth of the viewport width in pixels, divided by the pixels per scene unit, gives the step
  // in scene units. A width of 400 at zoom 10 would give 40 pixels, or 4 units.
  const double step = view.scene().getViewport().width / 10.0 / zoom;
  struct Case {
    Qt::Key key;
    double dx, dy; // expected move of the camera centre, scene units
  };
  // Up raises the centre's y and Down lowers it, because scene y grows upwards while widget y
  // grows downwards.
  for (const Case& c : {Case{Qt::Key_Left, -step, 0}, Case{Qt::Key_Right, step, 0},
                        Case{Qt::Key_Up, 0, view.scene().getViewport().height / 10.0 / zoom},
                        Case{Qt::Key_Down, 0, -view.scene().getViewport().height / 10.0 / zoom}}) {
    // Read again in each round, since the moves add up from one key to the next.
    const Coord before = camera().getCenter();
    QTest::keyClick(view.widget(), c.key);
    EXPECT_NEAR(camera().getCenter().x - before.x, c.dx, 1e-3) << c.key;
    EXPECT_NEAR(camera().getCenter().y - before.y, c.dy, 1e-3) << c.key;
  }
  QTest::keyClick(view.widget(), Qt::Key_Plus);
  EXPECT_NEAR(camera().getZoom(), zoom * InteractorNavigation::KeyZoomFactor, 1e-9 * zoom);
  QTest::keyClick(view.widget(), Qt::Key_Minus);
  // One step in and two steps out leave the zoom one step below the fitted value. The arrow keys
  // before did not change the zoom, so the saved value still serves as the base.
  QTest::keyClick(view.widget(), Qt::Key_Minus);
  EXPECT_NEAR(camera().getZoom(), zoom / InteractorNavigation::KeyZoomFactor, 1e-9 * zoom);

  // Moves the centre away as well, so that Home has both a centre and a zoom to restore.
  view.drag(QPoint(10, 10), QPoint(200, 250));
  QTest::keyClick(view.widget(), Qt::Key_Home);
  EXPECT_LT(distance(camera().getCenter(), fitted.getCenter()), 1e-4);
  EXPECT_NEAR(camera().getZoom(), zoom, 1e-9 * zoom);

  // Keys it does not use reach the widget's other handlers untouched.
  const Coord before = camera().getCenter();
  QTest::keyClick(view.widget(), Qt::Key_A);
  EXPECT_EQ(camera().getCenter(), before);
}

TEST_F(NavigationTest, DoubleClickZoomsOntoANodeOrCentres) {
  const Camera fitted = camera();
  const node target = nodes[5]; // at (10, 20)
  const QPoint onNode = view.scene().sceneToScreen(view.layout()->getNodeValue(target)).toPoint();
  // Stops here if the pixel misses the node, since the double-click would then test the
  // empty-space case instead.
  ASSERT_EQ(view.scene().pickNode(onNode), target);
  QTest::mouseDClick(view.widget(), Qt::LeftButton, Qt::NoModifier, onNode);
  const Viewport viewport = view.scene().getViewport();
  const QPointF centre(viewport.width / 2.0, viewport.height / 2.0);
  EXPECT_LT(distance(view.scene().sceneToScreen(view.layout()->getNodeValue(target)), centre), 0.5);
  // The unit node now spans most of the smaller viewport side, with a margin.
  const double side = camera().getZoom();
  EXPECT_GT(side, 0.6 * std::min(viewport.width, viewport.height));
  EXPECT_LT(side, std::min(viewport.width, viewport.height));

  // Empty space (between the nodes) fits the whole graph again.
  view.scene().zoomBy(0.2, centre);
  // Projected only now, because the double-click and zoomBy have both changed the camera. The
  // point (5, 5) lies midway between four nodes.
  const QPoint emptyNow = view.scene().sceneToScreen(Coord(5, 5)).toPoint();
  ASSERT_FALSE(view.scene().pickNode(emptyNow).isValid());
  QTest::mouseDClick(view.widget(), Qt::LeftButton, Qt::NoModifier, emptyNow);
  EXPECT_LT(distance(camera().getCenter(), fitted.getCenter()), 1e-4);
  EXPECT_NEAR(camera().getZoom(), fitted.getZoom(), 1e-9 * fitted.getZoom());
}

TEST_F(NavigationTest, HoverOverANodeShowsItsTooltip) {
  view.graph()->getProperty<StringProperty>("viewLabel")->setNodeValue(nodes[4], "middle");
  const QPoint onNode = view.scene().sceneToScreen(view.layout()->getNodeValue(nodes[4])).toPoint();
  // The event is built by hand with the local and the global position, so the test need not wait
  // for the hover delay. sendEvent returns after delivery, and the tooltip can be checked at once.
  QHelpEvent hover(QEvent::ToolTip, onNode, view.widget()->mapToGlobal(onNode));
  QApplication::sendEvent(view.widget(), &hover);
  EXPECT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("middle")) << QToolTip::text().toStdString();
  const QPoint empty = view.scene().sceneToScreen(Coord(5, 5)).toPoint();
  QHelpEvent away(QEvent::ToolTip, empty, view.widget()->mapToGlobal(empty));
  QApplication::sendEvent(view.widget(), &away);
  // Qt hides a tooltip after a short delay, so the test polls for up to two seconds.
  EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));
}

TEST_F(NavigationTest, UninstallStopsNavigation) {
  navigation.uninstall();
  EXPECT_EQ(navigation.target(), nullptr);
  const Coord before = camera().getCenter();
  view.drag(QPoint(100, 100), QPoint(200, 200));
  // Zooming about a point off the centre would move the centre too, so the one comparison below
  // covers the drag, the wheel and the key.
  view.wheel(QPoint(100, 100), 120);
  QTest::keyClick(view.widget(), Qt::Key_Left);
  EXPECT_EQ(camera().getCenter(), before);
}

TEST(NavigationTooltip, ShowsLabelAndDataButNoVisualProperties) {
  std::unique_ptr<Graph> graph(newGraph());
  node n = graph->addNode();
  // The tooltip is rich text with <br> between its lines, so angle brackets in a label must come
  // out escaped.
  graph->getProperty<StringProperty>("viewLabel")->setNodeValue(n, "Alpha <1>");
  graph->getProperty<ColorProperty>("viewColor")->setNodeValue(n, Color(1, 2, 3));
  graph->getProperty<DoubleProperty>("weight")->setNodeValue(n, 2.5);
  graph->getProperty<StringProperty>("note")->setNodeValue(n, std::string(500, 'x'));
  const QString text = InteractorNavigation::tooltipText(graph.get(), n);
  EXPECT_TRUE(text.contains("Alpha &lt;1&gt;")) << text.toStdString();
  EXPECT_TRUE(text.contains("weight: 2.5")) << text.toStdString();
  EXPECT_FALSE(text.contains("viewColor")) << text.toStdString();
  EXPECT_LT(text.size(), 300) << "long values are cut";

  // Many data properties: the tooltip stays short and says how many it left out.
  for (int i = 0; i < 20; ++i)
    graph->getProperty<IntegerProperty>("p" + std::to_string(i));
  // The properties weight and note plus p0 to p19 make 22. With ten left out, twelve are listed.
  const QString many = InteractorNavigation::tooltipText(graph.get(), n);
  // The extra break belongs to the line that tells how many were left out.
  EXPECT_EQ(many.count("<br>"), InteractorNavigation::MaxTooltipProperties + 1);
  EXPECT_TRUE(many.contains("10 more")) << many.toStdString();
}

} // namespace
