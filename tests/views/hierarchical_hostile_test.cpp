// The Hierarchy explorer on hostile and extreme inputs: deep and wide graphs, degenerate
// graphs and measures, odd property names, and restored states that it did not write. Each
// case must end by itself, tell the user in an error box what the user must know (and nothing
// else), draw, and leave its input graph exactly as it was, but for the visual properties that
// the view adds with their default values when the input lacks them.
#include "../fuzz/GraphDump.h"

#include <Hierarchical.h>
#include <HierarchicalConfigWidget.h>
#include <kestrin/DataSet.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/MessageBoxAnswerer.h>
#include <kestrin/Property.h>
#include <kestrin/SceneImage.h>
#include <kestrin/VisualProperties.h>

#include <QApplication>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <unordered_set>
#include <vector>

using namespace kst;

namespace {

const std::vector<std::string> layouts{"Squarified Tree Map", "Geo Treemap",     "SunBurst",
                                       "Bubble Tree",         "Improved Walker", "Tree Radial"};
enum Hierarchy { Attributes = 0, Subgraphs = 1, Relation = 2 };

const std::string notATree = "The input graph is not a tree can't use it to generate the treemap";

// Sizes of the cases run in every preset: large enough to show a cost that grows faster than
// the input or a recursion as deep as it, small enough for the sanitizers.
constexpr unsigned Deep = 20000;
constexpr unsigned Wide = 20000;
constexpr unsigned NestedGraphs = 10000;
const std::string megabyte(1 << 20, 'M');

// The view's trace lines are not looked at here.
class QuietOutput {
public:
  QuietOutput() : previous_(std::cout.rdbuf(discarded_.rdbuf())) {}
  ~QuietOutput() { std::cout.rdbuf(previous_); }

private:
  std::ostringstream discarded_;
  std::streambuf* previous_;
};

// --- inputs --------------------------------------------------------------------------------

using GraphPtr = std::shared_ptr<Graph>;

GraphPtr emptyGraph() {
  return GraphPtr(newGraph());
}

// A rooted tree: node i > 0 hangs below node parent(i).
GraphPtr tree(unsigned count, const std::function<unsigned(unsigned)>& parent) {
  GraphPtr g = emptyGraph();
  std::vector<node> n;
  g->addNodes(count, &n);
  std::vector<std::pair<node, node>> ends;
  ends.reserve(count);
  for (unsigned i = 1; i < count; ++i)
    ends.emplace_back(n[parent(i)], n[i]);
  g->addEdges(ends);
  return g;
}

GraphPtr chain(unsigned count) {
  return tree(count, [](unsigned i) { return i - 1; });
}

GraphPtr star(unsigned count) {
  return tree(count, [](unsigned) { return 0u; });
}

// A root, three children, nine grandchildren: small enough to look at, deep enough to have
// inner nodes at two depths.
GraphPtr smallTree() {
  return tree(13, [](unsigned i) { return i < 4 ? 0 : (i - 4) / 3 + 1; });
}

// `g` with a double property "w" whose every node value is `value`.
GraphPtr withMeasure(GraphPtr g, double value) {
  g->getLocalProperty<DoubleProperty>("w")->setAllNodeValue(value);
  return g;
}

// `g` with a string property `name` whose node i holds value(i).
GraphPtr withStrings(GraphPtr g, const std::string& name,
                     const std::function<std::string(unsigned)>& value) {
  StringProperty* p = g->getLocalProperty<StringProperty>(name);
  unsigned i = 0;
  for (node n : g->nodes())
    p->setNodeValue(n, value(i++));
  return g;
}

// Subgraphs nested `depth` deep below the root, the innermost holding every node.
GraphPtr nested(GraphPtr g, unsigned depth) {
  Graph* inner = g.get();
  for (unsigned d = 0; d < depth; ++d)
    inner = inner->addSubGraph("level " + std::to_string(d));
  for (node n : g->getNodes())
    inner->addNode(n);
  return g;
}

// --- what a case does ----------------------------------------------------------------------

// The panel's settings, set as a person sets them and applied; empty fields stay as they are.
struct Settings {
  std::string layout{};
  int hierarchy = -1;
  std::vector<std::string> properties{};
  std::string measure{};
  bool bundle = false;
};

struct Snapshot {
  // Local property names of every graph of the hierarchy, in pre-order.
  std::vector<std::vector<std::string>> properties;
  std::string dump;
};

std::vector<const Graph*> allGraphs(const Graph& root) {
  std::vector<const Graph*> graphs{&root};
  for (Graph* g : root.getDescendantGraphs())
    graphs.push_back(g);
  return graphs;
}

Snapshot snapshot(const Graph& root) {
  Snapshot s;
  for (const Graph* g : allGraphs(root))
    s.properties.push_back(g->localPropertyNames());
  s.dump = fuzz::exactDump(root);
  return s;
}

DataSet stateWith(const DataSet& config) {
  DataSet configuration, data, state;
  configuration.set("HierarchicalConfig", config);
  data.set("configuration", configuration);
  state.set("data", data);
  return state;
}

// Drives the view as a person and the framework do. Changes that the case makes to the input
// itself go through `changeInput`, which takes the snapshot that the input is compared with
// again afterwards.
class Driver {
public:
  Driver(Hierarchical& view, Graph& input, Snapshot& before)
      : view(view), input(input), before_(before) {}
  HierarchicalConfigWidget& panel() const { return *view.configurationPanel(); }

