// InteractorRectangleZoom driven by real mouse and key events on a GL widget.
#include "GlTestWidget.h"

#include <kestrin/InteractorRectangleZoom.h>

using namespace kst;
using kst::test::distance;

namespace {

// Gives each test a fitted two-node scene with the zoom tool installed. The tool is declared after
// the view and so is destroyed before the widget it filters.
class RectangleZoomTest : public ::testing::Test {
protected:
  void SetUp() override {
    view.addNode(Coord(0, 0));
    view.addNode(Coord(40, 30));
    view.scene().centerScene();
    zoom.install(view.widget());
    view.settle();
  }

  // A copy of the two camera values the tests compare, taken before or after a zoom and kept while
  // the camera changes.
  struct CameraState {
    Coord center;
    double zoom;
  };
  CameraState camera() {
    return {view.scene().getCamera().getCenter(), view.scene().getCamera().getZoom()};
  }
  // The centre may differ by a fixed small distance, while the zoom tolerance scales with the
  // expected zoom, so it holds at high and low zooms alike.
  void expectCamera(const CameraState& expected) {
    EXPECT_LT(distance(camera().center, expected.center), 1e-4);
    EXPECT_NEAR(camera().zoom, expected.zoom, 1e-9 * expected.zoom);
  }

  // The tests use this size as plain numbers: 400 and 300 for the sides and (200, 150) for the
  // middle.
  kst::test::GlTestWidget view{400, 300};
  InteractorRectangleZoom zoom;
};

TEST_F(RectangleZoomTest, DraggedRectangleFillsTheViewKeepingItsAspect) {
  struct Case {
    QPoint from, to;
  };
  // Wider and taller than the viewport's aspect, dragged in each direction.
  for (const Case& c : {Case{{50, 60}, {150, 100}}, Case{{300, 250}, {260, 40}}}) {
    // Starts both rounds from the same camera. This call leaves the zoom history alone, as the
    // count of two after the loop shows.
    view.scene().centerScene();
    const QRect rect = QRect(c.from, c.to).normalized();
    const Coord a = view.scene().screenToScene(QPointF(rect.left(), rect.top()));
    // right() and bottom() name the last pixel inside the rectangle, so the far edge is one
    // further. For the first case x runs from 50 to 151, which matches its width of 101.
    const Coord b = view.scene().screenToScene(QPointF(rect.right() + 1, rect.bottom() + 1));
    view.drag(c.from, c.to);

    const QPointF sa = view.scene().sceneToScreen(a), sb = view.scene().sceneToScreen(b);
    // The first case is 101 x 41 pixels. The scale is the smaller of 400 / 101 and 300 / 41, about
    // 3.96, so the width fills the view and the height comes to about 162.
    const double width = std::abs(sb.x() - sa.x()), height = std::abs(sb.y() - sa.y());
    // One side fills the viewport exactly, the other fits inside; the aspect is kept.
    EXPECT_TRUE(std::abs(width - 400) < 0.5 || std::abs(height - 300) < 0.5)
        << width << " x " << height;
    EXPECT_LE(width, 400.5);
    EXPECT_LE(height, 300.5);
    EXPECT_NEAR(width / height, double(rect.width()) / rect.height(), 1e-3);
    EXPECT_LT(distance((sa + sb) / 2, QPointF(200, 150)), 0.5);
  }
  EXPECT_EQ(zoom.historySize(), 2u);
}

TEST_F(RectangleZoomTest, RectangleIsDrawnWhileDragging) {
  const QPoint inside(150, 120);
  const QRgb before = view.grab().pixel(inside);
  // Press and move are sent without a release, so that the state in the middle of the drag can be
  // examined.
  QTest::mousePress(view.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 80));
  view.move(QPoint(220, 180), Qt::LeftButton);
  EXPECT_TRUE(zoom.dragging());
  EXPECT_EQ(zoom.dragRectangle(), QRect(QPoint(100, 80), QPoint(220, 180)));
  const QImage during = view.grab();
  // The translucent blue fill tints the inside and leaves the outside alone.
  EXPECT_GT(qBlue(during.pixel(inside)), qRed(during.pixel(inside)) + 20);
  // The reference colour was read at another pixel, so this relies on both places showing plain
  // background before the drag.
  EXPECT_EQ(during.pixel(QPoint(20, 20)), before);
  QTest::mouseRelease(view.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(220, 180));
  EXPECT_FALSE(zoom.dragging());
  // The release has zoomed in, so the camera is fitted again before the pixel is compared with the
  // first picture.
  view.scene().centerScene();
  EXPECT_EQ(view.grab().pixel(inside), before) << "the rectangle goes with the drag";
}

