// The workspace window: opening files, interactors in the toolbar, the subgraph tree,
// image export, failures told in a box, dropped files, settings kept between sessions.
#include "GraphTreeDock.h"
#include "ProgressDialog.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"
#include "WorkspaceSettings.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/Graph.h>
#include <kestrin/Interactor.h>
#include <kestrin/Property.h>
#include <kestrin/View.h>

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

TEST(Workspace, OpeningAFileShowsTheDefaultViewWithNavigationAndCounts) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv"));
  ASSERT_EQ(w.viewCount(), 1);
  ViewTab* tab = w.currentView();
  EXPECT_EQ(tab->pluginName(), Workspace::defaultViewName());
  EXPECT_EQ(tab->graph(), tab->document()->graph.get());
  // The expected text is computed from the opened graph, so the example file may change its size.
  // It must keep more than one node and more than one edge, because the label uses the singular
  // for one, as in "1 node, 0 edges".
  EXPECT_EQ(w.counts()->text().toStdString(),
            std::to_string(tab->graph()->numberOfNodes()) + " nodes, " +
                std::to_string(tab->graph()->numberOfEdges()) + " edges");

  // The toolbar holds the compatible interactors, highest priority first, navigation checked
  // and installed on the view's GL widget.
  const QList<QAction*> actions = w.interactorToolBar()->actions();
  ASSERT_GE(actions.size(), 3);
  View* view = tab->view();
  // A fatal check, since the following lines dereference the interactor.
  ASSERT_NE(view->currentInteractor(), nullptr);
  EXPECT_NE(view->currentInteractor()->name().find("Nav"), std::string::npos)
      << view->currentInteractor()->name();
  EXPECT_TRUE(view->currentInteractor()->action()->isChecked());
  EXPECT_EQ(actions.front(), view->currentInteractor()->action());
  auto* gl = dynamic_cast<GlMainView*>(view);
  ASSERT_NE(gl, nullptr);
  // The target is the object the interactor is installed on; a checked button alone would not
  // prove that the tool receives the widget's events.
  EXPECT_EQ(view->currentInteractor()->target(), gl->getGlMainWidget());
  shown.currentViewWidget();
  keepScreenshot(&w, "opened");
}

// Clicks through all the view's interactors and checks after each click that exactly one of them
// is installed, then goes back to the one that was current at the start.
TEST(Workspace, ClickingAnInteractorButtonInstallsItInPlaceOfTheCurrentOne) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 6)));
  View* view = w.currentView()->view();
  Interactor* first = view->currentInteractor();
  for (Interactor* next : view->interactors()) {
    // widgetForAction gives null for an action that is not in the toolbar, so the check below also
    // proves that every interactor of the view has a button.
    QWidget* button = w.interactorToolBar()->widgetForAction(next->action());
    ASSERT_NE(button, nullptr) << next->name();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(view->currentInteractor(), next) << next->name();
    EXPECT_TRUE(next->action()->isChecked());
    EXPECT_NE(next->target(), nullptr);
    // Every other interactor is checked, not just the previous one: a tool left installed would go
    // on handling the widget's events beside the new one.
    for (Interactor* other : view->interactors())
      if (other != next) {
        EXPECT_EQ(other->target(), nullptr) << other->name();
      }
  }
  QTest::mouseClick(w.interactorToolBar()->widgetForAction(first->action()), Qt::LeftButton);
  EXPECT_EQ(view->currentInteractor(), first);
}

TEST(Workspace, ExportsTheCurrentViewAsPngAndSvg) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 8)));
  // A view builds its GL widget when it is first shown, so the view is brought up before its
  // picture is taken.
  shown.currentViewWidget();
  const QString png = testDir() + "/view.png", svg = testDir() + "/view.svg";
  ASSERT_TRUE(w.exportImage(png));
  ASSERT_TRUE(w.exportImage(svg));
  QImage image(png);
  ASSERT_FALSE(image.isNull());
  // The top left pixel stands for the background. The loops compare every third pixel in both
  // directions with it, about one in nine, and stop at the first that differs. A blank picture has
  // no such pixel and fails.
  const QRgb corner = image.pixel(0, 0);
  bool drawn = false;
  for (int y = 0; y < image.height() && !drawn; y += 3)
    for (int x = 0; x < image.width() && !drawn; x += 3)
      drawn = image.pixel(x, y) != corner;
  EXPECT_TRUE(drawn) << "the picture shows more than its background";
  QFile file(svg);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Looks for the opening tag in the text; the SVG is not rendered.
  EXPECT_TRUE(file.readAll().contains("<svg"));
}