  void apply(const Settings& s) {
    HierarchicalConfigWidget& p = panel();
    if (!s.layout.empty()) {
      for (int i = 2; i < p.layoutComboBox->count(); ++i)
        if (p.layoutComboBox->itemText(i).toStdString() == s.layout)
          p.layoutComboBox->setCurrentIndex(i);
      EXPECT_EQ(p.layoutComboBox->currentText().toStdString(), s.layout);
    }
    if (s.hierarchy >= 0) p.hierarchyType->setCurrentIndex(s.hierarchy);
    if (!s.properties.empty()) p.widget->setSelectedProperties(s.properties);
    if (!s.measure.empty()) {
      const int at = p.measure->findText(QString::fromStdString(s.measure));
      EXPECT_GE(at, 0) << "no measure " << s.measure;
      p.measure->setCurrentIndex(at);
    }
    p.bundling->setChecked(s.bundle);
    view.applySettings();
  }
  // Every layout in turn, with the other settings of `s`.
  void applyEachLayout(Settings s) {
    for (const std::string& layout : layouts) {
      s.layout = layout;
      apply(s);
    }
  }
  void restore(const DataSet& state) { view.setState(state); }
  void restoreConfig(const DataSet& config) { restore(stateWith(config)); }
  void changeInput(const std::function<void(Graph&)>& change) {
    change(input);
    before_ = snapshot(input);
  }

  Hierarchical& view;
  Graph& input;

private:
  Snapshot& before_;
};

struct Case {
  std::string name;
  std::function<GraphPtr()> input;
  std::function<void(Driver&)> drive;
  // The texts of the error boxes that the case must show, in order.
  std::vector<std::string> boxes;
};

void PrintTo(const Case& c, std::ostream* out) {
  *out << c.name;
}

// --- checks --------------------------------------------------------------------------------

// The input as it was before the view saw it, but for properties that the view added holding
// their default values only.
void expectUnchanged(const Graph& root, const Snapshot& before) {
  const std::vector<const Graph*> graphs = allGraphs(root);
  ASSERT_EQ(graphs.size(), before.properties.size()) << "subgraphs added or deleted";
  std::unordered_set<std::string> added;
  for (size_t i = 0; i < graphs.size(); ++i) {
    const Graph* g = graphs[i];
    const std::vector<std::string>& old = before.properties[i];
    for (const std::string& name : g->localPropertyNames()) {
      if (std::find(old.begin(), old.end(), name) != old.end()) continue;
      const PropertyInterface* p = g->getLocalProperty(name);
      for (node n : g->nodes())
        ASSERT_FALSE(p->hasNonDefaultNodeValue(n)) << "the view wrote into \"" << name << "\"";
      for (edge e : g->edges())
        ASSERT_FALSE(p->hasNonDefaultEdgeValue(e)) << "the view wrote into \"" << name << "\"";
      added.insert(name);
    }
  }
  for (const std::vector<std::string>& old : before.properties)
    for (const std::string& name : old)
      ASSERT_EQ(added.count(name), 0u) << "\"" << name << "\" added where it was not";
  const std::string after = fuzz::exactDump(root, added);
  if (after != before.dump) {
    // The dumps may be megabytes: show where they part.
    const auto [b, a] = std::mismatch(before.dump.begin(), before.dump.end(), after.begin());
    const size_t at = size_t(b - before.dump.begin());
    ADD_FAILURE() << "the input changed at byte " << at << ": before \""
                  << before.dump.substr(at, 80) << "\", after \"" << after.substr(at, 80) << "\"";
  }
}

// Positions and sizes that the scene can draw: finite. Only a rebuild stopped by an error box
// lays nothing out.
void expectFiniteDrawing(const Hierarchical& view, bool stoppedByABox) {
  Graph* shown = view.displayedGraph();
  ASSERT_NE(shown, nullptr);
  const LayoutProperty* layout = shown->findProperty(ViewLayout);
  const SizeProperty* size = shown->findProperty(ViewSize);
  if (!layout || !size) {
    EXPECT_TRUE(stoppedByABox) << "a rebuild that showed no error box drew without "
                               << (layout ? "sizes" : "positions");
    return;
  }
  for (node n : shown->nodes()) {
    const Coord c = layout->getNodeValue(n);
    const Size s = size->getNodeValue(n);
    ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z))
        << "node " << n.id << " at " << c.x << "," << c.y << "," << c.z;
    ASSERT_TRUE(std::isfinite(s.w) && std::isfinite(s.h) && std::isfinite(s.d))
        << "node " << n.id << " sized " << s.w << "x" << s.h;
  }
}

