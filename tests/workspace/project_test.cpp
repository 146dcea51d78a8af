// Projects: the graph and every open view on it, saved and opened again through the
// views' factories, setGraph and setState, with the same states.
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/DataSetJson.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/NodeLinkDiagramComponent.h>

#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

// Saves projects from a workspace, or writes them directly, then opens them and compares the views
// with what was stored. States are compared as whole DataSets, in the order of the views. The
// "Lifecycle probe view" used here is registered by lifecycle_test.cpp, so both files must be
// linked into the same test program. Where a message box is expected or possible, a ModalBoxCloser
// is created before the file is opened, since a modal box would otherwise hold up the test, and
// its texts are checked afterwards.
TEST(Project, SavedViewsReopenWithTheirStates) {
  const QString project = testDir() + "/session.kstp";
  // Lives outside the inner scope, so the names and states outlast the first window and can be
  // compared with the second.
  std::vector<std::pair<std::string, DataSet>> saved;
  unsigned nodes = 0;
  {
    ShownWorkspace shown;
    Workspace& w = *shown.window;
    ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 7)));
    nodes = w.currentView()->graph()->numberOfNodes();
    ViewTab* diagram = w.addView("Node Link Diagram view");
    ASSERT_NE(diagram, nullptr);
    auto* nodeLink = dynamic_cast<NodeLinkDiagramComponent*>(diagram->view());
    // Set on the view itself, not through its panel, so the saved state has to be read from the
    // live view.
    nodeLink->renderingParameters()->setDisplayEdges(false);
    nodeLink->renderingParameters()->setLabelsDensity(17);
    nodeLink->getScene()->setBackgroundColor(Color(12, 34, 56));
    ASSERT_NE(w.addView("Lifecycle probe view"), nullptr);
    // The probe counts its applySettings() calls in "applied". Once this reaches it, its state
    // holds 1, which a newly made probe with 0 would not match.
    w.applySettings();
    for (int i = 0; i < w.viewCount(); ++i)
      saved.emplace_back(w.view(i)->pluginName(), w.view(i)->state());
    ASSERT_TRUE(w.saveProject(project));
    w.closeAllViews();
    EXPECT_EQ(w.viewCount(), 0);
  }
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  // Asserted before the loop, which uses the view's index to read `saved`.
  ASSERT_EQ(size_t(w.viewCount()), saved.size());
  for (int i = 0; i < w.viewCount(); ++i) {
    EXPECT_EQ(w.view(i)->pluginName(), saved[size_t(i)].first);
    EXPECT_TRUE(w.view(i)->state() == saved[size_t(i)].second) << saved[size_t(i)].first;
    EXPECT_EQ(w.view(i)->graph()->numberOfNodes(), nodes);
  }
  EXPECT_EQ(w.currentView()->document()->projectPath, project)
      << "Save project writes where the project came from";
}

TEST(Project, ViewOfAPlugInThatIsNotThereIsToldAndTheOthersOpen) {
  std::unique_ptr<Graph> graph(newGraph());
  graph->addNode();
  DataSet state;
  // A new probe starts at 0, so 3 can only come from the project.
  state.set("applied", 3);
  std::string error;
  const QString path = testDir() + "/partly.kstp";
  // Writes the project without a workspace, which allows an entry for a view that no plug-in
  // provides.
  ASSERT_TRUE(exportGraph(*graph, path.toStdString(), error,
                          {{"Gone view", DataSet()}, {"Lifecycle probe view", state}}))
      << error;
  ShownWorkspace shown;
  ModalBoxCloser closer;
  ASSERT_TRUE(shown.window->openFile(path));
  ASSERT_EQ(closer.texts.size(), 1);
  EXPECT_TRUE(closer.texts[0].contains("Gone view")) << closer.texts[0].toStdString();
  // The view that cannot be made leaves no empty tab: the probe, second in the file, becomes view
  // 0.
  ASSERT_EQ(shown.window->viewCount(), 1);
  EXPECT_TRUE(shown.window->view(0)->state() == state);
}

TEST(Project, ViewStatesAreSavedInTheReadableStateEncoding) {
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 3)));
  ASSERT_NE(w.addView("Lifecycle probe view"), nullptr);
  const QString path = testDir() + "/readable.kstp";
  ASSERT_TRUE(w.saveProject(path));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const auto doc = nlohmann::ordered_json::parse(file.readAll().toStdString());
  ASSERT_TRUE(doc.contains("viewStates"));
  // "views" is the key of the earlier encoding; a newly saved project must not carry it as well.
  EXPECT_FALSE(doc.contains("views"));
  ASSERT_EQ(doc["viewStates"].size(), size_t(w.viewCount()));
  for (int i = 0; i < w.viewCount(); ++i) {
    EXPECT_EQ(doc["viewStates"][size_t(i)]["plugin"], w.view(i)->pluginName());
    // Encodes the live view's state again for comparison, so saving must leave that state
    // unchanged.
    EXPECT_EQ(doc["viewStates"][size_t(i)]["state"], dataSetToJson(w.view(i)->state()));
  }
}

TEST(Project, AProjectOfAnEarlierBuildOpensWithItsViews) {
  // Written before view states moved to the readable encoding: a Hierarchy explorer and a
  // node-link diagram in "views". The explorer's plug-in is built with the workspace.
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  // Here it shows that no message appeared: the older project must open without one.
  ModalBoxCloser closer;
  ASSERT_TRUE(w.openFile(QString(KESTRIN_WORKSPACE_DATA) + "/earlier-build.kstp"));
  EXPECT_TRUE(closer.texts.empty()) << closer.texts.join("\n").toStdString();
  ASSERT_EQ(w.viewCount(), 2);
  EXPECT_EQ(w.view(0)->pluginName(), "Hierarchy explorer");
  EXPECT_EQ(w.view(1)->pluginName(), "Node Link Diagram view");
  EXPECT_EQ(w.view(0)->graph()->numberOfNodes(), 7u);
  auto* layout = w.settingsDock()->findChild<QComboBox*>("layoutComboBox");
  ASSERT_NE(layout, nullptr);
  // An explorer opened afresh on a tree shows "Squarified Tree Map", so this layout must come from
  // the stored state.
  EXPECT_EQ(layout->currentText(), "Bubble Tree");
}

TEST(Project, AMalformedViewStateIsToldWithItsPlace) {
  QFile file(testDir() + "/malformed.kstp");
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Valid apart from one value: labelsDensity is declared a double but holds an array.
  file.write(R"({"kestrinProject": 1, "nodes": 1, "edges": [],
    "graphs": [{"parent": -1, "attributes": [], "properties": []}],
    "viewStates": [{"plugin": "Node Link Diagram view",
                    "state": {"parameters": {"labelsDensity": {"type": "double", "value": []}}}}]})");
  file.close();
  ShownWorkspace shown;
  ModalBoxCloser closer;
  // Unlike a view whose plug-in is missing, which is reported while the rest opens, a malformed
  // state makes the whole file fail.
  EXPECT_FALSE(shown.window->openFile(file.fileName()));
  ASSERT_EQ(closer.texts.size(), 1);
  // The place is given in two parts: the entry in the project file, then the path of keys inside
  // that state.
  EXPECT_TRUE(closer.texts[0].contains("viewStates[0].state: parameters.labelsDensity"))
      << closer.texts[0].toStdString();
  EXPECT_EQ(shown.window->viewCount(), 0);
}

} // namespace
} // namespace kst::workspace
