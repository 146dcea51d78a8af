// The workspace drives a view as the framework drives every view: factory, interactors,
// setGraph (graphChanged, hence setState with an empty state), configuration widgets in the
// settings dock, "Apply", state() when saved, setState when restored, destruction; closing
// the view deletes the configuration widgets it showed. A probe view records the calls.
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/Graph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/ViewWidget.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kst {
namespace {

std::vector<std::string> calls;
QPointer<QWidget> lastPanel;
int probesAlive = 0;

class LifecycleProbeView : public ViewWidget {
public:
  explicit LifecycleProbeView(const PluginContext* context) : ViewWidget(context) { ++probesAlive; }
  ~LifecycleProbeView() override {
    --probesAlive;
    calls.push_back(lastPanel ? "destroyed with its panel alive" : "destroyed");
  }
  KST_PLUGIN_INFORMATION("Lifecycle probe view", "tests", "20/12/2026", "records calls", "1.0",
                         "View")
  QList<QWidget*> configurationWidgets() const override {
    if (!panel_) return {};
    return {panel_};
  }
  DataSet state() const override {
    calls.push_back("state");
    DataSet s;
    s.set("applied", applied_);
    return s;
  }
  void setState(const DataSet& state) override {
    calls.push_back(state.empty() ? "setState(empty)" : "setState");
    state.get("applied", applied_);
    if (!panel_) {
      // Like a real view's panel: made on the first setState, handed to the host, never
      // deleted by the view.
      panel_ = new QLabel("probe settings");
      lastPanel = panel_;
    }
  }
  void graphChanged(Graph*) override {
    calls.push_back("graphChanged");
    setState(DataSet());
  }
  void applySettings() override {
    calls.push_back("applySettings");
    ++applied_;
  }

protected:
  void setupWidget() override { setCentralWidget(new QLabel("probe picture")); }

private:
  QWidget* panel_ = nullptr;
  int applied_ = 0;
};

KST_PLUGIN(LifecycleProbeView)

using workspace::ViewTab;
using namespace workspace::test;

TEST(ViewLifecycle, OpenApplySaveRestoreAndCloseInTheFrameworkOrder) {
  ShownWorkspace shown;
  workspace::Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 4)));
  calls.clear();
  ViewTab* probe = w.addView("Lifecycle probe view");
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(calls, (std::vector<std::string>{"graphChanged", "setState(empty)"}));
  EXPECT_EQ(probe->graph(), w.view(0)->graph()) << "a new view shows the current graph";

  // The panel is shown in the settings dock; the dock's Apply button reaches the view.
  ASSERT_TRUE(lastPanel);
  QApplication::processEvents();
  EXPECT_TRUE(lastPanel->isVisible());
  EXPECT_TRUE(w.settingsDock()->isAncestorOf(lastPanel));
  QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
  EXPECT_EQ(calls.back(), "applySettings");

  calls.clear();
  const DataSet saved = probe->state();
  int applied = 0;
  ASSERT_TRUE(saved.get("applied", applied));
  EXPECT_EQ(applied, 1);

  // Restoring the saved project makes a new probe, gives it the graph, then the saved state.
  const QString project = testDir() + "/probe.kstp";
  ASSERT_TRUE(w.saveProject(project));
  const QPointer<QWidget> firstPanel = lastPanel;
  {
    calls.clear();
    ShownWorkspace reopened;
    ASSERT_TRUE(reopened.window->openFile(project));
    // The workspace may read states on the way (to tell unsaved changes later).
    std::erase(calls, "state");
    EXPECT_EQ(calls, (std::vector<std::string>{"graphChanged", "setState(empty)", "setState"}));
    ASSERT_EQ(reopened.window->viewCount(), w.viewCount());
    ViewTab* restored = reopened.window->view(1);
    ASSERT_EQ(restored->pluginName(), "Lifecycle probe view");
    EXPECT_EQ(probesAlive, 2);
    calls.clear();
    EXPECT_TRUE(restored->state() == saved);
  }
  EXPECT_EQ(probesAlive, 1) << "closing the restored workspace destroys its probe";
  EXPECT_FALSE(lastPanel) << "and the panel it showed";
  lastPanel = firstPanel;

  // Closing the tab destroys the view first, then deletes the panel it handed out.
  calls.clear();
  w.closeView(w.tabWidget()->currentIndex());
  EXPECT_EQ(calls, (std::vector<std::string>{"destroyed with its panel alive"}));
  EXPECT_FALSE(lastPanel) << "the workspace deletes the configuration widgets it showed";
  EXPECT_EQ(probesAlive, 0);
  EXPECT_EQ(w.viewCount(), 1);
}

TEST(ViewLifecycle, UnknownViewIsToldAndNothingOpens) {
  ShownWorkspace shown;
  ASSERT_TRUE(shown.window->openFile(writeTreeCsv("tree.csv", 3)));
  ModalBoxCloser closer;
  EXPECT_EQ(shown.window->addView("No such view"), nullptr);
  ASSERT_EQ(closer.texts.size(), 1);
  EXPECT_TRUE(closer.texts[0].contains("No such view")) << closer.texts[0].toStdString();
  EXPECT_EQ(shown.window->viewCount(), 1);
}

TEST(ViewLifecycle, EveryRegisteredViewOpensAndClosesOnAGraph) {
  ShownWorkspace shown;
  workspace::Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(writeTreeCsv("tree.csv", 5)));
  int views = 0;
  for (const PluginInformation* info : PluginLister::instance()->plugins()) {
    if (info->category() != "Panel") continue;
    ++views;
    ViewTab* tab = w.addView(info->name());
    ASSERT_NE(tab, nullptr) << info->name();
    EXPECT_EQ(tab->pluginName(), info->name());
    QApplication::processEvents();
    w.closeView(w.tabWidget()->currentIndex());
  }
  EXPECT_GE(views, 2);
  EXPECT_EQ(w.viewCount(), 1);
  EXPECT_EQ(probesAlive, 0);
}

} // namespace
} // namespace kst