TEST(Workspace, UnreadableFileIsToldInABoxAndTheWorkspaceStaysUsable) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  QFile bad(testDir() + "/broken.graphml");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  // The node element is not closed before the graph element ends, so this is not well-formed XML
  // and the import has to fail.
  bad.write("<graphml><graph><node id=\"a\"></graph>");
  bad.close();
  {
    ModalBoxCloser closer;
    EXPECT_FALSE(w.openFile(bad.fileName()));
    EXPECT_FALSE(w.openFile(testDir() + "/missing.dot"));
    // One box per failed file, in the order of the calls: the malformed file first, then the one
    // that does not exist.
    ASSERT_EQ(closer.texts.size(), 2);
    EXPECT_TRUE(closer.texts[0].contains("broken.graphml")) << closer.texts[0].toStdString();
    EXPECT_TRUE(closer.texts[1].contains("missing.dot")) << closer.texts[1].toStdString();
    // Nothing to save or export yet: told, not crashed.
    EXPECT_FALSE(w.exportImage(testDir() + "/none.png"));
    // The export without an open view adds its own box, which takes the count from 2 to 3.
    EXPECT_EQ(closer.texts.size(), 3);
  }
  EXPECT_EQ(w.viewCount(), 0);
  // Opened outside the closer's scope, as no box is expected any more. The view count goes from 0
  // to 1, so the earlier failures left nothing half open.
  EXPECT_TRUE(w.openFile(writeTreeCsv("tree.csv", 3)));
  EXPECT_EQ(w.viewCount(), 1);
  // A file that failed to open must not be offered again among the recent ones.
  EXPECT_FALSE(WorkspaceSettings::recentFiles().contains(bad.fileName()));
}

TEST(Workspace, ChoosingAGraphInTheTreeSetsItOnTheView) {
  std::unique_ptr<Graph> graph(newGraph());
  for (int i = 0; i < 5; ++i)
    graph->addNode();
  graph->addEdge(graph->nodes()[0], graph->nodes()[1]);
  // Three levels with sizes that differ: five nodes in the root, two in part and one in inner. The
  // node count in the label therefore tells which graph is shown.
  Graph* part = graph->addSubGraph("part");
  part->addNode(graph->nodes()[0]);
  part->addNode(graph->nodes()[1]);
  Graph* inner = part->addSubGraph("inner");
  inner->addNode(graph->nodes()[1]);

  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeGraph(*graph, "nested.kstp")));
  QTreeView* tree = w.graphDock()->tree();
  // The root is the single top-level row; the subgraphs are rows below it and are not counted
  // here.
  EXPECT_EQ(tree->model()->rowCount(), 1);
  ViewTab* tab = w.currentView();
  Graph* root = tab->document()->graph.get();
  // The window works on the graph read back from the file, so part and inner above point into
  // another graph and cannot be used for the lookup.
  Graph* openedInner = root->getDescendantGraph("inner");
  ASSERT_NE(openedInner, nullptr);
  const QModelIndex item = w.graphDock()->indexOf(openedInner);
  ASSERT_TRUE(item.isValid());
  // Expands the collapsed parents and brings the row into sight. Without this visualRect would
  // give an invalid rectangle, and the click would miss the row.
  tree->scrollTo(item);
  // The click goes to the viewport, which is the widget that receives the mouse events of an item
  // view and whose coordinates visualRect uses.
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(item).center());
  EXPECT_EQ(tab->graph(), openedInner);
  EXPECT_EQ(tab->view()->graph(), openedInner);
  // The root's one edge joins its first two nodes, and inner holds just the second of them, so no
  // edge is left.
  EXPECT_EQ(w.counts()->text(), "1 node, 0 edges");
}

