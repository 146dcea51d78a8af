// Projects that once took the workspace down, on generated fixtures: subgraphs nested a
// hundred thousand deep (the graphs dock listed and destroyed its items recursively), many
// views (each made its OpenGL context at once), views of missing plug-ins (one box each).
#include "GraphHierarchyModel.h"
#include "GraphTreeDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/GlMainWidget.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>

#include <QAction>
#include <QMenu>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

// The tests that count opened views need this plug-in to be registered; otherwise these views
// would be among the missing ones.
constexpr const char* nodeLink = "Node Link Diagram view";

std::unique_ptr<Graph> smallGraph() {
  std::unique_ptr<Graph> graph(newGraph());
  for (int i = 0; i < 4; ++i)
    graph->addNode();
  graph->addEdge(graph->nodes()[0], graph->nodes()[1]);
  return graph;
}

// Saves the graph together with one pair of plug-in name and state per view, in the given order.
// The check is an EXPECT because a fatal assertion can return only from a void function; after a
// failed export the path is still returned, and the test goes on with it.
QString writeProject(const Graph& graph, const QString& name,
                     const std::vector<std::pair<std::string, DataSet>>& views) {
  const QString path = testDir() + "/" + name;
  std::string error;
  EXPECT_TRUE(exportGraph(graph, path.toStdString(), error, views)) << error;
  return path;
}

// findChildren searches recursively, so widgets in hidden tabs are counted too.
int glWidgets(Workspace& w) {
  return int(w.findChildren<GlMainWidget*>().size());
}

TEST(Robustness, SubgraphsNestedAHundredThousandDeepAreListedAndClosed) {
  std::unique_ptr<Graph> graph(newGraph());
  const node n = graph->addNode();
  Graph* deepest = graph.get();
  // Each pass nests a subgraph in the one made before it, so the result is a single chain from
  // level0 under the root down to level99999. All of them share the one node n.
  for (int depth = 0; depth < 100000; ++depth) {
    deepest = deepest->addSubGraph("level" + std::to_string(depth));
    deepest->addNode(n);
  }
  const QString project = writeGraph(*graph, "nested.kstp.gz");
  graph.reset();

  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  GraphTreeDock& dock = *w.graphDock();
  // Checked before indexOf below, which has to list the whole chain to reach its end.
  EXPECT_LT(dock.model()->listedRows(), 10) << "only what is shown is listed";
  Graph* root = w.currentView()->document()->graph.get();
  Graph* bottom = root->getDescendantGraph("level99999");
  ASSERT_NE(bottom, nullptr);
  const QModelIndex index = dock.indexOf(bottom);
  ASSERT_TRUE(index.isValid());
  EXPECT_EQ(index.data().toString(), "level99999");
  // The root plus levels 0 to 99999: finding the deepest graph listed every ancestor on the way,
  // and each of them has a single child.
  EXPECT_EQ(dock.model()->listedRows(), 100001);
  dock.tree()->setCurrentIndex(index);
  EXPECT_EQ(w.currentView()->graph(), bottom) << "choosing the row shows that graph";
  keepScreenshot(&w, "nested-subgraphs");
  w.closeAllViews();
  EXPECT_EQ(dock.model()->listedRows(), 0);
}

TEST(Robustness, ViewsBuildTheirGlWidgetWhenFirstShown) {
  std::unique_ptr<Graph> graph = smallGraph();
  const QString project = writeProject(
      *graph, "four.kstp", std::vector<std::pair<std::string, DataSet>>(4, {nodeLink, {}}));
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  shown.currentViewWidget();
  ASSERT_EQ(w.viewCount(), 4);
  EXPECT_EQ(w.tabWidget()->currentIndex(), 0) << "the first view is shown";
  // Four tabs exist but one GL widget: the other three tabs have not been shown yet.
  EXPECT_EQ(glWidgets(w), 1);
  // Clicks the third tab and skips the second. The count must go from 1 to 2 and not to 3, since
  // the tab at index 1 still has no widget.
  QTest::mouseClick(w.tabWidget()->tabBar(), Qt::LeftButton, {},
                    w.tabWidget()->tabBar()->tabRect(2).center());
  shown.currentViewWidget();
  EXPECT_EQ(w.tabWidget()->currentIndex(), 2);
  EXPECT_EQ(glWidgets(w), 2);
  keepScreenshot(&w, "lazy-gl-widgets");
}

TEST(Robustness, AProjectOfManyViewsOpensItsFirstAndKeepsTheOthers) {
  std::unique_ptr<Graph> graph = smallGraph();
  const size_t count = 300;
  const QString project = writeProject(
      *graph, "many.kstp", std::vector<std::pair<std::string, DataSet>>(count, {nodeLink, {}}));
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  // The project of four views above opens all its tabs; this one opens a single tab and reports
  // the total in the status bar.
  EXPECT_EQ(w.viewCount(), 1);
  EXPECT_TRUE(w.statusBar()->currentMessage().contains("300 views"))
      << w.statusBar()->currentMessage().toStdString();
  // Emitted by hand in place of popping the menu up, so that whatever fills it on demand has run
  // before its actions are read.
  emit w.unopenedViewsMenu()->aboutToShow();
  const QList<QAction*> listed = w.unopenedViewsMenu()->actions();
  ASSERT_EQ(size_t(listed.size()), count - 1);
  listed[0]->trigger();
  EXPECT_EQ(w.viewCount(), 2) << "a listed view opens on demand";

  const QString again = testDir() + "/again.kstp";
  ASSERT_TRUE(w.saveProject(again));
  // Two views are open by now and 298 are not; the saved project must hold both kinds, 300 in all.
  EXPECT_EQ(importGraph(again.toStdString()).views.size(), count) << "no view is lost";
}

TEST(Robustness, MissingViewPlugInsAreNamedInOneMessageAndKept) {
  std::unique_ptr<Graph> graph = smallGraph();
  // Three of the four views have no plug-in, but they carry two distinct names, since "Gone view"
  // comes twice.
  const QString project =
      writeProject(*graph, "missing.kstp",
                   {{"Gone view", {}}, {nodeLink, {}}, {"Other gone view", {}}, {"Gone view", {}}});
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  {
    ModalBoxCloser closer;
    ASSERT_TRUE(w.openFile(project));
    // One box must cover all three missing views.
    ASSERT_EQ(closer.texts.size(), 1);
    // The search is case sensitive, so "Other gone view" alone would not satisfy this check; both
    // names have to be in the text.
    EXPECT_TRUE(closer.texts[0].contains("Gone view")) << closer.texts[0].toStdString();
    EXPECT_TRUE(closer.texts[0].contains("Other gone view")) << closer.texts[0].toStdString();
  }
  EXPECT_EQ(w.viewCount(), 1);
  const QString again = testDir() + "/again.kstp";
  ASSERT_TRUE(w.saveProject(again));
  // The one opened view and the three missing ones, the repeated name included.
  EXPECT_EQ(importGraph(again.toStdString()).views.size(), 4u);
}

} // namespace
} // namespace kst::workspace
