// The "Hierarchy explorer" view: registration, the rebuild pipeline with its trace lines, the
// three ways of building the tree, layout transfer, bundling, visual properties, state and
// notifications.
#include "QtPrinters.h"

#include <Hierarchical.h>
#include <HierarchicalConfigWidget.h>
#include <kestrin/BitmapDir.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/HierarchySettings.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/TreeTest.h>
#include <kestrin/VisualProperties.h>

#include <QApplication>
#include <QMessageBox>
#include <QMetaMethod>
#include <QTimer>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace kst;
using Lines = std::vector<std::string>;

namespace {

// The expected trace lines. The tests compare them with whole lines of standard output, so a
// changed signature, parameter type or namespace in the view shows up here as a missing line.
const std::string initEnd = "void kst::Hierarchical::initTree(bool)[END]";
const std::string loadBegin = "void kst::Hierarchical::loadProperties()";
const std::string loadEnd = loadBegin + "[END]";
const std::string drawBegin = "void kst::Hierarchical::drawTree()";
const std::string drawEnd = drawBegin + "[END]";
// Printed twice on entering a graph of the subgraph hierarchy, while createEnd is printed once on
// leaving it. The whole-rebuild test relies on this pattern.
const std::string createTree =
    "void kst::Hierarchical::createTree(kst::Graph*, kst::Graph*, kst::node)";
const std::string createEnd = createTree + "[END]";
const std::string build =
    "void kst::Hierarchical::buildGraphHierarchy(std::vector<kst::node>, "
    "std::vector<std::string>::const_iterator, std::vector<std::string>::const_iterator, "
    "kst::node)";
const std::string buildEnd = build + "[END]";

// Standard output of a scope, as lines.
class CapturedOutput {
public:
  // Swaps the stream buffer of std::cout for the one in text_ and keeps the old one. Captures may
  // nest: an inner one takes the lines for itself, the outer one does not see them, and the inner
  // must end first so that each restores the buffer it found.
  CapturedOutput() : previous_(std::cout.rdbuf(text_.rdbuf())) {}
  ~CapturedOutput() { std::cout.rdbuf(previous_); }
  Lines lines() const {
    // Works on a copy of the text, so it can be called while the capture goes on. An empty line
    // stays as an empty string, which the bundling test needs, while the newline that ends the
    // text adds no further entry.
    Lines result;
    std::istringstream in(text_.str());
    for (std::string line; std::getline(in, line);)
      result.push_back(line);
    return result;
  }
  // Matches complete lines: "...drawTree()" is not counted in "...drawTree()[END]", although the
  // one begins the other.
  int count(const std::string& line) const {
    const Lines all = lines();
    return int(std::count(all.begin(), all.end(), line));
  }

private:
  // Must stay declared before previous_: members are initialised in declaration order, and the
  // initialiser of previous_ already uses the buffer of text_.
  std::ostringstream text_;
  std::streambuf* previous_;
};

// Answers every modal message box that opens while it lives, recording title and text.
class MessageBoxAnswerer {
public:
  // Polls every 5 ms from the event loop that runs while a modal box waits for its answer. The
  // object has to exist before the call that may open a box; without it nobody would press the
  // button and the test would hang.
  MessageBoxAnswerer() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
        // Read before done(), while the view is still waiting on the box. Each further box
        // overwrites the value, so after several boxes it tells about the last one.
        heldWhileShown = Observable::observersHeld();
        // Closes the box with Ok as its result, so the code that waits for the answer goes on and
        // the next tick does not record the same box again.
        box->done(QMessageBox::Ok);
      }
    });
    timer_.start();
  }
  std::vector<std::pair<std::string, std::string>> seen;
  bool heldWhileShown = false;

private:
  // Declared last and therefore destroyed first: the timer and its connection are gone before the
  // members that the lambda writes to.
  QTimer timer_;
};

// Gives each test an input graph of three nodes labelled a, b and c, and a view that has no graph
// yet. The usual course is to prepare the input, call show(), set the panel, call apply() and then
// look at the displayed graph and the tree.
class HierarchicalTest : public ::testing::Test {
protected:
  // Runs after the in-class initialisers below, so the input graph already exists here.
  HierarchicalTest() {
    for (const char* name : {"a", "b", "c"}) {
      const node n = input->addNode();
      input->getProperty(ViewLabel)->setNodeValue(n, name);
      nodes.push_back(n);
    }
  }