// --- the cases -----------------------------------------------------------------------------

DataSet config(const std::function<void(DataSet&)>& fill) {
  DataSet c;
  fill(c);
  return c;
}

// A state whose value at `key` (a path of keys) has a type that the view never writes there.
DataSet stateWithAt(const std::vector<std::string>& path, int wrong) {
  DataSet value;
  value.set(path.back(), wrong);
  for (auto key = path.rbegin() + 1; key != path.rend(); ++key) {
    DataSet outer;
    outer.set(*key, value);
    value = outer;
  }
  return value;
}

std::vector<Case> deepCases() {
  std::vector<Case> cases;
  cases.push_back({"ChainByRelationEachLayout",
                   [] { return withMeasure(chain(Deep), 1); },
                   [](Driver& d) { d.applyEachLayout({.hierarchy = Relation, .measure = "w"}); },
                   {}});
  cases.push_back({"NestedSubgraphsByHierarchy",
                   [] { return nested(smallTree(), NestedGraphs); },
                   [](Driver& d) {
                     d.applyEachLayout({.hierarchy = Subgraphs});
                     EXPECT_EQ(d.view.treeGraph()->numberOfNodes(), NestedGraphs + 13u);
                   },
                   {}});
  cases.push_back(
      {"ChainByAttributesOfOneValueEach",
       [] { return withStrings(chain(Deep), "id", [](unsigned i) { return std::to_string(i); }); },
       [](Driver& d) {
         d.apply({.layout = "Bubble Tree", .hierarchy = Attributes, .properties = {"id"}});
       },
       {}});
  return cases;
}

