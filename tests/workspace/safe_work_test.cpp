// Work is not lost by accident: unsaved changes are asked about before they go (the box
// answered by the test), Save and Export need something open, a failed layout leaves the
// graph as it was, and a saved view that names an unknown layout keeps a known one.
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

bool explorerRegistered() {
  return PluginLister::instance()->pluginExists("Hierarchy explorer");
}

// The current view's panel's combo box: every open view's panel has one.
QComboBox* combo(Workspace& w, const char* name) {
  return w.currentView()->settingsPage()->findChild<QComboBox*>(name);
}

// Changes the open tree's layout through the panel, as a user does.
void changeLayout(Workspace& w, const char* layout) {
  pickInCombo(combo(w, "layoutComboBox"), layout);
  QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
}

TEST(SafeWork, UnsavedChangesAreAskedAboutBeforeTheyGo) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 5)));
  EXPECT_TRUE(w.requestCloseView(0)) << "nothing changed: closed without a question";
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 5)));
  changeLayout(w, "Bubble Tree");
  ASSERT_TRUE(w.hasUnsavedChanges(*w.currentView()->document()));
  // Without a window manager the combo box's closed list stays the active window.
  QApplication::setActiveWindow(&w);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&w)) << "shortcuts reach the active window";

  // Closing the last view: Cancel keeps it, Discard closes it.
  QString asked;
  answerNextBox("unsavedChangesBox", QMessageBox::Cancel, &asked);
  QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
  EXPECT_TRUE(asked.contains("tree.csv has unsaved changes")) << asked.toStdString();
  EXPECT_EQ(w.viewCount(), 1);

  // Quitting: Cancel keeps the window open.
  asked.clear();
  answerNextBox("unsavedChangesBox", QMessageBox::Cancel, &asked);
  QApplication::setActiveWindow(&w);
  QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(asked.isEmpty()) << "Ctrl+Q asked";
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.viewCount(), 1);

  // Save writes the project it came from once it is one; then nothing is left to ask.
  const QString project = testDir() + "/tree.kstp";
  ASSERT_TRUE(w.saveProject(project));
  EXPECT_FALSE(w.hasUnsavedChanges(*w.currentView()->document()));
  changeLayout(w, "SunBurst");
  answerNextBox("unsavedChangesBox", QMessageBox::Save);
  EXPECT_TRUE(w.requestCloseView(0));
  EXPECT_EQ(w.viewCount(), 0);
  ImportResult saved = importGraph(project.toStdString());
  ASSERT_EQ(saved.views.size(), 1u);
  DataSet data, configuration, config;
  std::string layout;
  saved.views[0].second.get("data", data);
  data.get("configuration", configuration);
  configuration.get("HierarchicalConfig", config);
  config.get("layoutAlgorithm", layout);
  EXPECT_EQ(layout, "SunBurst");

  // A second view closed while another shows the graph asks nothing; the last one does.
  ASSERT_TRUE(w.openFile(project));
  ASSERT_NE(w.addView("Node Link Diagram view"), nullptr);
  EXPECT_TRUE(w.requestCloseView(1));
  answerNextBox("unsavedChangesBox", QMessageBox::Discard, &asked);
  asked.clear();
  EXPECT_TRUE(w.requestCloseView(0));
  EXPECT_FALSE(asked.isEmpty()) << "a view added and closed is a change of the project";
  EXPECT_EQ(w.viewCount(), 0);
}

TEST(SafeWork, SaveAndExportNeedAnOpenGraph) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  EXPECT_FALSE(w.saveAction()->isEnabled());
  EXPECT_FALSE(w.exportAction()->isEnabled());
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 3)));
  EXPECT_TRUE(w.saveAction()->isEnabled());
  EXPECT_TRUE(w.exportAction()->isEnabled());
  w.closeAllViews();
  EXPECT_FALSE(w.saveAction()->isEnabled());
  EXPECT_FALSE(w.exportAction()->isEnabled());
}

TEST(SafeWork, TheLayoutMenuOffersTheSixTreeLayoutsAndAFailureChangesNothing) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  QFile cycle(testDir() + "/cycle.dot");
  ASSERT_TRUE(cycle.open(QIODevice::WriteOnly));
  cycle.write("digraph { a -> b; b -> c; c -> a; }\n");
  cycle.close();
  ASSERT_TRUE(w.openFile(cycle.fileName()));
  emit w.layoutMenu()->aboutToShow();
  QStringList offered;
  for (QAction* action : w.layoutMenu()->actions())
    offered << action->text();
  for (const char* name : {"Squarified Tree Map", "Geo Treemap", "SunBurst", "Bubble Tree",
                           "Improved Walker", "Tree Radial"})
    EXPECT_TRUE(offered.contains(name)) << name;

  Graph* graph = w.currentView()->graph();
  LayoutProperty* layout = graph->getProperty(ViewLayout);
  const std::vector<node> nodes = graph->nodes();
  for (size_t i = 0; i < nodes.size(); ++i)
    layout->setNodeValue(nodes[i], Coord(float(i), 2.f * float(i), 0));
  ModalBoxCloser closer;
  EXPECT_FALSE(w.applyLayout("Improved Walker")) << "a cycle is no tree";
  ASSERT_EQ(closer.texts.size(), 1);
  for (size_t i = 0; i < nodes.size(); ++i)
    EXPECT_EQ(layout->getNodeValue(nodes[i]), Coord(float(i), 2.f * float(i), 0));
  EXPECT_FALSE(w.hasUnsavedChanges(*w.currentView()->document()));
}

TEST(SafeWork, ASavedViewWithAnUnknownLayoutKeepsAKnownOneAndSaysSo) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  std::unique_ptr<Graph> graph =
      std::move(importGraph(writeTreeCsv("t.csv", 4).toStdString()).graph);
  ASSERT_NE(graph, nullptr);
  DataSet config;
  config.set("layoutAlgorithm", std::string("Nope"));
  config.set("hierarchyType", 2);
  DataSet configuration, data, state;
  configuration.set("HierarchicalConfig", config);
  data.set("configuration", configuration);
  state.set("data", data);
  const QString project = testDir() + "/nope.kstp";
  std::string error;
  ASSERT_TRUE(exportGraph(*graph, project.toStdString(), error, {{"Hierarchy explorer", state}}))
      << error;
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  EXPECT_EQ(combo(w, "layoutComboBox")->currentText(), "Squarified Tree Map");
  EXPECT_EQ(combo(w, "hierarchyType")->currentIndex(), 2) << "the rest of the state is kept";
  EXPECT_TRUE(w.statusBar()->currentMessage().contains("\"Nope\""))
      << w.statusBar()->currentMessage().toStdString();
}

} // namespace
} // namespace kst::workspace