  // Sets the graph as the framework does, which rebuilds once.
  void show(Graph* graph = nullptr) {
    // Keeps the trace of this first rebuild out of the test's output and out of a capture that the
    // test opened earlier. The view does not take over the graph: the caller or the fixture still
    // owns it.
    CapturedOutput quiet;
    view->setGraph(graph ? graph : input.get());
  }
  // Use it after show(): before its first state the view has no configuration widgets.
  HierarchicalConfigWidget* panel() const { return view->configurationPanel(); }
  // Searches from row 2 on, past the current choice and the separator, so that a match in row 0
  // does not count as having picked an algorithm. A failed assertion leaves this helper, not the
  // test that called it.
  void chooseLayout(const QString& name) {
    QComboBox* box = panel()->layoutComboBox;
    for (int i = 2; i < box->count(); ++i)
      if (box->itemText(i) == name) box->setCurrentIndex(i);
    ASSERT_EQ(box->currentText(), name);
  }
  // A layout name that no algorithm has: the rebuild runs without a layout.
  void chooseNoLayout() {
    // Renames row 0 instead of adding a row, so the algorithms keep their places from row 2 on.
    panel()->layoutComboBox->setItemText(0, "no such layout");
    panel()->layoutComboBox->setCurrentIndex(0);
  }
  // Type 1 builds the tree from the subgraphs and type 2 from the graph's own edges. The tests of
  // the attribute hierarchy leave the box as show() set it up.
  void chooseHierarchy(int type) { panel()->hierarchyType->setCurrentIndex(type); }
  // Applies the panel as the framework does; true when it rebuilt.
  bool apply() {
    // Counts the line that starts the drawing, so the result is false when nothing had changed,
    // and also when the rebuild stopped before drawing, as it does for an input that is not a
    // tree.
    CapturedOutput out;
    view->applySettings();
    return out.count(drawBegin) == 1;
  }
  Graph* shown() const { return view->displayedGraph(); }
  // The names of what the view observes, each one of the input's properties.
  std::set<std::string> observedInputProperties() const {
    // Anything observed that is not a property of the input adds the placeholder name, so a
    // comparison with the expected set fails instead of passing over it. Being a set, it does not
    // reveal an object observed twice.
    std::set<std::string> names;
    for (Observable* o : view->observedObjects()) {
      auto* p = dynamic_cast<PropertyInterface*>(o);
      names.insert(p && p->getGraph() == input.get() ? p->getName() : "(not an input property)");
    }
    return names;
  }

  // The framework deletes the panels it was given; so do the tests.
  static void closeView(std::unique_ptr<Hierarchical>& view) {
    // release() gives up the ownership first, so the view is deleted once, by the helper, and the
    // pointer is left null for a new view.
    deleteViewAndPanels(view.release());
  }
  // The body of the destructor runs before the members go, so the view is closed while a still
  // existing input graph is alive.
  ~HierarchicalTest() override { closeView(view); }

  std::unique_ptr<Graph> input{newGraph()};
  std::vector<node> nodes;
  // Made directly, not through the plug-in lister. It is replaced by a subclass in the test that
  // counts the applies.
  std::unique_ptr<Hierarchical> view = std::make_unique<Hierarchical>(nullptr);
};

// --- the plug-in ---------------------------------------------------------------------------

TEST(HierarchicalPlugin, RegistersWithItsMetadataAndMetaObject) {
  // Owns the plug-in whatever its type turns out to be; the pointer from the cast below only
  // borrows it.
  std::unique_ptr<Plugin> created(
      PluginLister::instance()->getPluginObject<View>("Hierarchy explorer", nullptr));
  auto* view = dynamic_cast<Hierarchical*>(created.get());
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->author(), "Kestrin Team");
  EXPECT_EQ(view->date(), "07/01/2011");
  EXPECT_EQ(view->info(), "Hierarchical view for data");
  EXPECT_EQ(view->release(), "0.1");
  EXPECT_EQ(view->kestrinRelease(), "4.9.0");
  EXPECT_EQ(view->group(), "View");
  EXPECT_EQ(view->category(), "Panel");

  const QMetaObject* meta = view->metaObject();
  EXPECT_STREQ(meta->className(), "kst::Hierarchical");
  EXPECT_EQ(meta->superClass(), &NodeLinkDiagramComponent::staticMetaObject);
  // Qt lists a method with a default argument twice, once in full and once as a clone without the
  // argument. So reload(bool), reload() and applySettings() make three, and methodOffset() skips
  // the inherited ones.
  ASSERT_EQ(meta->methodCount() - meta->methodOffset(), 3);
  const QMetaMethod reload = meta->method(meta->methodOffset());
  const QMetaMethod reloadClone = meta->method(meta->methodOffset() + 1);
  EXPECT_EQ(reload.methodSignature(), "reload(bool)");
  EXPECT_EQ(reload.parameterNames(), QList<QByteArray>{"refreshMetrics"});
  EXPECT_EQ(reloadClone.methodSignature(), "reload()");
  EXPECT_TRUE(reloadClone.attributes() & QMetaMethod::Cloned);
  EXPECT_EQ(meta->method(meta->methodOffset() + 2).methodSignature(), "applySettings()");
  EXPECT_EQ(view->qt_metacast(nullptr), nullptr);
  EXPECT_EQ(view->qt_metacast("kst::Hierarchical"), view);
  EXPECT_EQ(view->qt_metacast("kst::NodeLinkDiagramComponent"),
            static_cast<NodeLinkDiagramComponent*>(view));
}

TEST_F(HierarchicalTest, BeforeItsFirstStateTheViewHasNothing) {
  EXPECT_TRUE(view->configurationWidgets().isEmpty());
  EXPECT_TRUE(view->state().empty());
  // With neither panel nor graph there is nothing to apply: the call has to return without
  // building a displayed graph.
  view->applySettings();
  EXPECT_EQ(shown(), nullptr);
}

// --- working graphs ------------------------------------------------------------------------