// One table of wide inputs, each case a few lines: one list reads clearer than helpers.
std::vector<Case> wideCases() {
  std::vector<Case> cases;
  cases.push_back({"StarByRelationEachLayout",
                   [] { return withMeasure(star(Wide), 2); },
                   [](Driver& d) { d.applyEachLayout({.hierarchy = Relation, .measure = "w"}); },
                   {}});
  cases.push_back(
      {"DistinctValuesOfOneAttributeEachLayout",
       [] {
         return withStrings(star(Wide), "tag", [](unsigned i) { return "t" + std::to_string(i); });
       },
       [](Driver& d) { d.applyEachLayout({.hierarchy = Attributes, .properties = {"tag"}}); },
       {}});
  cases.push_back(
      {"MegabyteLabelsAndGroupValues",
       [] {
         GraphPtr g = withStrings(smallTree(), "big",
                                  [](unsigned i) { return megabyte + std::to_string(i % 2); });
         g->getLocalProperty<StringProperty>(std::string(ViewLabel.name))
             ->setAllNodeValue(megabyte);
         return g;
       },
       [](Driver& d) { d.applyEachLayout({.hierarchy = Attributes, .properties = {"big"}}); },
       {}});
  cases.push_back({"MegabyteGraphNames",
                   [] {
                     GraphPtr g = smallTree();
                     g->setName(megabyte);
                     g->addSubGraph(megabyte + "sub")->addNode(g->nodes().front());
                     return g;
                   },
                   [](Driver& d) { d.applyEachLayout({.hierarchy = Subgraphs}); },
                   {}});
  // Spaces, quotes, non-ASCII, control characters, an empty name, a NUL byte, and bytes that
  // are no UTF-8 (which readers accept), two names apart by such a byte only.
  const std::vector<std::string> odd{"with space",
                                     "\"quoted\" 'too'",
                                     "\xc3\xa9t\xc3\xa9 \xe2\x88\x9e",
                                     "tab\tnew\nline\x01\x7f",
                                     "",
                                     std::string("nul\0byte", 8),
                                     "bytes \xff",
                                     "bytes \xfe\xc3"};
  cases.push_back({"OddPropertyNamesAsLevelsAndMeasure",
                   [odd] {
                     GraphPtr g = smallTree();
                     for (const std::string& name : odd)
                       withStrings(g, name, [](unsigned i) { return std::to_string(i % 3); });
                     g->getLocalProperty<DoubleProperty>(odd[2] + " w")->setAllNodeValue(3);
                     DoubleProperty* w = g->getLocalProperty<DoubleProperty>(odd[6] + " w");
                     for (node n : g->nodes())
                       w->setNodeValue(n, 1 + n.id);
                     return g;
                   },
                   [odd](Driver& d) {
                     d.applyEachLayout(
                         {.hierarchy = Attributes, .properties = odd, .measure = odd[2] + " w"});
                     EXPECT_EQ(d.panel().widget->getSelectedGraphProperties(), odd);
                     // Each name is one level of three groups (every name splits the nodes
                     // alike), above the thirteen copies.
                     EXPECT_EQ(d.view.treeGraph()->numberOfNodes(), 13u + odd.size() * 3u);
                     // The second measure's name is no UTF-8; a squarified treemap sizes two
                     // leaves of one group by their distinct values.
                     d.apply({.layout = "Squarified Tree Map", .measure = odd[6] + " w"});
                     const SizeProperty* size = d.view.displayedGraph()->getProperty(ViewSize);
                     const std::vector<node> leaves{d.input.nodes()[4], d.input.nodes()[7]};
                     EXPECT_NE(size->getNodeValue(d.view.inputToDisplayed(leaves[0])),
                               size->getNodeValue(d.view.inputToDisplayed(leaves[1])))
                         << "the measure was not used";
                   },
                   {}});
  cases.push_back({"OddPropertyNamesRestored",
                   [odd] {
                     GraphPtr g = smallTree();
                     for (const std::string& name : odd)
                       withStrings(g, name, [](unsigned i) { return std::to_string(i % 2); });
                     return g;
                   },
                   [odd](Driver& d) {
                     DataSet selected;
                     for (size_t i = 0; i < odd.size(); ++i)
                       selected.set("prop" + std::to_string(i), odd[i]);
                     d.restoreConfig(config([&](DataSet& c) {
                       c.set("selectedProperties", selected);
                       c.set("hierarchyType", 0);
                     }));
                     EXPECT_EQ(d.panel().widget->getSelectedGraphProperties(), odd);
                   },
                   {}});
  return cases;
}

