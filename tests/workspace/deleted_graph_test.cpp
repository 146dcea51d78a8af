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
#include <QTreeView>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

// The names of every listed graph, depth first, listing the hierarchy in full.
std::string listedGraphs(const GraphTreeDock& dock) {
  QAbstractItemModel* model = dock.tree()->model();
  QStringList names;
  std::vector<QModelIndex> pending{model->index(0, 0)};
  while (!pending.empty()) {
    const QModelIndex index = pending.back();
    pending.pop_back();
    if (!index.isValid()) continue;
    names << index.data().toString();
    if (model->canFetchMore(index)) model->fetchMore(index);
    for (int row = model->rowCount(index); row-- > 0;)
      pending.push_back(model->index(row, 0, index));
  }
  return names.join(" ").toStdString();
}

void click(GraphTreeDock& dock, const QModelIndex& index) {
  dock.tree()->scrollTo(index);
  QTest::mouseClick(dock.tree()->viewport(), Qt::LeftButton, {},
                    dock.tree()->visualRect(index).center());
}

void choose(GraphTreeDock& dock, const Graph* graph) {
  const QModelIndex index = dock.indexOf(graph);
  ASSERT_TRUE(index.isValid());
  click(dock, index);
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
  const QPersistentModelIndex otherItem = w.graphDock()->indexOf(other);
  ASSERT_TRUE(otherItem.isValid());
  root->delSubGraph(other);
  click(*w.graphDock(), otherItem);
  QTest::qWait(0);
  EXPECT_EQ(view->graph(), shownPart);
  EXPECT_EQ(listedGraphs(*w.graphDock()), "graph part inner");
  EXPECT_EQ(w.graphDock()->tree()->currentIndex(), w.graphDock()->indexOf(shownPart));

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
