// Exploring a tree in the workspace with real events: the tooltip's text, drilling down and
// back by the breadcrumb, Backspace and the undoable zoom history, search with its count and
// outlines, the details dock's sort and selection, and the arrow keys between nodes.
#include "ColourDock.h"
#include "DetailsDock.h"
#include "ExplorerBar.h"
#include "ExplorerNavigator.h"
#include "ViewTab.h"
#include "WorkspaceFixture.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/HierarchySettings.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <gtest/gtest.h>

namespace kst::workspace {
namespace {

using namespace test;

// The explorer on examples/tree.csv, shown, with its GL widget and navigator.
struct ExploredTree : ShownWorkspace {
  // Both pointers are null until ready() has run and belong to the view that was current then;
  // nothing here owns them.
  GlMainWidget* gl = nullptr;
  ExplorerNavigator* navigator = nullptr;
  // Must be called, and its result checked, before the other helpers are used. The events are
  // processed and a short wait follows before the view is asked for its widget and navigator. A
  // tree of size 1 counts as not ready, because entry() starts its search at 1 and would have
  // nothing to find.
  bool ready() {
    if (!window->openFile(QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv")) return false;
    currentViewWidget();
    QTest::qWait(20);
    auto* view = dynamic_cast<GlMainView*>(window->currentView()->view());
    gl = view ? view->getGlMainWidget() : nullptr;
    navigator = window->currentView()->navigator();
    return gl && navigator && navigator->tree().size() > 1;
  }
  // Finds the first entry with exactly this label. Entry 0, which stands for the whole, is passed
  // over, so a found entry is above 0 and tests can check for that; -1 means that no entry has the
  // label.
  int entry(const QString& label) {
    const ExplorerTree& tree = navigator->tree();
    for (int e = 1; e < tree.size(); ++e)
      if (tree.label(e) == label) return e;
    return -1;
  }
  // The middle of the entry's cell on the widget.
  QPoint pointOf(int entry) {
    // The cell's corners come in scene coordinates and depend on the camera, so the point holds
    // only until the next zoom or drill. Taking the centre gives the same middle even if the
    // conversion swaps which corner is upper or lower.
    Coord min, max;
    EXPECT_TRUE(navigator->cellOf(entry, min, max));
    const GlScene* scene = gl->getScene();
    return QRectF(scene->sceneToScreen(min), scene->sceneToScreen(max)).center().toPoint();
  }
  double zoom() { return gl->getScene()->getCamera().getZoom(); }
};

// Tells whether the explorer plug-in is loaded, so that a build without it skips these tests.
// GTEST_SKIP returns from the function it stands in, which is why the check is made in the test
// bodies and not inside ready().
bool explorerRegistered() {
  return PluginLister::instance()->pluginExists("Hierarchy explorer");
}

TEST(Explore, TheTooltipTellsPathMeasureSharesAndLeaves) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ExploredTree shown;
  ASSERT_TRUE(shown.ready());
  const int leaf = shown.entry("analytics.cluster.Item0");
  ASSERT_GT(leaf, 0);
  const QPoint at = shown.pointOf(leaf);
  // The event is sent straight to the widget, so the test needn't hover and wait for Qt's tooltip
  // delay. It carries the same spot twice, in widget and in screen coordinates.
  QHelpEvent help(QEvent::ToolTip, at, shown.gl->mapToGlobal(at));
  QApplication::sendEvent(shown.gl, &help);
  const QString text = QToolTip::text();
  keepScreenshot(shown.window.get(), "explore-tooltip");
  EXPECT_TRUE(text.contains("analytics.cluster.Item0")) << text.toStdString();
  EXPECT_TRUE(text.contains("flare / analytics / analytics.cluster / analytics.cluster.Item0"))
      << text.toStdString();
  // The number may be written with or without a thousands separator.
  EXPECT_TRUE(text.contains("5320") || text.contains("5,320")) << text.toStdString();
  EXPECT_TRUE(text.contains("of its parent")) << text.toStdString();
  EXPECT_TRUE(text.contains("of the whole")) << text.toStdString();
  const ExplorerTree& tree = shown.navigator->tree();
  EXPECT_EQ(tree.leaves(shown.entry("flare")), 25u) << "tree.csv has 25 leaves";
  // The measure of an inner entry is the sum over its leaves: 5320 + 2156 + 8545 + 984 = 17005.
  // The leaf's share of its parent is then 5320 / 17005 = 0.3128, shown as 31.3 %.
  EXPECT_DOUBLE_EQ(tree.measure(shown.entry("analytics.cluster")), 5320 + 2156 + 8545 + 984);
  EXPECT_TRUE(text.contains("31.3 %")) << "5320 of 17005: " << text.toStdString();
}

TEST(Explore, DrillDownBreadcrumbBackspaceAndUndoOfTheZoom) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ExploredTree shown;
  ASSERT_TRUE(shown.ready());
  Workspace& w = *shown.window;
  // The zoom before any drilling, kept as the yardstick for the drilled view.
  const double whole = shown.zoom();
  const int leaf = shown.entry("analytics.cluster.Item0");
  QTest::mouseDClick(shown.gl, Qt::LeftButton, {}, shown.pointOf(leaf));
  EXPECT_EQ(shown.navigator->drilled(), leaf);
  EXPECT_GT(shown.zoom(), whole * 2) << "the cell fills the view";
  keepScreenshot(&w, "explore-drilled");
  // All › flare › analytics › analytics.cluster › Item0: back to "analytics" by its crumb.
  auto* crumb = w.explorerBar()->breadcrumb()->findChild<QToolButton*>("crumb2");
  ASSERT_NE(crumb, nullptr);
  EXPECT_EQ(crumb->text(), "analytics");
  QTest::mouseClick(crumb, Qt::LeftButton);
  EXPECT_EQ(shown.navigator->drilled(), shown.entry("analytics"));
  keepScreenshot(&w, "explore-breadcrumb-back");
  // Kept so that the undo below can be checked to restore the camera as well as the drilled entry.
  const double analyticsZoom = shown.zoom();

