// A graph deleted under the view that shows it: the view empties, the workspace forgets the
// graph everywhere it listed it, and goes on working: apply, layout, export, save, views.
#include "GraphTreeDock.h"
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/View.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

std::string listedGraphs(const GraphTreeDock& dock) {
  QStringList names;
  for (QTreeWidgetItemIterator it(dock.tree()); *it; ++it)
    names << (*it)->text(0);
  return names.join(" ").toStdString();
}

void click(GraphTreeDock& dock, QTreeWidgetItem* item) {
  dock.tree()->scrollToItem(item);
  QTest::mouseClick(dock.tree()->viewport(), Qt::LeftButton, {},
                    dock.tree()->visualItemRect(item).center());
}

void choose(GraphTreeDock& dock, const Graph* graph) {
  QTreeWidgetItem* item = dock.itemOf(graph);
  ASSERT_NE(item, nullptr);
  click(dock, item);
}

TEST(DeletedGraph, TheViewEmptiesAndTheWorkspaceGoesOn) {
  std::unique_ptr<Graph> graph(newGraph());
  for (int i = 0; i < 6; ++i)
    graph->addNode();
  graph->addEdge(graph->nodes()[0], graph->nodes()[1]);
  Graph* part = graph->addSubGraph("part");
  part->addNode(graph->nodes()[0]);
  part->addNode(graph->nodes()[1]);
  part->addSubGraph("inner")->addNode(graph->nodes()[1]);
  graph->addSubGraph("other")->addNode(graph->nodes()[2]);

  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ModalBoxCloser closer;
  ASSERT_TRUE(w.openFile(writeGraph(*graph, "nested.kstp")));
  ViewTab* tab = w.currentView();
  ASSERT_EQ(tab->pluginName(), "Hierarchy explorer");
  auto* view = dynamic_cast<GlMainView*>(tab->view());
  ASSERT_NE(view, nullptr);
  Graph* root = tab->document()->graph.get();
  Graph* shownPart = root->getSubGraph("part");
  ASSERT_NO_FATAL_FAILURE(choose(*w.graphDock(), shownPart));
  ASSERT_EQ(view->graph(), shownPart);
  ASSERT_NE(view->getScene()->getGraph(), nullptr);

  // A graph that no view shows: its entry, still listed, leads nowhere but to a new list.
  Graph* other = root->getSubGraph("other");
  QTreeWidgetItem* otherItem = w.graphDock()->itemOf(other);
  ASSERT_NE(otherItem, nullptr);
  root->delSubGraph(other);
  click(*w.graphDock(), otherItem);
  QTest::qWait(0);
  EXPECT_EQ(view->graph(), shownPart);
  EXPECT_EQ(listedGraphs(*w.graphDock()), "graph part inner");
  EXPECT_EQ(w.graphDock()->tree()->currentItem(), w.graphDock()->itemOf(shownPart));

  root->delAllSubGraphs(shownPart);
  EXPECT_EQ(tab->graph(), nullptr);
  EXPECT_EQ(view->graph(), nullptr);
  EXPECT_EQ(view->getScene()->getGraph(), nullptr) << "the view shows nothing";
  EXPECT_EQ(listedGraphs(*w.graphDock()), "graph") << "nothing that is gone";
  EXPECT_EQ(w.counts()->text(), "");
  QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
  keepScreenshot(&w, "deleted-graph");
  EXPECT_FALSE(w.applyLayout("Bubble Tree"));
  ASSERT_EQ(closer.texts.size(), 1);
  EXPECT_TRUE(closer.texts[0].contains("shows no graph")) << closer.texts[0].toStdString();
  closer.texts.clear();
  EXPECT_TRUE(w.exportImage(testDir() + "/empty.png")) << "an empty picture";
  EXPECT_TRUE(w.saveProject(testDir() + "/left.kstp"));

  // The graph that is left can be shown again, in this view and in a new one.
  ASSERT_NO_FATAL_FAILURE(choose(*w.graphDock(), root));
  EXPECT_EQ(view->graph(), root);
  ASSERT_NE(view->getScene()->getGraph(), nullptr);
  EXPECT_EQ(view->getScene()->getGraph()->numberOfNodes(), 6u);
  ViewTab* added = w.addView(Workspace::defaultViewName());
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->graph(), root);
  EXPECT_EQ(w.viewCount(), 2);
  EXPECT_EQ(w.counts()->text(), "6 nodes, 1 edge");
  EXPECT_TRUE(closer.texts.isEmpty()) << closer.texts.join("\n").toStdString();
}

} // namespace
} // namespace kst::workspace