// One table of degenerate inputs, each case a few lines: one list reads clearer than helpers.
std::vector<Case> degenerateCases() {
  std::vector<Case> cases;
  for (const auto& [hierarchy, name] : std::vector<std::pair<Hierarchy, std::string>>{
           {Attributes, "Attributes"}, {Subgraphs, "Subgraphs"}, {Relation, "Relation"}}) {
    // The empty graph is not a tree: by relation, each of the seven rebuilds says so.
    std::vector<std::string> boxes;
    if (hierarchy == Relation) boxes.assign(layouts.size() + 1, notATree);
    cases.push_back({"EmptyGraphBy" + name, emptyGraph,
                     [h = hierarchy](Driver& d) {
                       d.applyEachLayout({.hierarchy = h});
                       d.apply({.bundle = true});
                     },
                     boxes});
    cases.push_back({"OneNodeBy" + name,
                     [] {
                       GraphPtr g = emptyGraph();
                       g->addNode();
                       return withMeasure(g, 1);
                     },
                     [h = hierarchy](Driver& d) {
                       d.applyEachLayout({.hierarchy = h, .properties = {"w"}, .measure = "w"});
                       d.apply({.bundle = true});
                     },
                     {}});
  }
  cases.push_back({"AllNodesInOneGroup",
                   [] { return withStrings(smallTree(), "g", [](unsigned) { return "same"; }); },
                   [](Driver& d) {
                     d.applyEachLayout({.hierarchy = Attributes, .properties = {"g", "g"}});
                   },
                   {}});
  cases.push_back({"AllNodesInOneSubgraph",
                   [] { return nested(smallTree(), 1); },
                   [](Driver& d) { d.applyEachLayout({.hierarchy = Subgraphs}); },
                   {}});
  const double inf = std::numeric_limits<double>::infinity();
  for (const auto& [value, name] : std::vector<std::pair<double, std::string>>{
           {0, "Zero"},
           {-4, "Negative"},
           {std::numeric_limits<double>::quiet_NaN(), "NaN"},
           {inf, "Infinite"},
           {-inf, "MinusInfinite"},
           {std::numeric_limits<double>::max(), "Largest"},
           {std::numeric_limits<double>::denorm_min(), "Smallest"}})
    for (const auto& [hierarchy, how] : std::vector<std::pair<Hierarchy, std::string>>{
             {Attributes, "Attributes"}, {Relation, "Relation"}})
      cases.push_back({"Measure" + name + "By" + how,
                       [v = value] {
                         GraphPtr g = withMeasure(smallTree(), v);
                         return withStrings(g, "g",
                                            [](unsigned i) { return std::to_string(i % 2); });
                       },
                       [h = hierarchy](Driver& d) {
                         d.applyEachLayout({.hierarchy = h, .properties = {"g"}, .measure = "w"});
                       },
                       {}});
  cases.push_back({"MeasureDeletedBetweenTwoReloads",
                   [] { return withMeasure(smallTree(), 2); },
                   [](Driver& d) {
                     d.apply(
                         {.layout = "Squarified Tree Map", .hierarchy = Relation, .measure = "w"});
                     d.changeInput([](Graph& g) { g.delLocalProperty("w"); });
                     d.view.reload(true);
                     EXPECT_EQ(d.panel().measure->currentText().toStdString(), "none");
                     d.applyEachLayout({});
                   },
                   {}});
  cases.push_back(
      {"SelectedPropertiesDeleted",
       [] {
         GraphPtr g =
             withStrings(smallTree(), "a", [](unsigned i) { return std::to_string(i % 2); });
         return withStrings(g, "b", [](unsigned i) { return std::to_string(i % 3); });
       },
       [](Driver& d) {
         d.apply({.layout = "SunBurst", .hierarchy = Attributes, .properties = {"a", "b"}});
         d.changeInput([](Graph& g) {
           g.delLocalProperty("a");
           g.delLocalProperty("b");
         });
         d.view.reload(true);
         d.view.reload(false);
         d.applyEachLayout({});
       },
       {}});
  const std::string missing =
      (std::filesystem::temp_directory_path() / "no such texture.png").string();
  const std::string directory = std::filesystem::temp_directory_path().string();
  for (const auto& [path, name] : std::vector<std::pair<std::string, std::string>>{
           {missing, "Missing"}, {directory, "ADirectory"}, {"", "Empty"}})
    cases.push_back(
        {"Texture" + name,
         [p = path] {
           GraphPtr g = smallTree();
           g->getLocalProperty<StringProperty>(std::string(ViewTexture.name))->setAllNodeValue(p);
           return g;
         },
         [](Driver& d) { d.applyEachLayout({.hierarchy = Relation}); },
         {}});
  cases.push_back({"CycleByRelation",
                   [] {
                     GraphPtr g = smallTree();
                     g->addEdge(g->nodes().back(), g->nodes().front());
                     return g;
                   },
                   [](Driver& d) {
                     d.apply({.layout = "Bubble Tree", .hierarchy = Relation});
                     d.view.reload(true);
                   },
                   {notATree, notATree}});
  return cases;
}