TEST_F(HierarchicalTest, CopiesASubgraphThroughTheMapsLoopsAndParallelEdgesIncluded) {
  Graph* sub = input->addSubGraph("part");
  // Nodes 2 and 1 go in, in that order and without node 0, so that the copies get ids other than
  // the originals'. Code that used an input id directly as a displayed id would then fail below.
  sub->addNode(nodes[2]);
  sub->addNode(nodes[1]);
  // Two edges with the same ends, and then a loop. Each must map back to itself, which a lookup by
  // source and target could not do for the parallel pair.
  sub->addEdge(input->addEdge(nodes[2], nodes[1]));
  sub->addEdge(input->addEdge(nodes[2], nodes[1]));
  sub->addEdge(input->addEdge(nodes[1], nodes[1]));
  show(sub);

  ASSERT_EQ(shown()->numberOfNodes(), 2u);
  const Graph* original = view->originalGraph();
  for (node n : sub->nodes()) {
    const node copy = view->inputToDisplayed(n);
    EXPECT_TRUE(original->isElement(copy));
    EXPECT_EQ(view->displayedToInput(copy), n);
  }
  EXPECT_NE(view->inputToDisplayed(nodes[2]).id, nodes[2].id);
  for (edge e : sub->edges()) {
    const edge copy = view->inputToDisplayed(e);
    EXPECT_TRUE(original->isElement(copy));
    EXPECT_EQ(view->displayedToInput(copy), e);
    EXPECT_EQ(shown()->source(copy), view->inputToDisplayed(sub->source(e)));
    EXPECT_EQ(shown()->target(copy), view->inputToDisplayed(sub->target(e)));
  }
}

TEST_F(HierarchicalTest, OffersDoubleMeasuresAndKeepsTheSelectedOneAcrossRebuilds) {
  input->getLocalProperty<DoubleProperty>("A");
  // The name holds a letter outside ASCII, written as its UTF-8 bytes, so the conversion between
  // std::string and QString is tested in both directions.
  input->getLocalProperty<DoubleProperty>("B\xc3\xa9");
  input->getLocalProperty<StringProperty>("C");
  show();
  QComboBox* measure = panel()->measure;
  QStringList items;
  for (int i = 0; i < measure->count(); ++i)
    items << measure->itemText(i);
  const QStringList expected{"none", "A", QString::fromUtf8("B\xc3\xa9")};
  EXPECT_EQ(items, expected);

  measure->setCurrentText(QString::fromUtf8("B\xc3\xa9"));
  CapturedOutput quiet;
  view->reload(true);
  // The list is replaced, not extended: 3 entries plus the new property make 4, while appending a
  // second filling to the first would give 7.
  EXPECT_EQ(measure->count(), expected.size() + 1) << "once, with the border width made since";
  EXPECT_EQ(measure->currentText(), QString::fromUtf8("B\xc3\xa9"));
  // The selected measure disappears from the graph, so the next refresh cannot select it again and
  // has to fall back to the first entry.
  input->delLocalProperty("B\xc3\xa9");
  view->reload(true);
  EXPECT_EQ(measure->currentText(), "none");
}

// --- trace lines ---------------------------------------------------------------------------

TEST_F(HierarchicalTest, AWholeRebuildTracesEachStepInOrder) {
  Graph* first = input->addSubGraph("first");
  first->addNode(nodes[0]);
  input->addSubGraph("second")->addNode(nodes[1]);
  show();
  chooseHierarchy(1);
  chooseLayout("Bubble Tree");
  CapturedOutput out;
  view->applySettings();
  const Lines lines = out.lines();
  // One line for the display, 14 in the head, one for the layout's end and 3 after it: 1 + 14 + 1
  // + 3 = 19. The address in the first and the time in the sixteenth differ from run to run, so
  // those two are matched by pattern.
  ASSERT_EQ(lines.size(), 19u) << "no other output";
  EXPECT_TRUE(std::regex_match(lines[0], std::regex("display : 0x[0-9a-f]+")));
  // The createTree lines nest as the graphs do. The input prints two, "first" prints two and its
  // end, "second" prints two and its end, and then the input ends: six entries and three ends for
  // three graphs.
  const Lines head{loadBegin,  loadEnd,    initEnd,   createTree, createTree,
                   createTree, createTree, createEnd, createTree, createTree,
                   createEnd,  createEnd,  drawBegin, "Squari"};
  EXPECT_EQ(Lines(lines.begin() + 1, lines.begin() + 15), head);
  EXPECT_TRUE(std::regex_match(lines[15], std::regex(R"(Squari \[END\] :: [0-9.e+-]+s)")));
  EXPECT_EQ(Lines(lines.begin() + 16, lines.end()), (Lines{drawEnd, loadBegin, loadEnd}));
}

TEST_F(HierarchicalTest, AttributeHierarchyTracesOneLinePerCallAndClosesGroupLevels) {
  IntegerProperty* kind = input->getLocalProperty<IntegerProperty>("kind");
  // One node gets 2 and the others keep the default value, so "kind" splits the three nodes into
  // two groups.
  kind->setNodeValue(nodes[1], 2);
  show();
  struct Case {
    std::vector<std::string> selected;
    Lines trace;
  };
  // With no property the root call has nothing to group by and prints no end line. With "kind" the
  // root call prints its line, each of the two groups prints one, and the level closes with a
  // single end line.
  const std::vector<Case> cases{
      {{}, {build}},
      {{"kind"}, {build, build, build, buildEnd}},
  };
  for (const Case& c : cases) {
    panel()->widget->setSelectedProperties(c.selected);
    CapturedOutput out;
    // An apply with unchanged settings rebuilds nothing, so the loop uses reload(), which also
    // rebuilds for the empty selection.
    view->reload(false);
    Lines lines = out.lines();
    // Cuts out what lies between the end of initTree and the start of the drawing, which is where
    // the tree is built; the property loading around it is left out.
    auto first = std::find(lines.begin(), lines.end(), initEnd) + 1;
    auto last = std::find(lines.begin(), lines.end(), drawBegin);
    EXPECT_EQ(Lines(first, last), c.trace) << c.selected.size();
  }
}

