// The explorer's first picture of a graph, and the user's choices that win over it: a tree
// opens as its own tree sized by its size column, a package list grouped by section, and
// what the user applied for a file comes back with it; a saved measure comes back with its
// project.
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/PluginLister.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

// Opens files in a shown workspace and reads the outcome from the combo boxes on the current
// view's settings page and from the view's state. Each test skips itself when the explorer plug-in
// is not registered. The two tests about remembered choices use two windows in turn: an inner
// scope applies a choice, closes its views and destroys the first window, then a second window
// opens the same file or the saved project.
bool explorerRegistered() {
  return PluginLister::instance()->pluginExists("Hierarchy explorer");
}

// The current view's panel's combo box: every open view's panel has one.
QComboBox* combo(Workspace& w, const char* name) {
  return w.currentView()->settingsPage()->findChild<QComboBox*>(name);
}

// Creates missing parent folders, so `name` may hold subfolders, and replaces a file already
// there. The QFile closes on return, so the caller gets the path of a fully written file. EXPECT
// is used because ASSERT cannot return from a function with a result.
QString writeFile(const QString& name, const QByteArray& text) {
  const QString path = testDir() + "/" + name;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(text);
  return path;
}

// A folder of a few files of different sizes in two subfolders.
QString writeFolder() {
  // Odd numbers give odd/ files of 1000, 3000 and 5000 bytes; even ones give even/ files of 2000,
  // 4000 and 6000.
  for (int i = 1; i <= 6; ++i)
    writeFile(QString("folder/%1/file%2.txt").arg(i % 2 ? "odd" : "even").arg(i),
              QByteArray(i * 1000, 'x'));
  return testDir() + "/folder";
}

TEST(FirstPicture, TreesOpenAsTheirOwnTreeAndPackagesBySection) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  const QByteArray packages = "Package: a\nSection: libs\nInstalled-Size: 10\n\n"
                              "Package: b\nSection: libs\nInstalled-Size: 30\n\n"
                              "Package: c\nSection: utils\nInstalled-Size: 20\n";
  struct Case {
    const char* name;
    QString path;
    // An index in the "hierarchyType" combo box; 2 is the entry that `--hierarchy relation` leads
    // to in hierarchy_explorer_test.cpp.
    int hierarchyType;
    const char* measure;
  } cases[] = {
      {"directory", writeFolder(), 2, "size"},
      {"csv-tree", QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv", 2, "value"},
      {"json-tree", QString(KESTRIN_EXAMPLES_DIR) + "/tree.json", 2, "size"},
      {"csv-other-number",
       writeFile("weights.csv", "id,parent,label,weight\nr,,root,\n"
                                "x,r,leaf x,2\ny,r,leaf y,5\n"),
       2, "weight"},
      {"packages", writeFile("Packages", packages), 0, "Installed-Size"},
      {"cycle", writeFile("cycle.dot", "digraph { a -> b -> c -> a }\n"), 0, "none"},
  };
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  // No view is closed in this loop, so the tabs stay in table order and the fifth case,
  // "packages", is tab 4 below. Adding or moving a case before it changes that index.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(w.openFile(c.path));
    shown.currentViewWidget();
    keepScreenshot(&w, QString("first-picture-") + c.name);
    EXPECT_EQ(combo(w, "hierarchyType")->currentIndex(), c.hierarchyType);
    EXPECT_EQ(combo(w, "layoutComboBox")->currentText(), "Squarified Tree Map");
    EXPECT_EQ(combo(w, "measure")->currentText(), c.measure);
    EXPECT_FALSE(w.hasUnsavedChanges(*w.currentView()->document())) << "nothing changed yet";
  }
  // The package list is grouped by its section.
  w.tabWidget()->setCurrentIndex(4);
  // The grouping lies three DataSets deep inside "data"; asserting each step shows which level is
  // missing.
  DataSet data, configuration, config, selected;
  ASSERT_TRUE(w.currentView()->state().get("data", data));
  ASSERT_TRUE(data.get("configuration", configuration));
  ASSERT_TRUE(configuration.get("HierarchicalConfig", config));
  ASSERT_TRUE(config.get("selectedProperties", selected));
  std::string first;
  EXPECT_TRUE(selected.get("prop0", first));
  EXPECT_EQ(first, "Section");
  EXPECT_EQ(selected.size(), 1u);
}

TEST(FirstPicture, TheChoicesAppliedForAFileComeBackWithIt) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  // Written once, outside the inner scope, so both windows open the same path.
  const QString tree = writeTreeCsv("tree.csv", 6);
  {
    ShownWorkspace shown;
    Workspace& w = *shown.window;
    ASSERT_TRUE(w.openFile(tree));
    // The first test expects "Squarified Tree Map" for an untouched tree, so finding "SunBurst"
    // later cannot be the default.
    pickInCombo(combo(w, "layoutComboBox"), "SunBurst");
    QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
    w.closeAllViews();
  }
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(tree));
  EXPECT_EQ(combo(w, "layoutComboBox")->currentText(), "SunBurst");
  EXPECT_EQ(combo(w, "hierarchyType")->currentIndex(), 2);
  EXPECT_EQ(combo(w, "measure")->currentText(), "value");
  // Written with the same count of 6, so the file's name is what sets it apart from the first.
  ASSERT_TRUE(w.openFile(writeTreeCsv("other.csv", 6)));
  EXPECT_EQ(combo(w, "layoutComboBox")->currentText(), "Squarified Tree Map")
      << "another file has choices of its own";
}

TEST(FirstPicture, AReopenedProjectShowsItsMeasure) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  const QString table = writeFile("two.csv", "id,parent,value,weight\nr,,,\na,r,1,8\nb,r,9,2\n");
  const QString project = testDir() + "/two.kstp";
  {
    ShownWorkspace shown;
    Workspace& w = *shown.window;
    ASSERT_TRUE(w.openFile(table));
    // Chosen with the keyboard: the arrow keys step through the list.
    QComboBox* measure = combo(w, "measure");
    measure->setFocus();
    // At most count() key presses, so a list without "weight" ends the loop and fails the
    // assertion below instead of running for ever.
    for (int i = 0; i < measure->count() && measure->currentText() != "weight"; ++i)
      QTest::keyClick(measure, Qt::Key_Down);
    ASSERT_EQ(measure->currentText(), "weight");
    QTest::mouseClick(w.settingsDock()->applyButton(), Qt::LeftButton);
    ASSERT_TRUE(w.saveProject(project));
    w.closeAllViews();
  }
  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  shown.currentViewWidget();
  keepScreenshot(&w, "reopened-project-measure");
  EXPECT_EQ(combo(w, "measure")->currentText(), "weight");
  // Restoring the saved measure must not itself count as a change by the user.
  EXPECT_FALSE(w.hasUnsavedChanges(*w.currentView()->document()));
}

} // namespace
} // namespace kst::workspace