  shown.gl->setFocus();
  // Backspace goes one level up, from "analytics" to its parent "flare". It is a new step in the
  // zoom history, so the first Ctrl+Z takes back this step and not the click on the crumb.
  QTest::keyClick(shown.gl, Qt::Key_Backspace);
  EXPECT_EQ(shown.navigator->drilled(), shown.entry("flare"));
  // Window shortcuts such as Ctrl+Z are only matched in the active window, which a test run can't
  // count on having.
  QApplication::setActiveWindow(&w);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(shown.navigator->drilled(), shown.entry("analytics")) << "Ctrl+Z undoes the zoom";
  EXPECT_DOUBLE_EQ(shown.zoom(), analyticsZoom);
  QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(shown.navigator->drilled(), shown.entry("flare")) << "Ctrl+Shift+Z redoes it";
}

TEST(Explore, SearchCountsAndOutlinesMatchesAndEnterCentresTheNext) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ExploredTree shown;
  ASSERT_TRUE(shown.ready());
  Workspace& w = *shown.window;
  QApplication::setActiveWindow(&w);
  QTest::keyClick(&w, Qt::Key_F, Qt::ControlModifier);
  QLineEdit* field = w.explorerBar()->searchField();
  EXPECT_TRUE(field->hasFocus()) << "Ctrl+F gives the search box the keyboard";
  // Differs in case from the labels on purpose: the plain search ignores case and matches inside a
  // label, so it finds the four children of "analytics.cluster" but not that entry itself, which
  // has no "item" after it.
  QTest::keyClicks(field, "CLUSTER.item");
  EXPECT_EQ(w.explorerBar()->countLabel()->text(), "4 found");
  EXPECT_EQ(shown.navigator->highlighted().size(), 4u);
  QTest::keyClick(field, Qt::Key_Return);
  EXPECT_EQ(shown.navigator->selected(), shown.navigator->highlighted()[0]);
  shown.gl->update();
  QTest::qWait(20);
  keepScreenshot(&w, "explore-search");
  // Taken from the GL widget's own framebuffer, so the pixels counted below are those of the
  // drawing and not of the window around it.
  const QImage picture = shown.gl->grabFramebuffer();
  picture.save(QString(KESTRIN_SCREENSHOT_DIR) + "/explore-search-picture.png");
  // Counts the pixels of exactly the outline's colour, each comparison adding 0 or 1. A blended
  // pixel doesn't count, so the bound below asks for a modest number and not for the outlines'
  // full length.
  int outlined = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x)
      outlined += picture.pixel(x, y) == qRgb(255, 140, 0);
  EXPECT_GT(outlined, 40) << "the matches are outlined";
  // Emptied first because keyClicks types into what the field already holds.
  field->clear();
  QTest::mouseClick(w.explorerBar()->regexBox(), Qt::LeftButton);
  // The anchors and the letters-only class allow just one part after "analytics.", so
  // "analytics.cluster.Item0" is left out by its second dot and "analytics" by having none.
  QTest::keyClicks(field, "^analytics\\.[a-z]+$");
  EXPECT_EQ(w.explorerBar()->countLabel()->text(), "3 found") << "cluster, graph, optimization";
}

