// The workspace with the Hierarchy explorer, driven through its settings panel with real
// events: the layout switched and applied, the view's own error box, a project round trip.
// The plug-in is built with the workspace: a plug-in folder without it fails every case.
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/PluginLister.h>
#include <kestrin/View.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace kst::workspace {
namespace {

using namespace test;

constexpr const char* explorer = "Hierarchy explorer";

bool explorerRegistered() {
  return PluginLister::instance()->pluginExists(explorer);
}

// Picks `text` in the combo box as a user does: open the list, click the entry.
void choose(QComboBox* box, const QString& text) {
  // findText() gives -1 for an entry that is not there. The ASSERT then leaves only this helper:
  // the calling test runs on, with the failure recorded.
  const int index = box->findText(text);
  ASSERT_GE(index, 0) << text.toStdString();
  box->showPopup();
  QAbstractItemView* list = box->view();
  // The entry's rectangle is of use for a click only once the popup is laid out on screen.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(list->window()));
  // A row of the combo box becomes an index of its model only together with the column it displays
  // and its root index.
  const QModelIndex item = list->model()->index(index, box->modelColumn(), box->rootModelIndex());
  // An entry of a long list may lie outside the viewport, where the click would miss it.
  list->scrollTo(item);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(item).center());
  QApplication::processEvents();
  ASSERT_EQ(box->currentText(), text);
}

// Looks the box up by object name anywhere below the dock, and gives null when the dock holds
// none, so the view that owns the panel has to be open first.
QComboBox* panelCombo(Workspace& w, const char* name) {
  return w.settingsDock()->findChild<QComboBox*>(name);
}

// Every string value of a state, nested DataSets included.
QStringList strings(const DataSet& state) {
  QStringList found;
  // A stack of sets still to read, in place of recursion. The set pushed last is read first, so
  // the order of the result follows the walk and suits only a test for membership.
  std::vector<DataSet> pending{state};
  while (!pending.empty()) {
    // Moved out before the loop, as push_back() below may reallocate the vector and leave a
    // reference into it dangling.
    const DataSet set = std::move(pending.back());
    pending.pop_back();
    for (const auto& [key, value] : set.getValues()) {
      if (auto* text = std::get_if<std::string>(&value)) found << QString::fromStdString(*text);
      if (auto* box = std::get_if<DataSetBox>(&value)) pending.push_back(box->get());
    }
  }
  return found;
}

// The call to currentViewWidget() is made for its event processing, so that pending repaints are
// done before the grab. A view that is no GlMainView gives a null image.
QImage picture(ShownWorkspace& shown) {
  shown.currentViewWidget();
  auto* gl = dynamic_cast<GlMainView*>(shown.window->currentView()->view());
  return gl ? gl->getGlMainWidget()->grabFramebuffer() : QImage();
}

TEST(HierarchyExplorer, SwitchingTheLayoutInThePanelAndApplyingShowsTheNewLayout) {
  ASSERT_TRUE(explorerRegistered()) << "the plug-in folder of the build has no " << explorer;
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv"));
  ASSERT_EQ(w.currentView()->pluginName(), explorer);
  QComboBox* layout = panelCombo(w, "layoutComboBox");
  ASSERT_NE(layout, nullptr) << "the panel is in the settings dock";
  const QImage before = picture(shown);
  keepScreenshot(&w, "explorer-first-layout");

  choose(layout, "Bubble Tree");
  QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
  const QImage after = picture(shown);
  keepScreenshot(&w, "explorer-bubble-tree");
  EXPECT_NE(before, after) << "the picture changed with the layout";
  EXPECT_TRUE(strings(w.currentView()->state()).contains("Bubble Tree"));

  // The view does not delete its panel; closing the view in the workspace does.
  auto panels = [] {
    int n = 0;
    for (QWidget* widget : QApplication::allWidgets())
      n += widget->objectName() == "HierarchicalConfigWidget";
    return n;
  };
  EXPECT_EQ(panels(), 1);
  w.closeView(w.tabWidget()->currentIndex());
  EXPECT_EQ(panels(), 0);
}