TEST_F(RectangleZoomTest, EscapeCancelsAndClicksDoNothing) {
  const CameraState start = camera();
  QTest::mousePress(view.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(50, 50));
  view.move(QPoint(200, 200), Qt::LeftButton);
  QTest::keyClick(view.widget(), Qt::Key_Escape);
  EXPECT_FALSE(zoom.dragging());
  // This release arrives after the drag was cancelled and must not complete the zoom.
  QTest::mouseRelease(view.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(200, 200));
  expectCamera(start);

  // A click, or a drag shorter than the threshold, is no zoom.
  QTest::mouseClick(view.widget(), Qt::LeftButton, Qt::NoModifier, QPoint(120, 120));
  // Moves 2 pixels across and 3 down, which has to count as a shaky click.
  view.drag(QPoint(120, 120), QPoint(122, 123));
  expectCamera(start);
  EXPECT_EQ(zoom.historySize(), 0u);
}

TEST_F(RectangleZoomTest, RightClickAndBackspaceGoBackThroughTheHistory) {
  const CameraState start = camera();
  view.drag(QPoint(50, 50), QPoint(250, 200));
  const CameraState first = camera();
  view.drag(QPoint(100, 100), QPoint(150, 140));
  EXPECT_EQ(zoom.historySize(), 2u);

  // The first step back restores the camera between the two drags, and the next one restores the
  // fitted camera.
  QTest::mouseClick(view.widget(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  expectCamera(first);
  QTest::keyClick(view.widget(), Qt::Key_Backspace);
  expectCamera(start);
  // Nothing left to go back to: nothing changes.
  QTest::mouseClick(view.widget(), Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
  QTest::keyClick(view.widget(), Qt::Key_Backspace);
  expectCamera(start);

  // The history is bounded.
  for (size_t i = 0; i < InteractorRectangleZoom::MaxHistory + 5; ++i)
    view.drag(QPoint(100, 100), QPoint(300, 250));
  // The undo steps above emptied the history, so the loop adds five states more than fit and the
  // count must stop at the limit. Each drag covers about half the view and so nearly doubles the
  // zoom.
  EXPECT_EQ(zoom.historySize(), InteractorRectangleZoom::MaxHistory);

  // Drops the saved cameras, so there is nothing left to step back to.
  zoom.undoIsDone();
  EXPECT_EQ(zoom.historySize(), 0u);
}

// Counts the context-menu requests that get past the filters installed after it.
class ContextMenuRecorder : public QObject {
public:
  int seen = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ContextMenu) ++seen;
    return false;
  }
};

TEST_F(RectangleZoomTest, RightButtonOpensNoContextMenu) {
  // SetUp has already installed the tool. Qt runs the filter installed last first, so the tool is
  // removed and put back after the recorder to come ahead of it.
  zoom.uninstall();
  ContextMenuRecorder recorder;
  view.widget()->installEventFilter(&recorder);
  zoom.install(view.widget());
  QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10));
  QApplication::sendEvent(view.widget(), &event);
  EXPECT_EQ(recorder.seen, 0);
  zoom.uninstall();
  // The same event now reaches the recorder, which proves that the zero above was the tool's
  // doing.
  QApplication::sendEvent(view.widget(), &event);
  EXPECT_EQ(recorder.seen, 1);
  EXPECT_EQ(view.widget()->cursor().shape(), Qt::ArrowCursor);
}

} // namespace