TEST(Explore, TheDetailsDockSortsAndSelectsAndTheArrowKeysWalkTheTree) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ExploredTree shown;
  ASSERT_TRUE(shown.ready());
  Workspace& w = *shown.window;
  const int cluster = shown.entry("analytics.cluster");
  // The table follows the navigator's selection: with the cluster selected it lists the cluster's
  // four children, one per row.
  shown.navigator->select(cluster);
  QTableView* table = w.detailsDock()->table();
  ASSERT_EQ(table->model()->rowCount(), 4);
  // Sorted by measure as a user does: a click on the column's header, twice for descending.
  const int measureX = table->horizontalHeader()->sectionViewportPosition(1) + 5;
  QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(measureX, 5));
  // Reads the number behind the cell and not its formatted text. It asks the model anew on each
  // call, so the ascending order must be evaluated before the second click turns it round.
  auto measureAt = [table](int row) {
    return table->model()->index(row, 1).data(Qt::UserRole).toDouble();
  };
  const bool ascending = measureAt(0) <= measureAt(1) && measureAt(1) <= measureAt(3);
  QTest::mouseClick(table->horizontalHeader()->viewport(), Qt::LeftButton, {}, QPoint(measureX, 5));
  const bool descending = measureAt(0) >= measureAt(1) && measureAt(1) >= measureAt(3);
  EXPECT_TRUE(ascending && descending);
  keepScreenshot(&w, "explore-details");
  // Taken after the sorting, since a sort changes which child a row shows. In descending order the
  // measures are 8545, 5320, 2156 and 984, so row 1 is the child of 5320.
  const QModelIndex second = table->model()->index(1, 0);
  QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(second).center());
  const int chosen = shown.entry(second.data().toString());
  EXPECT_EQ(shown.navigator->selected(), chosen) << "the row's node is selected";

  shown.gl->setFocus();
  const ExplorerTree& tree = shown.navigator->tree();
  // Up selects the parent, Down the first child whichever child was selected before, and Right and
  // Left the next and previous sibling in the tree's order, which the table's sorting doesn't
  // change.
  QTest::keyClick(shown.gl, Qt::Key_Up);
  EXPECT_EQ(shown.navigator->selected(), cluster);
  QTest::keyClick(shown.gl, Qt::Key_Down);
  EXPECT_EQ(shown.navigator->selected(), tree.children(cluster)[0]);
  QTest::keyClick(shown.gl, Qt::Key_Right);
  EXPECT_EQ(shown.navigator->selected(), tree.children(cluster)[1]);
  QTest::keyClick(shown.gl, Qt::Key_Left);
  EXPECT_EQ(shown.navigator->selected(), tree.children(cluster)[0]);
}