// --- hierarchy from attributes -------------------------------------------------------------

TEST_F(HierarchicalTest, GroupsByValueStringsInByteOrderOneLevelPerProperty) {
  IntegerProperty* shape = input->getLocalProperty<IntegerProperty>("size");
  // The values are compared as strings: "10" comes before "9" because '1' is less than '9', though
  // the number 10 is the larger.
  shape->setNodeValue(nodes[0], 10);
  shape->setNodeValue(nodes[1], 9);
  shape->setNodeValue(nodes[2], 10);
  StringProperty* tag = input->getLocalProperty<StringProperty>("tag");
  tag->setNodeValue(nodes[2], "x");
  show();
  panel()->widget->setSelectedProperties({"size", "tag"});
  chooseLayout("Bubble Tree");
  ASSERT_TRUE(apply());

  // Root and edges are gone; inner nodes stay in the tree, leaves are the copies.
  const Graph* tree = view->treeGraph();
  // Inner nodes are recognised by having no counterpart in the input: displayedToInput() returns
  // an invalid node for them.
  const StringProperty* label = shown()->getProperty(ViewLabel);
  std::vector<std::string> inner;
  for (node n : tree->nodes())
    if (!view->displayedToInput(n).isValid()) inner.push_back(label->getNodeValue(n));
  // The order is depth first. "size: 10" holds a and c, which its children "tag: " and "tag: x"
  // separate; "size: 9" holds b, under a "tag: " node of its own. An empty value still makes a
  // level.
  EXPECT_EQ(inner, (std::vector<std::string>{"size: 10", "tag: ", "tag: x", "size: 9", "tag: "}));
  EXPECT_EQ(tree->numberOfEdges(), 0u);
  // Three copies and five inner nodes make 8; the root is gone from the displayed graph as well,
  // or there would be 9.
  EXPECT_EQ(shown()->numberOfNodes(), 3u + 5u);
  for (node n : nodes)
    EXPECT_TRUE(tree->isElement(view->inputToDisplayed(n)));
}

TEST_F(HierarchicalTest, ATreeLaidOutBeforeItsRootAndEdgesGoIsColouredByDepth) {
  // Looked at before the root is removed: the colours stay on the inner nodes.
  input->getLocalProperty<StringProperty>("g")->setAllNodeValue("one");
  input->getLocalProperty<StringProperty>("h")->setAllNodeValue("two");
  show();
  panel()->widget->setSelectedProperties({"g", "h"});
  chooseLayout("Tree Radial");
  ASSERT_TRUE(apply());
  const ColorProperty* border = shown()->getProperty(ViewBorderColor);
  const StringProperty* label = shown()->getProperty(ViewLabel);
  for (node n : view->treeGraph()->nodes()) {
    if (view->displayedToInput(n).isValid()) continue;
    // The borders alternate with depth: 255 at even depths and 200 at odd ones. The root has depth
    // 0, so "g: one" at depth 1 gets 200 and "h: two" at depth 2 gets 255.
    const Color expected =
        label->getNodeValue(n) == "g: one" ? Color(200, 200, 200, 255) : Color(255, 255, 255, 255);
    EXPECT_EQ(border->getNodeValue(n), expected) << label->getNodeValue(n);
  }
}

// --- hierarchy from subgraphs --------------------------------------------------------------

TEST_F(HierarchicalTest, SubgraphHierarchyLabelsEachGraphAndHangsLeafGraphsNodes) {
  input->setName("all");
  Graph* outer = input->addSubGraph("outer");
  Graph* inner = outer->addSubGraph("inner");
  inner->addNode(nodes[0]);
  Graph* unnamed = input->addSubGraph(nullptr, "");
  // Takes away the name attribute itself, so the label has to come out empty for a graph that has
  // no name to ask for.
  unnamed->removeAttribute("name");
  unnamed->addNode(nodes[0]);
  unnamed->addNode(nodes[1]);
  show();
  chooseHierarchy(1);
  chooseLayout("Improved Walker");
  ASSERT_TRUE(apply());
  const Graph* tree = view->treeGraph();
  const StringProperty* label = shown()->getProperty(ViewLabel);
  std::vector<std::string> inner_labels;
  for (node n : tree->nodes())
    if (!view->displayedToInput(n).isValid()) inner_labels.push_back(label->getNodeValue(n));
  // Depth first again. "all" does not appear, because the node of the input graph is the root and
  // is removed.
  EXPECT_EQ(inner_labels, (std::vector<std::string>{"outer", "inner", ""}));
  EXPECT_TRUE(tree->isElement(view->inputToDisplayed(nodes[0])));
  EXPECT_TRUE(tree->isElement(view->inputToDisplayed(nodes[1])));
  // nodes[2] belongs to the input alone, and the input has subgraphs, so its own nodes are not
  // hung into the tree.
  EXPECT_FALSE(tree->isElement(view->inputToDisplayed(nodes[2])));
}