// One table of damaged saved states, each case a few lines: one list reads clearer than helpers.
std::vector<Case> restoredStateCases() {
  std::vector<Case> cases;
  // Every key missing, at each level of the state.
  const std::vector<std::pair<std::string, DataSet>> missing{
      {"Nothing", DataSet()},
      {"NoConfiguration", stateWithAt({"data", "parameters", "unknown"}, 1)},
      {"NoPanelSettings", stateWithAt({"data", "configuration", "unknown"}, 1)},
      {"EmptyPanelSettings", stateWith(DataSet())}};
  for (const auto& [name, state] : missing)
    cases.push_back({"StateWith" + name,
                     smallTree,
                     [s = state](Driver& d) {
                       d.restore(s);
                       d.applyEachLayout({});
                     },
                     {}});
  // Each key with a type that the view never writes there.
  for (const std::vector<std::string>& path : std::vector<std::vector<std::string>>{
           {"data"},
           {"data", "parameters"},
           {"data", "configuration"},
           {"data", "configuration", "HierarchicalConfig"},
           {"data", "configuration", "HierarchicalConfig", "selectedProperties"},
           {"data", "configuration", "HierarchicalConfig", "layoutAlgorithm"},
           {"data", "configuration", "HierarchicalConfig", "measure"},
           {"data", "configuration", "HierarchicalConfig", "bundleEdges"}}) {
    std::string name = "WrongType";
    for (const std::string& key : path)
      name += "_" + key;
    cases.push_back({name,
                     smallTree,
                     [p = path](Driver& d) {
                       d.restore(stateWithAt(p, 7));
                       d.applyEachLayout({});
                     },
                     {}});
  }
  cases.push_back(
      {"WrongTypesInsidePanelSettings",
       [] {
         return withStrings(smallTree(), "g", [](unsigned i) { return std::to_string(i % 2); });
       },
       [](Driver& d) {
         DataSet selected;
         selected.set("prop0", 3.5);
         selected.set("prop1", std::string("g"));
         selected.set("prop2", selected);
         d.restoreConfig(config([&](DataSet& c) {
           c.set("selectedProperties", selected);
           c.set("hierarchyType", std::string("1"));
           c.set("layoutAlgorithm", 2.0);
           c.set("bundleEdges", std::string("yes"));
         }));
         EXPECT_EQ(d.panel().widget->getSelectedGraphProperties(), std::vector<std::string>{"g"});
         EXPECT_EQ(d.panel().hierarchyType->currentIndex(), 0);
         d.applyEachLayout({});
       },
       {}});
  cases.push_back({"UnknownKeys",
                   smallTree,
                   [](Driver& d) {
                     DataSet c = config([](DataSet& c) {
                       c.set("layoutAlgorithm", std::string("Bubble Tree"));
                       c.set("someday", std::string("maybe"));
                       c.set("nested", stateWithAt({"a", "b", "c"}, 1));
                     });
                     DataSet state = stateWith(c);
                     state.set("extra", 1);
                     d.restore(state);
                     EXPECT_EQ(d.panel().layoutComboBox->currentText().toStdString(),
                               "Bubble Tree");
                   },
                   {}});
  for (const std::string& layout : {std::string("No such layout"), std::string(""), megabyte})
    cases.push_back({"LayoutNamingNoAlgorithm" + std::to_string(layout.size()),
                     smallTree,
                     [layout](Driver& d) {
                       d.restoreConfig(config([&](DataSet& c) {
                         c.set("layoutAlgorithm", layout);
                         c.set("hierarchyType", 2);
                       }));
                       d.apply({.bundle = true});
                       d.applyEachLayout({});
                     },
                     {}});
  for (int type : {-1, 3, 99, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()})
    cases.push_back({"HierarchyType" + std::string(type < 0 ? "Minus" : "") +
                         std::to_string(type < 0 ? -(long long)type : type),
                     smallTree,
                     [type](Driver& d) {
                       d.restoreConfig(config([&](DataSet& c) { c.set("hierarchyType", type); }));
                       d.applyEachLayout({});
                       d.apply({.bundle = true});
                     },
                     {}});
  cases.push_back({"TenThousandSelectedProperties",
                   [] {
                     GraphPtr g = smallTree();
                     withStrings(g, "g", [](unsigned i) { return std::to_string(i % 2); });
                     return withStrings(g, "h", [](unsigned i) { return std::to_string(i % 3); });
                   },
                   [](Driver& d) {
                     DataSet selected;
                     for (int i = 0; i < 10000; ++i)
                       selected.set("prop" + std::to_string(i), i % 3 == 0 ? std::string("g")
                                                                : i % 3 == 1
                                                                    ? "missing " + std::to_string(i)
                                                                    : std::string("h"));
                     d.restoreConfig(config([&](DataSet& c) {
                       c.set("selectedProperties", selected);
                       c.set("layoutAlgorithm", std::string("Bubble Tree"));
                       c.set("hierarchyType", 0);
                     }));
                     d.applyEachLayout({});
                   },
                   {}});
  return cases;
}