TEST(Explore, ColourByBranchOrPropertyWithItsLegendAndBackToTheFileOwnFills) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  ExploredTree shown;
  ASSERT_TRUE(shown.ready());
  Workspace& w = *shown.window;
  ColourDock& dock = *w.colourDock();
  Graph* graph = w.currentView()->graph();
  ColorProperty* fills = graph->getProperty(ViewColor);
  // The fill and the picture are both taken before any choice in the dock: the picture must differ
  // once colours are on, and the fill must be back once they are off.
  const Color before = fills->getNodeValue(graph->nodes()[5]);
  const QImage plain = shown.gl->grabFramebuffer();

  // The choice as a user makes it: the dock's list opened, "By branch" clicked.
  pickInCombo(dock.choice(), "By branch");
  // Leaves the view time to repaint before its picture is compared.
  QTest::qWait(20);
  EXPECT_EQ(dock.legendTitle()->text(), "branch");
  QStringList names;
  for (int i = 0; i < dock.legend()->count(); ++i)
    names << dock.legend()->item(i)->text();
  EXPECT_TRUE(names.contains("analytics") && names.contains("animate"))
      << names.join(",").toStdString();
  const QImage branches = shown.gl->grabFramebuffer();
  EXPECT_NE(branches, plain) << "the picture takes the colours";
  keepScreenshot(&w, "explore-colour-branch");
  branches.save(QString(KESTRIN_SCREENSHOT_DIR) + "/explore-colour-branch-picture.png");

  pickInCombo(dock.choice(), "By value");
  EXPECT_TRUE(dock.legendTitle()->text().startsWith("value: 0 to "))
      << dock.legendTitle()->text().toStdString();
  EXPECT_GE(dock.legend()->count(), 2) << "the scale's ticks";

  pickInCombo(dock.choice(), "No colour");
  EXPECT_EQ(fills->getNodeValue(graph->nodes()[5]), before) << "the file's own fills are back";
  EXPECT_EQ(dock.legend()->count(), 0);
}

