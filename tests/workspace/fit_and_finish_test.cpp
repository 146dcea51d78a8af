// The window fits its screen: the settings dock's controls are all reachable at 1280 pixels,
// the picture is fitted again on resize until the user zooms, a saved geometry larger than
// the screen comes back within it, and the canvas takes a dark palette.
#include "CanvasFollower.h"
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"
#include "WorkspaceSettings.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/PluginLister.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

// Changes a workspace window's size, saved geometry or palette, then measures the result in widget
// rectangles, camera zoom or pixels. Layout and repainting follow from events, so the tests run
// the event loop, mostly with short waits, before they measure. The geometry test passes its data
// from one window to the next through WorkspaceSettings, and the palette test changes the whole
// application's palette and puts it back at its end.
bool explorerRegistered() {
  return PluginLister::instance()->pluginExists("Hierarchy explorer");
}

// Null when the current view is not a GlMainView, so callers assert on the result before using it.
GlMainWidget* glOf(Workspace& w) {
  auto* view = dynamic_cast<GlMainView*>(w.currentView()->view());
  return view ? view->getGlMainWidget() : nullptr;
}

TEST(FitAndFinish, EverySettingIsReachableInAWindowOf1280Pixels) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  w.resize(1280, 720);
  ASSERT_TRUE(w.openFile(QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv"));
  shown.currentViewWidget();
  QTest::qWait(50);
  auto* scroll = w.settingsDock()->findChild<QScrollArea*>();
  ASSERT_NE(scroll, nullptr);
  EXPECT_LT(w.settingsDock()->width(), 1280 / 2) << "the picture keeps most of the window";
  // Collects every control that fails instead of stopping at the first, so one run names them all.
  QStringList unreachable;
  const QList<QWidget*> controls = scroll->widget()->findChildren<QWidget*>();
  int checked = 0;
  for (QWidget* control : controls) {
    // Hidden controls are passed over, and so are labels and containers: only buttons and combo
    // boxes must be reachable.
    if (!control->isVisible() ||
        !(qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control)))
      continue;
    ++checked;
    scroll->ensureWidgetVisible(control, 0, 0);
    QApplication::processEvents();
    // The control's rectangle in viewport coordinates after scrolling. It must lie wholly inside:
    // a control 300 pixels wide at x = 10 in a viewport of 280 would end at 310 and be listed.
    const QRect shownRect(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
    if (!scroll->viewport()->rect().contains(shownRect))
      unreachable << control->objectName() + " " + control->property("text").toString();
  }
  // Without a minimum, a panel with no visible controls would pass the test.
  EXPECT_GT(checked, 5);
  EXPECT_TRUE(unreachable.isEmpty()) << unreachable.join(", ").toStdString();
  keepScreenshot(&w, "settings-at-1280");
}

TEST(FitAndFinish, ThePictureFitsItsWidgetOnResizeUntilTheUserZooms) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("t.csv", 30)));
  GlMainWidget* gl = glOf(w);
  ASSERT_NE(gl, nullptr);
  shown.currentViewWidget();
  QTest::qWait(50);
  GlScene* scene = gl->getScene();
  const double small = scene->getCamera().getZoom();
  w.resize(1270, 1000);
  QTest::qWait(50);
  const double large = scene->getCamera().getZoom();
  // The factor keeps a tiny change from passing as a new fit: from a zoom of 1.0 the larger window
  // must reach more than 1.2.
  EXPECT_GT(large, small * 1.2) << "fitted again into the larger picture";

  // An angle delta of 120 is one notch of an ordinary mouse wheel. sendEvent delivers it before
  // returning, so the zoom can be read straight away.
  QWheelEvent wheel(QPointF(gl->width() / 2, gl->height() / 2),
                    gl->mapToGlobal(gl->rect().center()), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(gl, &wheel);
  const double zoomed = scene->getCamera().getZoom();
  ASSERT_NE(zoomed, large) << "the wheel zooms";
  w.resize(1000, 700);
  QTest::qWait(50);
  // Exact equality is meant: a kept zoom is not computed again.
  EXPECT_EQ(scene->getCamera().getZoom(), zoomed) << "the user's zoom is kept";
}

TEST(FitAndFinish, ASavedGeometryLargerThanTheScreenComesBackWithinIt) {
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  {
    Workspace big;
    // Twice the screen's size and moved by (300, 200), so both size and position have to be
    // corrected: on a 1920x1080 screen it would be 3840x2160 from (300, 200).
    big.setGeometry(QRect(screen.topLeft() + QPoint(300, 200), screen.size() * 2));
    WorkspaceSettings::saveWindow(big.saveGeometry(), big.saveState());
  }
  Workspace again;
  again.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
  // frameGeometry() includes the title bar and borders, so these must fit on the screen too.
  EXPECT_TRUE(screen.contains(again.frameGeometry()))
      << again.frameGeometry().width() << "x" << again.frameGeometry().height() << " at "
      << again.x() << "," << again.y();
}

TEST(FitAndFinish, TheCanvasTakesADarkPaletteButKeepsAColourOfItsOwn) {
  const QPalette light = QApplication::palette();
  QPalette dark = light;
  dark.setColor(QPalette::Base, QColor(30, 32, 36));
  dark.setColor(QPalette::Window, QColor(45, 47, 52));
  dark.setColor(QPalette::Text, Qt::white);
  dark.setColor(QPalette::WindowText, Qt::white);
  QApplication::setPalette(dark);
  // Puts the palette back even when an ASSERT leaves the test early, so later tests do not run
  // dark. Declared before the workspace, it is destroyed after it.
  struct Restore {
    QPalette palette;
    ~Restore() { QApplication::setPalette(palette); }
  } restore{light};

  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("t.csv", 6)));
  GlMainWidget* gl = glOf(w);
  ASSERT_NE(gl, nullptr);
  shown.currentViewWidget();
  QTest::qWait(50);
  // The canvas takes the Base colour, not Window, which is set to a different grey so that the two
  // cannot be confused.
  EXPECT_EQ(gl->getScene()->getBackgroundColor(), Color(30, 32, 36, 255));
  const QImage picture = gl->grabFramebuffer();
  EXPECT_EQ(picture.pixelColor(2, 2), QColor(30, 32, 36)) << "the corner shows the canvas";
  keepScreenshot(&w, "dark-palette");
  EXPECT_FALSE(w.hasUnsavedChanges(*w.currentView()->document()))
      << "following the palette is no change of the user's";

  // A colour of the user's own stays when the palette changes again.
  gl->getScene()->setBackgroundColor(Color(200, 0, 0, 255));
  QApplication::setPalette(light);
  // Delivers pending events first, so the check does not pass merely because the change is still
  // queued.
  QApplication::processEvents();
  EXPECT_EQ(gl->getScene()->getBackgroundColor(), Color(200, 0, 0, 255));
}

} // namespace
} // namespace kst::workspace