TEST(Workspace, ADroppedFileOpens) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  // Both events below keep a pointer to this object, so it has to outlive them.
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(writeTreeCsv("dropped.csv", 4))});
  const QPoint at = w.rect().center();
  // Qt delivers a drop to a widget that accepted the drag before it, so the enter event is sent
  // and checked first. sendEvent returns after the event is handled, which is why the results can
  // be read at once.
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&w, &drop);
  ASSERT_EQ(w.viewCount(), 1);
  EXPECT_TRUE(w.currentView()->document()->sourcePath.endsWith("dropped.csv"));
}

TEST(Workspace, GeometryRecentFilesAndLastFolderOutliveTheWindow) {
  const QString first = writeTreeCsv("first.csv", 2), second = writeTreeCsv("second.csv", 2);
  {
    ShownWorkspace shown;
    ASSERT_TRUE(shown.window->openFile(first));
    ASSERT_TRUE(shown.window->openFile(second));
    // Opening the first file again must move it back to the front without a second entry: the list
    // reads first, second, and not first, second, first.
    ASSERT_TRUE(shown.window->openFile(first));
    shown.window->resize(1170, 730);
    // Lets the pending resize be handled before the window closes and its geometry is saved.
    QApplication::processEvents();
    shown.window->close();
    EXPECT_EQ(shown.window->viewCount(), 0) << "closing the window closes its views";
  }
  const QStringList recent = WorkspaceSettings::recentFiles();
  // A lower bound, not an exact count: the settings folder belongs to the whole process, so tests
  // that ran earlier may have left entries.
  ASSERT_GE(recent.size(), 2);
  EXPECT_EQ(recent[0], first);
  EXPECT_EQ(recent[1], second);
  EXPECT_EQ(recent.count(first), 1);
  EXPECT_EQ(WorkspaceSettings::lastFolder(), testDir());
  // A new window takes its size from the settings as it is built; it need not be shown for that.
  Workspace again;
  EXPECT_EQ(again.size(), QSize(1170, 730));
}

TEST(Workspace, LayoutMenuLaysTheGraphOutAndTellsWhyItCannot) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 5)));
  Graph* graph = w.currentView()->graph();
  ASSERT_TRUE(w.applyLayout("Bubble Tree"));
  LayoutProperty* layout = graph->getProperty<LayoutProperty>("viewLayout");
  EXPECT_NE(layout->getNodeValue(graph->nodes()[1]), layout->getNodeValue(graph->nodes()[2]));
  keepScreenshot(shown.currentViewWidget(), "bubble-tree-layout");

  // A cycle is no tree: the algorithm's reason is told, the graph keeps its layout.
  graph->addEdge(graph->nodes()[1], graph->nodes()[0]);
  // Kept as a value, so that it still holds the old position if the failing layout writes to the
  // property.
  const Coord before = layout->getNodeValue(graph->nodes()[1]);
  ModalBoxCloser closer;
  EXPECT_FALSE(w.applyLayout("Bubble Tree"));
  ASSERT_EQ(closer.texts.size(), 1);
  EXPECT_TRUE(closer.texts[0].contains("Bubble Tree failed")) << closer.texts[0].toStdString();
  EXPECT_EQ(layout->getNodeValue(graph->nodes()[1]), before);
}

TEST(ProgressDialog, CancelButtonCancelsTheWork) {
  ShownWorkspace shown;
  ProgressDialog progress(shown.window.get(), "work");
  EXPECT_EQ(progress.progress(1, 10), KST_CONTINUE);
  // Shown by hand, so that the test does not depend on when the dialog would come up during real
  // work.
  progress.dialog()->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(progress.dialog()));
  // Searches by type and without a name, so this finds the cancel button as long as the dialog has
  // no other push button.
  auto* cancel = progress.dialog()->findChild<QPushButton*>();
  ASSERT_NE(cancel, nullptr);
  QTest::mouseClick(cancel, Qt::LeftButton);
  // The click does not interrupt anything itself: the working code learns of it from the answer to
  // its next progress call, and the state stays cancelled after that.
  EXPECT_EQ(progress.progress(2, 10), KST_CANCEL);
  EXPECT_EQ(progress.state(), KST_CANCEL);
}

} // namespace
} // namespace kst::workspace