// Grouped by an attribute, the groups are the view's own nodes: the tooltip's path and the
// drill-down go through them as the picture nests them, not as a flat list of leaves.
TEST(Explore, AHierarchyFromAttributesIsWalkedAsTheViewNestsIt) {
  if (!explorerRegistered()) GTEST_SKIP() << "no Hierarchy explorer plug-in";
  // The graph has no edges, so any nesting the explorer shows comes from the "group" attribute
  // alone.
  std::unique_ptr<Graph> graph(newGraph());
  auto* name = graph->getLocalProperty<StringProperty>("name");
  auto* group = graph->getLocalProperty<StringProperty>("group");
  auto* value = graph->getLocalProperty<DoubleProperty>("value");
  const struct {
    const char *name, *group;
    double value;
  } rows[] = {{"apple", "fruit", 3}, {"pear", "fruit", 5}, {"leek", "vegetable", 2}};
  for (const auto& row : rows) {
    const node n = graph->addNode();
    name->setNodeValue(n, row.name);
    group->setNodeValue(n, row.group);
    value->setNodeValue(n, row.value);
  }
  // The settings travel in the project file as the state of its one view, so opening the project
  // brings up the explorer already grouped by "group" and measured by "value".
  HierarchySettings settings;
  settings.layout = "Squarified Tree Map";
  settings.hierarchy = HierarchySettings::Hierarchy::Attributes;
  settings.properties = std::vector<std::string>{"group"};
  settings.measure = "value";
  DataSet state;
  settings.writeState(state);
  const QString project = testDir() + "/grouped.kstp";
  std::string error;
  ASSERT_TRUE(exportGraph(*graph, project.toStdString(), error, {{"Hierarchy explorer", state}}))
      << error;

  ShownWorkspace shown;
  Workspace& w = *shown.window;
  ASSERT_TRUE(w.openFile(project));
  shown.currentViewWidget();
  QTest::qWait(20);
  ExplorerNavigator* navigator = w.currentView()->navigator();
  ASSERT_NE(navigator, nullptr);
  const ExplorerTree& tree = navigator->tree();
  auto entry = [&tree](const QString& label) {
    for (int e = 1; e < tree.size(); ++e)
      if (tree.label(e) == label) return e;
    return -1;
  };
  const int pear = entry("pear"), fruit = entry("group: fruit");
  ASSERT_GT(pear, 0);
  ASSERT_GT(fruit, 0) << "the group is an entry";
  // The group is a level of its own between the whole and its leaves. It measures 3 + 5 = 8 over 2
  // leaves, so "pear" has 5 / 8 = 62.5 % of it; the path leaves out entry 0.
  EXPECT_EQ(tree.parent(pear), fruit);
  EXPECT_EQ(tree.path(pear).join(" / "), "group: fruit / pear");
  EXPECT_DOUBLE_EQ(tree.measure(fruit), 8);
  EXPECT_EQ(tree.leaves(fruit), 2u);
  EXPECT_TRUE(tree.tooltip(pear).contains("62.5 %")) << "5 of its group's 8";

  auto* gl = dynamic_cast<GlMainView*>(w.currentView()->view())->getGlMainWidget();
  const double whole = gl->getScene()->getCamera().getZoom();
  navigator->select(fruit);
  gl->setFocus();
  // With the view focused, Return drills into the selected entry, the keyboard's counterpart of
  // the double click.
  QTest::keyClick(gl, Qt::Key_Return);
  EXPECT_EQ(navigator->drilled(), fruit);
  EXPECT_GT(gl->getScene()->getCamera().getZoom(), whole) << "the group fills the view";
  // The crumbs count from 0 for the whole, so a group on the first level is crumb 1.
  auto* crumb = w.explorerBar()->breadcrumb()->findChild<QToolButton*>("crumb1");
  ASSERT_NE(crumb, nullptr);
  EXPECT_EQ(crumb->text(), "group: fruit");
}

// Builds the tree straight from a graph, without a window or a view, so it needs no plug-in check.
TEST(Explore, SearchFindsEachLabelOnceAndNeverAcrossTwo) {
  std::unique_ptr<Graph> graph(newGraph());
  auto* label = graph->getProperty(ViewLabel);
  const node root = graph->addNode();
  label->setNodeValue(root, "Root");
  for (const char* text : {"ab", "cd", "Abab", "ÉTÉ", "tail.AB"}) {
    const node n = graph->addNode();
    graph->addEdge(root, n);
    label->setNodeValue(n, text);
  }
  const ExplorerTree tree(*graph, *graph, "", false);
  const struct {
    const char* text;
    size_t matches;
  } cases[] = {
      {"ab", 3},  // "ab", "Abab" once, "tail.AB"
      {"bc", 0},  // "ab" then "cd": no match over two labels
      {"été", 1}, // case-insensitive beyond ASCII
      {"AB", 3},  {"root", 1}, {"", 0}, {"x", 0}, {"b", 3}, // the last label's match is found
  };
  for (const auto& c : cases) {
    size_t total = 0;
    // The limit of 2 caps the entries returned but not the total: "ab" matches three labels, so
    // total is 3 while found holds the first two. An empty text matches nothing instead of
    // everything.
    const std::vector<int> found = tree.find(QString::fromUtf8(c.text), false, 2, &total);
    EXPECT_EQ(total, c.matches) << c.text;
    EXPECT_EQ(found.size(), std::min<size_t>(c.matches, 2)) << c.text << ": at most the limit";
    // Strictly rising entries also prove that no label is returned twice, as "Abab" would be if
    // each occurrence counted.
    for (size_t i = 1; i < found.size(); ++i)
      EXPECT_LT(found[i - 1], found[i]) << c.text << ": in tree order";
  }
}

} // namespace
} // namespace kst::workspace