TEST_F(HierarchicalTest, SubgraphsNestedThousandsDeepNeedNoDeepStack) {
  Graph* g = input.get();
  for (int depth = 0; depth < 5000; ++depth)
    g = g->addSubGraph("level");
  g->addNode(nodes[0]);
  show();
  chooseHierarchy(1);
  // Leaves the layout algorithms out of the test, so that it depends on how the view itself walks
  // the hierarchy.
  chooseNoLayout();
  CapturedOutput out;
  view->applySettings();
  // 5000 nested subgraphs and the input itself end once each. The tree below also has 5001 nodes,
  // but by another sum: 5001 graph nodes, less the removed root, plus the one copy in the deepest
  // graph.
  EXPECT_EQ(out.count(createEnd), 5001);
  EXPECT_EQ(view->treeGraph()->numberOfNodes(), 5001u);
}

// --- hierarchy from the graph itself -------------------------------------------------------

TEST_F(HierarchicalTest, RelationOnATreeKeepsEveryCopyAndGivesInnerNodesDepthBorders) {
  input->addEdge(nodes[0], nodes[1]);
  input->addEdge(nodes[1], nodes[2]);
  input->getProperty(ViewBorderColor)->setAllNodeValue(Color(1, 2, 3, 4));
  show();
  chooseHierarchy(2);
  chooseLayout("Improved Walker");
  ASSERT_TRUE(apply());
  // Unlike the hierarchies from attributes and subgraphs, this one adds no root of its own, so
  // nothing is removed: the three copies and both edges stay.
  EXPECT_EQ(view->treeGraph()->numberOfNodes(), 3u);
  EXPECT_EQ(view->treeGraph()->numberOfEdges(), 2u);
  const ColorProperty* border = shown()->getProperty(ViewBorderColor);
  // a is the root at depth 0 and gets 255, b at depth 1 gets 200, and c is a leaf, which keeps the
  // colour carried over from the input.
  EXPECT_EQ(border->getNodeValue(view->inputToDisplayed(nodes[0])), Color(255, 255, 255, 255));
  EXPECT_EQ(border->getNodeValue(view->inputToDisplayed(nodes[1])), Color(200, 200, 200, 255));
  EXPECT_EQ(border->getNodeValue(view->inputToDisplayed(nodes[2])), Color(1, 2, 3, 4));
}

TEST_F(HierarchicalTest, RelationOnACycleShowsTheErrorOncePerRebuildAndReleasesTheHold) {
  input->addEdge(nodes[0], nodes[1]);
  // The second edge closes a cycle of two nodes, so neither can be the root of a tree.
  input->addEdge(nodes[1], nodes[0]);
  show();
  chooseHierarchy(2);
  MessageBoxAnswerer answerer;
  CapturedOutput out;
  view->applySettings();
  view->reload(true);
  // One box for the apply and one for the reload. The failure is not remembered, so a later
  // rebuild reports it again.
  ASSERT_EQ(answerer.seen.size(), 2u);
  EXPECT_EQ(answerer.seen[0].first, "Tree Map View error");
  EXPECT_EQ(answerer.seen[0].second,
            "The input graph is not a tree can't use it to generate the treemap");
  // The box opens in the middle of the rebuild, while observers are held. The failing path must
  // still release the hold, or notifications would stay held back after the error.
  EXPECT_TRUE(answerer.heldWhileShown);
  EXPECT_FALSE(Observable::observersHeld());
  EXPECT_EQ(out.count(drawBegin), 0);
  // The rebuild stops before drawing and leaves the tree empty, but the three copies made earlier
  // remain in the displayed graph.
  EXPECT_EQ(view->treeGraph()->numberOfNodes(), 0u);
  EXPECT_EQ(shown()->numberOfNodes(), 3u);
}

TEST_F(HierarchicalTest, ALongChainIsBuiltAndColouredWithoutADeepStack) {
  // Local to the test body, so it is destroyed before the fixture closes the view: the view has to
  // cope with its graph going first.
  std::unique_ptr<Graph> chain(newGraph());
  std::vector<node> added;
  chain->addNodes(30000, &added);
  std::vector<std::pair<node, node>> ends;
  for (size_t i = 1; i < added.size(); ++i)
    ends.emplace_back(added[i - 1], added[i]);
  chain->addEdges(ends);
  show(chain.get());
  chooseHierarchy(2);
  chooseNoLayout();
  ASSERT_TRUE(apply());
  const ColorProperty* border = shown()->getProperty(ViewBorderColor);
  // The chain starts at depth 0, so added[i] has depth i: 29998 is even and gives 255, 29997 is
  // odd and gives 200. The last node, added[29999], is a leaf and is not coloured by depth.
  EXPECT_EQ(border->getNodeValue(view->inputToDisplayed(added[29998])), Color(255, 255, 255, 255));
  EXPECT_EQ(border->getNodeValue(view->inputToDisplayed(added[29997])), Color(200, 200, 200, 255));
}

// --- layout, transfer and bundling ---------------------------------------------------------

