// The node-link diagram view with its widget: loading, following the graph, state,
// interactors, context menu, quick access bar.
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Interactor.h>
#include <kestrin/NodeLinkDiagramComponent.h>
#include <kestrin/QuickAccessBar.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QSvgRenderer>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

namespace kst {
namespace {

// Holds a graph with one red 10x10 square at the origin and a view that is not yet attached to it,
// so each test chooses when to call setGraph. The graph is declared before the view and therefore
// outlives it: members are destroyed in reverse order.
struct ViewFixture {
  std::unique_ptr<Graph> graph{newGraph()};
  NodeLinkDiagramComponent view{nullptr};
  node square;
  ViewFixture() {
    square = graph->addNode();
    graph->getProperty<LayoutProperty>("viewLayout")->setNodeValue(square, Coord(0, 0));
    graph->getProperty<SizeProperty>("viewSize")->setNodeValue(square, Size(10, 10, 1));
    graph->getProperty<ColorProperty>("viewColor")->setNodeValue(square, Color(255, 0, 0));
  }
  // Asking for widget() comes first because the GL widget belongs to it. Waiting until the window
  // is exposed makes sure there is something on screen before a test grabs pixels or sends mouse
  // events.
  GlMainWidget* show() {
    QWidget* w = view.widget();
    w->resize(240, 240);
    w->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w));
    return view.getGlMainWidget();
  }
  // Returns the colour drawn at the scene's origin, where the square sits, and saves the picture
  // under the given name. It needs show() to have run, since it uses the GL widget.
  QColor centre(const std::string& name) {
    GlMainWidget* gl = view.getGlMainWidget();
    // Lets pending updates be handled before the picture is taken.
    QApplication::processEvents();
    QImage image = gl->grabFramebuffer();
    QDir().mkpath(KESTRIN_SCREENSHOT_DIR);
    image.save(QString::fromStdString(std::string(KESTRIN_SCREENSHOT_DIR) + "/" + name + ".png"));
    QPointF p = view.getScene()->sceneToScreen(Coord(0, 0));
    // sceneToScreen gives logical pixels while the image is in device pixels: at a ratio of 2,
    // point (120, 120) is read at (240, 240).
    return image.pixelColor(int(p.x() * image.devicePixelRatio()),
                            int(p.y() * image.devicePixelRatio()));
  }
};

TEST(NodeLinkDiagram, ReplacingTheGraphKeepsTheRenderingParameters) {
  ViewFixture f;
  EXPECT_NE(f.view.getScene()->getGlGraphComposite(), nullptr);
  EXPECT_EQ(f.view.getScene()->getGraph(), nullptr);
  f.view.setGraph(f.graph.get());
  f.view.renderingParameters()->setLabelScaled(true);
  f.view.renderingParameters()->setLabelsDensity(42);
  std::unique_ptr<Graph> other(newGraph());
  // `other` is declared after the fixture and so is destroyed before the view; loading null
  // further down takes it off the scene in time.
  f.view.loadGraphOnScene(other.get());
  EXPECT_EQ(f.view.getScene()->getGraph(), other.get());
  EXPECT_TRUE(f.view.renderingParameters()->isLabelScaled());
  EXPECT_EQ(f.view.renderingParameters()->getLabelsDensity(), 42);
  f.view.loadGraphOnScene(nullptr);
  // Even without a graph the scene keeps a composite, so callers can still reach one.
  EXPECT_NE(f.view.getScene()->getGlGraphComposite(), nullptr);
}

TEST(NodeLinkDiagram, StateRestoresParametersAndBackground) {
  ViewFixture f;
  f.view.setGraph(f.graph.get());
  f.view.renderingParameters()->setDisplayLabels(false);
  f.view.getScene()->setBackgroundColor(Color(10, 20, 30));
  // The saved state is applied to a second view on the same graph, so the values can only have
  // arrived through the DataSet.
  DataSet saved = f.view.state();
  NodeLinkDiagramComponent restored(nullptr);
  restored.setGraph(f.graph.get());
  restored.setState(saved);
  EXPECT_FALSE(restored.renderingParameters()->isDisplayLabels());
  EXPECT_EQ(restored.getScene()->getBackgroundColor(), Color(10, 20, 30));
  // An empty state changes nothing.
  restored.setState(DataSet());
  EXPECT_FALSE(restored.renderingParameters()->isDisplayLabels());
}

TEST(NodeLinkDiagram, WidgetShowsTheGraphAndFollowsItsChanges) {
  ViewFixture f;
  f.view.setGraph(f.graph.get());
  f.show();
  // Fitting puts the square in the middle of the view. The camera is not touched again, so the
  // later grabs look at the same spot.
  f.view.centerView();
  QColor c = f.centre("view-red");
  EXPECT_EQ(c, QColor(255, 0, 0)) << c.name().toStdString();
  // No call from the view: the scene follows the property.
  f.graph->getProperty<ColorProperty>("viewColor")->setNodeValue(f.square, Color(0, 0, 255));
  c = f.centre("view-blue");
  EXPECT_EQ(c, QColor(0, 0, 255)) << c.name().toStdString();
  // With its only node gone, the graph leaves just the white background at the origin.
  f.graph->delNode(f.square);
  c = f.centre("view-empty");
  EXPECT_EQ(c, QColor(255, 255, 255)) << c.name().toStdString();
}

TEST(NodeLinkDiagram, DrawNeededTellsTheFramework) {
  ViewFixture f;
  // The string form of SIGNAL is matched at run time, so renaming the signal would still compile
  // and show up only as a count of 0.
  QSignalSpy spy(&f.view, SIGNAL(drawNeededSignal()));
  f.view.drawNeeded();
  EXPECT_EQ(spy.count(), 1);
}