// A million nodes deep or wide, the sizes that people open. The Voronoi treemap and the
// sunburst take 10 to 70 s for a million (the whole rebuild, its picture and the input's
// dumps; a chain is the dearest), so they are shown a hundred thousand here, as is every
// layout under the sanitizers, which are ten times slower.
unsigned fullSizeFor(const std::string& layout) {
#if defined(__SANITIZE_ADDRESS__)
  (void)layout;
  return 100000;
#else
  const bool cheap = layout == "Squarified Tree Map" || layout == "Bubble Tree" ||
                     layout == "Improved Walker" || layout == "Tree Radial";
  return cheap ? 1000000 : 100000;
#endif
}

std::vector<Case> fullSizeCases() {
  std::vector<Case> cases;
  for (const std::string& layout : layouts) {
    std::string name = layout;
    std::erase(name, ' ');
    const unsigned size = fullSizeFor(layout);
    cases.push_back({"ChainByRelation" + name,
                     [size] { return chain(size); },
                     [layout](Driver& d) { d.apply({.layout = layout, .hierarchy = Relation}); },
                     {}});
    cases.push_back({"StarByRelation" + name,
                     [size] { return star(size); },
                     [layout](Driver& d) { d.apply({.layout = layout, .hierarchy = Relation}); },
                     {}});
    cases.push_back({"DistinctValues" + name,
                     [size] {
                       return withStrings(star(size), "tag",
                                          [](unsigned i) { return std::to_string(i); });
                     },
                     [layout](Driver& d) {
                       d.apply({.layout = layout, .hierarchy = Attributes, .properties = {"tag"}});
                     },
                     {}});
  }
  return cases;
}

// --- the test ------------------------------------------------------------------------------

class HostileView : public ::testing::TestWithParam<Case> {
protected:
  ~HostileView() override { deleteViewAndPanels(view.release()); }
  std::unique_ptr<Hierarchical> view = std::make_unique<Hierarchical>(nullptr);
};

TEST_P(HostileView, EndsTellsWhatMattersDrawsAndLeavesTheInputAlone) {
  const Case& c = GetParam();
  const GraphPtr input = c.input();
  Snapshot before = snapshot(*input);
  MessageBoxAnswerer boxes;
  {
    QuietOutput quiet;
    view->setGraph(input.get());
    Driver driver(*view, *input, before);
    c.drive(driver);
  }
  std::vector<std::string> texts;
  for (const MessageBoxAnswerer::Box& box : boxes.answered())
    texts.push_back(box.text);
  EXPECT_EQ(texts, c.boxes);
  expectFiniteDrawing(*view, !c.boxes.empty());
  std::string error;
  const QImage picture =
      renderSceneImage(*view->getScene(), QSize(160, 100), RenderBackend::Auto, &error);
  EXPECT_FALSE(picture.isNull()) << error;
  expectUnchanged(*input, before);
}

std::string caseName(const ::testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(FullSize, HostileView, ::testing::ValuesIn(fullSizeCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Deep, HostileView, ::testing::ValuesIn(deepCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Wide, HostileView, ::testing::ValuesIn(wideCases()), caseName);
INSTANTIATE_TEST_SUITE_P(Degenerate, HostileView, ::testing::ValuesIn(degenerateCases()), caseName);
INSTANTIATE_TEST_SUITE_P(RestoredState, HostileView, ::testing::ValuesIn(restoredStateCases()),
                         caseName);

} // namespace