TEST_F(HierarchicalTest, EachLayoutRunsAndSetsEdgeDisplay) {
  IntegerProperty* kind = input->getLocalProperty<IntegerProperty>("kind");
  kind->setNodeValue(nodes[1], 2);
  DoubleProperty* weight = input->getLocalProperty<DoubleProperty>("weight");
  weight->setAllNodeValue(3);
  show();
  panel()->widget->setSelectedProperties({"kind"});
  panel()->measure->setCurrentText("weight");
  // The flag tells whether the edges are to be displayed under that layout. Each pass selects a
  // layout other than the one before, so apply() finds a change and rebuilds.
  const std::vector<std::pair<QString, bool>> layouts{
      {"Squarified Tree Map", false}, {"Geo Treemap", false},    {"SunBurst", false},
      {"Bubble Tree", true},          {"Improved Walker", true}, {"Tree Radial", true}};
  for (const auto& [name, edges] : layouts) {
    chooseLayout(name);
    ASSERT_TRUE(apply()) << name.toStdString();
    const GlGraphRenderingParameters* p =
        view->getScene()->getGlGraphComposite()->getRenderingParametersPointer();
    EXPECT_EQ(p->isDisplayEdges(), edges) << name.toStdString();
    EXPECT_TRUE(p->isLabelScaled());
    EXPECT_EQ(p->getLabelsDensity(), 100);
    // The layout placed the leaves apart from each other.
    const LayoutProperty* layout = shown()->getProperty(ViewLayout);
    EXPECT_NE(layout->getNodeValue(view->inputToDisplayed(nodes[0])),
              layout->getNodeValue(view->inputToDisplayed(nodes[1])))
        << name.toStdString();
  }
}

TEST_F(HierarchicalTest, BundlingWorksOnFlatHalfSizedCopiesAndRaisesTheCopiesByOne) {
  input->addEdge(nodes[0], nodes[2]);
  show();
  chooseLayout("Bubble Tree");
  panel()->bundling->setChecked(true);
  CapturedOutput out;
  view->applySettings();
  const Lines lines = out.lines();
  const auto end = std::find(lines.begin(), lines.end(), drawEnd);
  ASSERT_NE(end, lines.end());
  // The layout's message is printed just before the end of the drawing, and on success it is an
  // empty line, which the capture keeps.
  EXPECT_EQ(*(end - 1), "") << "the layout's message, empty on success";

  const LayoutProperty* layout = shown()->getProperty(ViewLayout);
  // Copies are raised to 1 while the inner nodes stay at 0, so the height shows which of the two a
  // node is.
  for (node n : shown()->nodes())
    EXPECT_FLOAT_EQ(layout->getNodeValue(n).z, view->displayedToInput(n).isValid() ? 1.f : 0.f);
  Graph* original = view->originalGraph();
  // With bundling the graph of copies has its own "viewSize", apart from the one that the
  // displayed graph draws with. The check that they differ keeps the comparison of halves from
  // reading one property twice.
  const SizeProperty* halves = original->getLocalProperty<SizeProperty>("viewSize");
  const SizeProperty* sizes = shown()->getProperty(ViewSize);
  ASSERT_NE(halves, sizes);
  for (node n : original->nodes())
    EXPECT_FLOAT_EQ(halves->getNodeValue(n).w, sizes->getNodeValue(n).w * 0.5f);

  panel()->bundling->setChecked(false);
  ASSERT_TRUE(apply());
  // A rebuild without bundling must drop the local sizes again, or the half-sized values would go
  // on hiding the displayed graph's sizes in the graph of copies.
  EXPECT_FALSE(view->originalGraph()->existLocalProperty("viewSize"));
}

// --- visual properties ---------------------------------------------------------------------

TEST_F(HierarchicalTest, CarriesInputLooksAndImposesFontEdgeShapeAndTheSquarifiedLook) {
  input->addEdge(nodes[0], nodes[1]);
  input->getProperty(ViewColor)->setNodeValue(nodes[0], Color(10, 20, 30, 40));
  input->getProperty(ViewTexture)->setNodeValue(nodes[0], "wood.png");
  show();
  // Grouping by label gives each of the three nodes its own group, so the displayed graph has both
  // inner nodes and copies to check.
  panel()->widget->setSelectedProperties({"viewLabel"});
  chooseLayout("Squarified Tree Map");
  ASSERT_TRUE(apply());
  const node copy = view->inputToDisplayed(nodes[0]);
  EXPECT_EQ(shown()->getProperty(ViewColor)->getNodeValue(copy), Color(10, 20, 30, 40));
  EXPECT_EQ(shown()->getProperty(ViewTexture)->getNodeValue(copy), "wood.png");
  EXPECT_EQ(shown()->getProperty(ViewLabel)->getNodeValue(copy), "a");
  const int window = PluginLister::instance()->pluginInformation("2D - Window").id();
  for (node n : shown()->nodes()) {
    EXPECT_EQ(shown()->getProperty(ViewFontSize)->getNodeValue(n), 18);
    EXPECT_EQ(shown()->getProperty(ViewShape)->getNodeValue(n), window);
    // The translucent white and the texture go to inner nodes alone; the copy of a has kept its
    // own colour and texture above.
    if (!view->displayedToInput(n).isValid()) {
      EXPECT_EQ(shown()->getProperty(ViewColor)->getNodeValue(n), Color(255, 255, 255, 150));
      EXPECT_EQ(shown()->getProperty(ViewTexture)->getNodeValue(n),
                KestrinBitmapDir + "cylinderTexture.png");
    }
  }
  for (edge e : shown()->edges())
    EXPECT_EQ(shown()->getProperty(ViewShape)->getEdgeValue(e), CurveEdgeShape);
  EXPECT_EQ(observedInputProperties(),
            (std::set<std::string>{"viewColor", "viewLabelColor", "viewBorderColor", "viewShape",
                                   "viewTexture", "viewLabel", "viewBorderWidth"}));
}