// Counts the mouse presses that reach it as an event filter. Returning false lets the event go on
// to the widget, and ignoring releases makes one click count once.
class RecordingInteractor : public Interactor {
public:
  std::string name() const override { return "Recording"; }
  int events = 0;

protected:
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::MouseButtonPress) ++events;
    return false;
  }
};

TEST(NodeLinkDiagram, InstallsTheCurrentInteractorOnItsGlWidget) {
  // A QPointer becomes null when its object is deleted. The inner block ends the view's life, so
  // the checks after it can tell whether the interactors went with it.
  QPointer<RecordingInteractor> a = new RecordingInteractor, b = new RecordingInteractor;
  {
    ViewFixture f;
    f.view.setGraph(f.graph.get());
    f.view.setInteractors({a, b}); // before the widget exists
    // The first interactor in the list becomes current at once, but it gets a target only when the
    // widget is made.
    EXPECT_EQ(f.view.currentInteractor(), a);
    EXPECT_EQ(a->view(), &f.view);
    GlMainWidget* gl = f.show();
    EXPECT_EQ(a->target(), gl);
    QTest::mouseClick(gl, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(a->events, 1);
    // Switching must detach the old interactor as well as attach the new one; otherwise the second
    // click would raise both counts.
    f.view.setCurrentInteractor(b);
    EXPECT_EQ(a->target(), nullptr);
    EXPECT_EQ(b->target(), gl);
    QTest::mouseClick(gl, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(a->events, 1);
    EXPECT_EQ(b->events, 1);
  }
  EXPECT_TRUE(a.isNull()); // the view owns its interactors
  EXPECT_TRUE(b.isNull());
}

TEST(NodeLinkDiagram, ContextMenuOffersTheDiagramActions) {
  ViewFixture f;
  f.view.setGraph(f.graph.get());
  QMenu menu;
  f.view.fillContextMenu(&menu, QPointF());
  QStringList texts;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"Show edges", "Show labels", "Center view", "Save image..."}));
  // The indices count separators, so the two toggles must stay at the front of the menu. toggle()
  // emits toggled but not triggered, so the actions have to respond to the change of checked
  // state. Both start checked, and one toggle hides edges or labels.
  menu.actions()[0]->toggle();
  EXPECT_FALSE(f.view.renderingParameters()->isDisplayEdges());
  menu.actions()[1]->toggle();
  EXPECT_FALSE(f.view.renderingParameters()->isDisplayLabels());
}

TEST(NodeLinkDiagram, IconIsAPictureInTheResources) {
  NodeLinkDiagramComponent view(nullptr);
  QString path = QString::fromStdString(view.icon());
  ASSERT_TRUE(QFile::exists(path)) << view.icon();
  QSvgRenderer svg(path);
  ASSERT_TRUE(svg.isValid());
  QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
  // A new QImage has undefined contents, so it must be cleared before transparent pixels can be
  // told from drawn ones.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  svg.render(&painter);
  painter.end();
  // A valid SVG may still draw nothing, so the pixels with some opacity are counted: more than 100
  // of the 1024 must be covered.
  int drawn = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      drawn += qAlpha(image.pixel(x, y)) > 0;
  EXPECT_GT(drawn, 100);
}

TEST(NodeLinkDiagram, QuickAccessBarFollowsTheParameters) {
  ViewFixture f;
  f.view.setQuickAccessBarVisible(true); // before the widget exists
  f.view.setGraph(f.graph.get());
  f.show();
  QuickAccessBar* bar = f.view.getQuickAccessBar();
  ASSERT_NE(bar, nullptr);
  // isVisible() is true only when the parents are shown too, so this check has to follow show().
  EXPECT_TRUE(bar->isVisible());
  auto* edges = bar->findChild<QToolButton*>("edgesButton");
  ASSERT_NE(edges, nullptr);
  EXPECT_TRUE(edges->isChecked());
  f.view.renderingParameters()->setDisplayEdges(false);
  // reset() makes the buttons read the parameters again after they were changed behind the bar's
  // back.
  bar->reset();
  EXPECT_FALSE(edges->isChecked());
  edges->click(); // the button acts on the scene
  EXPECT_TRUE(f.view.renderingParameters()->isDisplayEdges());
  f.view.setQuickAccessBarVisible(false);
  EXPECT_FALSE(bar->isVisible());
}

// The bar knows only the GL widget: fitting goes through the view that owns it.
TEST(NodeLinkDiagram, QuickAccessBarFitButtonFitsTheView) {
  ViewFixture f;
  f.view.setQuickAccessBarVisible(true);
  f.view.setGraph(f.graph.get());
  f.show();
  f.view.centerView();
  // The camera is held by reference and shows later changes, while the fitted centre and zoom are
  // copies to compare against.
  Camera& camera = f.view.getScene()->getCamera();
  const Coord fittedCenter = camera.getCenter();
  const double fittedZoom = camera.getZoom();
  f.view.getScene()->translateBy(50, 30);
  // Zooming about a corner point shifts the centre as well, so the button has both to restore. The
  // check after it makes sure the view really left its fitted state, or the test could pass
  // without the button doing anything.
  f.view.getScene()->zoomBy(3, QPointF(10, 10));
  ASSERT_NE(camera.getZoom(), fittedZoom);
  auto* fit = f.view.getQuickAccessBar()->findChild<QToolButton*>("centerButton");
  ASSERT_NE(fit, nullptr);
  fit->click();
  EXPECT_DOUBLE_EQ(camera.getZoom(), fittedZoom);
  EXPECT_NEAR(camera.getCenter().x, fittedCenter.x, 1e-9);
  EXPECT_NEAR(camera.getCenter().y, fittedCenter.y, 1e-9);
}

} // namespace
} // namespace kst