TEST(HierarchyExplorer, GraphRelationOnACycleShowsTheViewsBoxAndTheWorkspaceGoesOn) {
  ASSERT_TRUE(explorerRegistered()) << "the plug-in folder of the build has no " << explorer;
  QFile cycle(testDir() + "/cycle.dot");
  ASSERT_TRUE(cycle.open(QIODevice::WriteOnly));
  cycle.write("digraph { a -> b; b -> c; c -> a; }\n");
  cycle.close();
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(cycle.fileName()));
  QComboBox* hierarchy = panelCombo(w, "hierarchyType");
  ASSERT_NE(hierarchy, nullptr);
  choose(hierarchy, hierarchy->itemText(2));
  {
    ModalBoxCloser closer;
    QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
    ASSERT_EQ(closer.texts.size(), 1);
    EXPECT_TRUE(closer.texts[0].startsWith("Tree Map View error")) << closer.texts[0].toStdString();
  }
  EXPECT_EQ(w.viewCount(), 1);
  EXPECT_TRUE(w.openFile(writeTreeCsv("tree.csv", 4)));
  EXPECT_EQ(w.viewCount(), 2);
}

TEST(HierarchyExplorer, ProjectBringsBackTheSameState) {
  ASSERT_TRUE(explorerRegistered()) << "the plug-in folder of the build has no " << explorer;
  const QString project = testDir() + "/explorer.kstp";
  DataSet saved;
  {
    ShownWorkspace shown;
    Workspace& w = *shown.window;
    ASSERT_TRUE(w.openFile(QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv"));
    choose(panelCombo(w, "layoutComboBox"), "SunBurst");
    QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
    saved = w.currentView()->state();
    ASSERT_TRUE(w.saveProject(project));
    w.closeAllViews();
  }
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  ASSERT_EQ(w.viewCount(), 1);
  EXPECT_EQ(w.currentView()->pluginName(), explorer);
  EXPECT_TRUE(w.currentView()->state() == saved);
  EXPECT_EQ(panelCombo(w, "layoutComboBox")->currentText(), "SunBurst");
}

// A state that `kestrin render --save-state` wrote is a view state of a project as it is.
TEST(HierarchyExplorer, ARenderedStateOpensInTheWorkspace) {
  ASSERT_TRUE(explorerRegistered()) << "the plug-in folder of the build has no " << explorer;
  const QString tree = writeTreeCsv("tree.csv", 5), stateFile = testDir() + "/state.json";
  QProcess render;
#if defined(__SANITIZE_ADDRESS__)
  // The GL driver's one-time allocations in `kestrin render` match tests/lsan.supp only with
  // full stacks (the driver has no frame pointers and is unloaded before the leak check);
  // full stacks deadlock llvmpipe's shader compiler, so that child draws with softpipe.
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString asan = env.value("ASAN_OPTIONS");
  env.insert("ASAN_OPTIONS", asan + (asan.isEmpty() ? "" : ":") + "fast_unwind_on_malloc=0");
  env.insert("GALLIUM_DRIVER", "softpipe");
  render.setProcessEnvironment(env);
#endif
  render.start(KESTRIN_PROGRAM,
               {"render", tree, "--layout", "Tree Radial", "--hierarchy", "relation", "-o",
                testDir() + "/tree.png", "--save-state", stateFile});
  ASSERT_TRUE(render.waitForFinished(60000));
  ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
  QFile state(stateFile);
  ASSERT_TRUE(state.open(QIODevice::ReadOnly));

  // The project of the same graph, its one view given the rendered state.
  std::unique_ptr<Graph> graph = std::move(importGraph(tree.toStdString()).graph);
  ASSERT_NE(graph, nullptr);
  const QString projectPath = writeGraph(*graph, "rendered.kstp");
  QFile project(projectPath);
  ASSERT_TRUE(project.open(QIODevice::ReadOnly));
  auto doc = nlohmann::ordered_json::parse(project.readAll().toStdString());
  project.close();
  doc["viewStates"] = nlohmann::ordered_json::array(
      {{{"plugin", explorer},
        {"state", nlohmann::ordered_json::parse(state.readAll().toStdString())}}});
  ASSERT_TRUE(project.open(QIODevice::WriteOnly | QIODevice::Truncate));
  project.write(QByteArray::fromStdString(doc.dump()));
  project.close();

  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(projectPath));
  ASSERT_EQ(w.viewCount(), 1);
  EXPECT_EQ(panelCombo(w, "layoutComboBox")->currentText(), "Tree Radial");
  EXPECT_EQ(panelCombo(w, "hierarchyType")->currentIndex(), 2);
}

} // namespace
} // namespace kst::workspace