TEST_F(HierarchicalTest, InputPropertiesOfAnotherTypeAreNeitherObservedNorCopiedNorMeasures) {
  // Made before show(), so the view meets a property with an expected name but an unexpected type
  // and must not treat it as a colour.
  input->getLocalProperty<StringProperty>("viewColor")->setAllNodeValue("red");
  input->getLocalProperty<StringProperty>("none")->setAllNodeValue("not a number");
  show();
  chooseLayout("Squarified Tree Map");
  ASSERT_TRUE(apply());
  // The usual seven names less "viewColor".
  EXPECT_EQ(observedInputProperties(),
            (std::set<std::string>{"viewLabelColor", "viewBorderColor", "viewShape", "viewTexture",
                                   "viewLabel", "viewBorderWidth"}));
  // The input's own property keeps its type: the view has not put a colour property in its place.
  EXPECT_EQ(input->getProperty("viewColor")->getTypename(), std::string("string"));
}

// --- state, settings, notifications --------------------------------------------------------

TEST_F(HierarchicalTest, StateRoundTripsPanelAndRenderingParameters) {
  show();
  chooseLayout("SunBurst");
  chooseHierarchy(1);
  panel()->bundling->setChecked(true);
  view->getScene()->getGlGraphComposite()->getRenderingParametersPointer()->setDisplayLabels(false);
  const DataSet saved = view->state();
  ASSERT_EQ(saved.getValues().size(), 1u);
  DataSet data;
  ASSERT_TRUE(saved.get("data", data));
  ASSERT_EQ(data.getValues().size(), 2u);
  EXPECT_EQ(data.getValues()[0].first, "parameters");
  EXPECT_EQ(data.getValues()[1].first, "configuration");

  QWidget* panelBefore = panel();
  auto restored = std::make_unique<Hierarchical>(nullptr);
  {
    CapturedOutput quiet;
    // The graph comes first and the state second, so the saved settings are applied to a panel
    // already filled from the graph.
    restored->setGraph(input.get());
    restored->setState(saved);
  }
  DataSet again = restored->state();
  DataSet againData;
  again.get("data", againData);
  DataSet c1, c2;
  data.get("configuration", c1);
  againData.get("configuration", c2);
  DataSet h1, h2;
  c1.get("HierarchicalConfig", h1);
  c2.get("HierarchicalConfig", h2);
  // Compares the number of entries; the values that matter are checked on the restored panel
  // below.
  EXPECT_EQ(h1.getValues().size(), h2.getValues().size());
  EXPECT_EQ(restored->configurationPanel()->layoutComboBox->currentText(), "SunBurst");
  EXPECT_EQ(restored->configurationPanel()->hierarchyType->currentIndex(), 1);
  EXPECT_TRUE(restored->configurationPanel()->bundling->isChecked());
  EXPECT_FALSE(restored->getScene()
                   ->getGlGraphComposite()
                   ->getRenderingParametersPointer()
                   ->isDisplayLabels());

  // Closed by hand, since the plain unique_ptr would delete the view without the panels it made.
  closeView(restored);
  CapturedOutput quiet;
  // An empty state resets settings but must keep the same panel object, because whoever was given
  // the panel still holds its pointer.
  view->setState(DataSet());
  EXPECT_EQ(panel(), panelBefore) << "one panel for the view's life";
}

// The typed settings given with the graph: one rebuild that uses all of them, the measure too.
TEST_F(HierarchicalTest, AGraphGivenWithSettingsRebuildsOnceWithThem) {
  auto* weight = input->getLocalProperty<DoubleProperty>("weight");
  auto* group = input->getLocalProperty<StringProperty>("group");
  for (size_t i = 0; i < nodes.size(); ++i) {
    weight->setNodeValue(nodes[i], double(i + 1));
    // a and c become "even" and b becomes "odd", two groups in all. The root call and one call per
    // group give the 3 build lines expected below.
    group->setNodeValue(nodes[i], i % 2 ? "odd" : "even");
  }
  HierarchySettings settings;
  settings.layout = "SunBurst";
  settings.hierarchy = HierarchySettings::Hierarchy::Attributes;
  settings.properties = std::vector<std::string>{"group"};
  settings.measure = "weight";
  DataSet state;
  settings.writeState(state);
  CapturedOutput out;
  view->setGraphWithState(input.get(), state);
  // Graph and state arrive in one call, so there is one rebuild; setting the graph and then the
  // state separately would show up as a second.
  EXPECT_EQ(out.count(initEnd), 1);
  EXPECT_EQ(out.count(drawBegin), 1);
  EXPECT_EQ(out.count(build), 3) << "the root level and one per group";
  EXPECT_EQ(panel()->layoutComboBox->currentText(), "SunBurst");
  EXPECT_EQ(panel()->measure->currentText(), "weight");
  EXPECT_EQ(panel()->widget->getSelectedGraphProperties(), std::vector<std::string>{"group"});
}

TEST_F(HierarchicalTest, TwoRebuildsInARowGiveTheDisplayOfOne) {
  input->addEdge(nodes[0], nodes[1]);
  input->getLocalProperty<StringProperty>("g")->setNodeValue(nodes[2], "x");
  show();
  panel()->widget->setSelectedProperties({"g"});
  chooseLayout("Bubble Tree");
  ASSERT_TRUE(apply());
  // Everything the scene draws, element by element, in the displayed graph's order.
  auto display = [this] {
    // Writes the counts, then the nodes' values property by property, then the ends of the edges.
    // The ends are written as ids, so the rebuilds must give those nodes the same ids too.
    std::ostringstream out;
    const Graph* g = shown();
    out << g->numberOfNodes() << " " << g->numberOfEdges() << " "
        << view->treeGraph()->numberOfNodes();
    for (const std::string& name : g->propertyNames())
      for (node n : g->nodes())
        out << " " << name << "=" << g->getProperty(name)->getNodeStringValue(n);
    for (edge e : g->edges())
      out << " " << g->source(e).id << ">" << g->target(e).id;
    return out.str();
  };
  const std::string once = display();
  CapturedOutput quiet;
  // Two more rebuilds on top of the applied one: an inner node left behind or an offset added
  // twice would change the text.
  view->reload(true);
  view->reload(true);
  EXPECT_EQ(display(), once);
}

TEST_F(HierarchicalTest, ApplyingTwiceRebuildsOnceAndTheSignalIsConnectedOnce) {
  // Counts the calls of the slot that the panel's signal reaches: a second connection calls
  // it twice, though the second call finds nothing changed and rebuilds nothing.
  struct CountingView : Hierarchical {
    using Hierarchical::Hierarchical;
    // The panel's signal arrives at this override, which counts the call before passing it on.
    void applySettings() override {
      ++calls;
      Hierarchical::applySettings();
    }
    int calls = 0;
  };
  // The fixture's view is closed with its panels before the subclass takes its place. From then on
  // the unique_ptr owns the new view, and "counting" is just a second way to reach it.
  closeView(view);
  auto* counting = new CountingView(nullptr);
  view.reset(counting);
  show();
  chooseLayout("Tree Radial");
  CapturedOutput out;
  {
    CapturedOutput quiet;
    // Two rebuilds give a connection made during rebuilds the chance to pile up. Their drawing
    // lines go to the inner capture, so they are not counted in "out".
    view->reload(true);
    view->reload(true);
  }
  QMetaObject::invokeMethod(panel(), "applySettings");
  EXPECT_EQ(counting->calls, 1) << "the panel's signal reaches the view once";
  view->applySettings();
  // The first apply takes over the new layout and draws; the direct call after it finds the same
  // settings and draws nothing.
  EXPECT_EQ(out.count(drawBegin), 1);
}

TEST_F(HierarchicalTest, ARefreshFromTheGraphRefillsThePropertyListAnApplyLeavesItAlone) {
  // The list follows the local properties of the graph it shows by itself; a property that
  // the parent graph gains reaches the list only through the view's refill.
  Graph* part = input->addCloneSubGraph("part");
  show(part);
  panel()->widget->setSelectedProperties({"viewLabel"});
  // Added to the parent after the list was filled; the clone subgraph inherits it without gaining
  // a local property.
  input->getLocalProperty<DoubleProperty>("later");
  auto listsLater = [this] {
    const std::vector<std::string> listed =
        panel()->widget->graphPropertiesSelectionWidget->getListedProperties();
    return std::find(listed.begin(), listed.end(), "later") != listed.end();
  };
  chooseLayout("Bubble Tree");
  ASSERT_TRUE(apply());
  EXPECT_FALSE(listsLater()) << "an apply does not refill the list";
  EXPECT_EQ(panel()->widget->getSelectedGraphProperties(), std::vector<std::string>{"viewLabel"});
  CapturedOutput quiet;
  view->reload(true);
  EXPECT_TRUE(listsLater()) << "a refresh lists what the graph has now";
  // The refill must put the selection back, or a refresh would silently change how the tree is
  // grouped.
  EXPECT_EQ(panel()->widget->getSelectedGraphProperties(), std::vector<std::string>{"viewLabel"});
}

TEST_F(HierarchicalTest, ABatchOfPropertyChangesRebuildsOnceAndDestructionsOnlyForget) {
  show();
  CapturedOutput out;
  // While the hold lasts, the changes to two different properties are collected; the release
  // delivers them together, so the view rebuilds once and not twice.
  Observable::holdObservers();
  input->getProperty(ViewColor)->setNodeValue(nodes[0], Color(1, 1, 1, 1));
  input->getProperty(ViewLabel)->setNodeValue(nodes[1], "renamed");
  Observable::unholdObservers();
  EXPECT_EQ(out.count(drawBegin), 1);
  EXPECT_EQ(shown()->getProperty(ViewLabel)->getNodeValue(view->inputToDisplayed(nodes[1])),
            "renamed");

  input->delLocalProperty("viewTexture");
  // Still 1: deleting an observed property makes the view forget it without a rebuild. The set
  // below lacks "viewTexture" and is otherwise unchanged.
  EXPECT_EQ(out.count(drawBegin), 1);
  EXPECT_EQ(observedInputProperties(),
            (std::set<std::string>{"viewColor", "viewLabelColor", "viewBorderColor", "viewShape",
                                   "viewLabel", "viewBorderWidth"}));
}

TEST_F(HierarchicalTest, ADestroyedInputLeavesAnEmptySceneAndNothingObserved) {
  show();
  CapturedOutput quiet;
  // Destroys the graph while the view still shows it. The view must drop its pointers and its
  // copies by itself, since nobody calls setGraph() first.
  input.reset();
  EXPECT_EQ(view->graph(), nullptr);
  EXPECT_EQ(shown(), nullptr);
  EXPECT_TRUE(view->observedObjects().empty());
  // A refresh without a graph has to return without building anything.
  view->reload(true);
  EXPECT_EQ(shown(), nullptr);
}

} // namespace
