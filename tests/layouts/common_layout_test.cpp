// Behaviour shared by the five tree layouts: registration, refusal of non-trees without
// writing anything, determinism, deep chains, cancellation, small trees.
#include "TestTrees.h"

#include <kestrin/Algorithm.h>
#include <kestrin/PluginLister.h>
#include <kestrin/PluginProgress.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace kst::test {

namespace {

// Most tests below loop over this list, so a new layout has to be added here to be covered by
// them.
const std::vector<std::string> layoutNames = {SquarifiedTreeMapName, SunBurstName, BubbleTreeName,
                                              ImprovedWalkerName, TreeRadialName};

// Runs a layout the way the view does: on a subgraph, into the root graph's ViewLayout.
bool runLayout(Graph* g, const std::string& name, std::string& error, DataSet* params = nullptr,
               PluginProgress* progress = nullptr) {
  // getProperty also finds inherited properties. When the root already has ViewLayout, a run on a
  // subgraph writes there and the subgraph gets no local copy.
  return applyTreeLayout(*g, name, error, params, progress, g->getProperty(ViewLayout));
}

// Flattens each property visible from g, local or inherited, into its name followed by its node
// values as text. Two snapshots are equal only if the properties, their order and these values all
// agree, so a property that a run creates shows up as well. Edge values are not included.
std::vector<std::string> snapshot(Graph* g, const std::string& skip = std::string()) {
  std::vector<std::string> values;
  for (const std::string& name : g->propertyNames()) {
    if (name == skip) continue;
    PropertyInterface* p = g->getProperty(name);
    values.push_back(name);
    for (node v : g->nodes())
      values.push_back(p->getNodeStringValue(v));
  }
  return values;
}

// Asks for cancellation at the first progress report, so a layout meets it as early as it can.
class CancellingProgress : public SimplePluginProgress {
public:
  ProgressState progress(int, int) override { return KST_CANCEL; }
};

} // namespace

TEST(TreeLayouts, RegisteredUnderTheirNames) {
  for (const std::string& name : layoutNames) {
    EXPECT_TRUE(PluginLister::instance()->pluginExists(name)) << name;
    EXPECT_GE(PluginLister::instance()->pluginInformation(name).id(), 0);
  }
}

// Callers run a tree layout from what it declares: its kind matches the class it is, and
// every parameter it declares has a default within its range or choices.
TEST(TreeLayouts, DeclareHowTheyRun) {
  std::vector<std::string> declared = treeLayoutNames();
  // The library may declare more layouts than this file lists, so the test looks for each name
  // instead of comparing the two lists.
  for (const std::string& name : layoutNames)
    EXPECT_NE(std::find(declared.begin(), declared.end(), name), declared.end()) << name;
  EXPECT_NE(std::find(declared.begin(), declared.end(), "Geo Treemap"), declared.end());
  for (const std::string& name : declared) {
    SCOPED_TRACE(name);
    TreeLayoutTraits traits;
    ASSERT_TRUE(findTreeLayout(name, traits));
    // The unique_ptr takes ownership of the new plugin object, which is needed only to look at its
    // class.
    std::unique_ptr<Plugin> p(PluginLister::instance()->getPluginObject<Plugin>(name, nullptr));
    EXPECT_EQ(traits.propertyAlgorithm, dynamic_cast<LayoutAlgorithm*>(p.get()) != nullptr);
    for (const TreeLayoutParameter& param : traits.parameters) {
      if (!param.choices.empty()) {
        EXPECT_NE(std::find(param.choices.begin(), param.choices.end(), param.defaultValue),
                  param.choices.end())
            << param.name;
        // A parameter with choices has a text default, on which std::stod below could throw.
        continue;
      }
      const double v = std::stod(param.defaultValue);
      EXPECT_TRUE(param.min <= v && v <= param.max) << param.name;
    }
  }
  TreeLayoutTraits none;
  // An unknown name has to fail both in the lookup and in the run, and the run's message must
  // repeat it.
  EXPECT_FALSE(findTreeLayout("Walker", none));
  std::unique_ptr<Graph> g(newGraph());
  std::string error;
  EXPECT_FALSE(applyTreeLayout(*g, "Walker", error));
  EXPECT_NE(error.find("Walker"), std::string::npos);
}

TEST(TreeLayouts, NotATreeFailsAndWritesNothing) {
  for (const std::string& name : layoutNames) {
    for (int shape = 0; shape < 3; ++shape) {
      SCOPED_TRACE(name + " shape " + std::to_string(shape));
      std::unique_ptr<Graph> g(newGraph());
      // Creating the property on the root first gives the subgraph one to inherit, which the final
      // check on its local properties depends on.
      g->getLocalProperty(ViewLayout);
      std::vector<node> v;
      // Shape 0 is a graph without nodes. Shape 1 is a cycle of three nodes with a fourth left
      // alone, and shape 2 is two separate edges whose roots are v[0] and v[2].
      g->addNodes(shape == 0 ? 0 : 4, &v);
      if (shape == 1) { // cycle
        g->addEdge(v[0], v[1]), g->addEdge(v[1], v[2]), g->addEdge(v[2], v[0]);
      } else if (shape == 2) { // two roots
        g->addEdge(v[0], v[1]), g->addEdge(v[2], v[3]);
      }
      Graph* sub = g->addCloneSubGraph("tree");
      // Taken after the property and the subgraph are set up, so any difference later comes from
      // the refused run.
      const auto before = snapshot(g.get());
      std::string error;
      EXPECT_FALSE(runLayout(sub, name, error));
      EXPECT_NE(error.find(shape == 0 ? "empty" : "not a tree"), std::string::npos) << error;
      EXPECT_EQ(snapshot(g.get()), before);
      EXPECT_TRUE(sub->localPropertyNames().empty());
    }
  }
}

TEST(TreeLayouts, DeterministicAndFinite) {
  for (const std::string& name : layoutNames) {
    SCOPED_TRACE(name);
    std::vector<std::string> first;
    for (int run = 0; run < 2; ++run) {
      TestTree t = makeTree("random", randomParents(400, 11, 30));
      DataSet params;
      DoubleProperty* metric = randomMetric(t, 12);
      // One node has no usable metric, and the layout must not let that NaN spread into positions
      // or sizes. The metric itself is left out of the snapshot below, since its own text would
      // trip the search.
      metric->setNodeValue(t.nodes[399], std::nan(""));
      params.set("metric", static_cast<PropertyInterface*>(metric)); // accepted untyped too
      std::string error;
      ASSERT_TRUE(runLayout(t.graph.get(), name, error, &params)) << error;
      std::vector<std::string> values = snapshot(t.graph.get(), "metric");
      // The list holds property names as well as values, so a property with "nan" or "inf" in its
      // name would fail here too.
      for (const std::string& s : values) {
        EXPECT_EQ(s.find("nan"), std::string::npos) << s;
        EXPECT_EQ(s.find("inf"), std::string::npos) << s;
      }
      if (run == 0) {
        first = values;
      } else {
        EXPECT_EQ(values, first);
      }
    }
  }
}

TEST(TreeLayouts, SameOutputOnAnyThreadCount) {
  // Levels wide enough to be shared among threads.
  for (const std::string& name : layoutNames) {
    SCOPED_TRACE(name);
    std::vector<std::string> first;
    for (unsigned threads : {1u, 4u}) {
      // The size follows the library's own threshold, so the test keeps reaching the threaded path
      // if that constant changes.
      TestTree t = makeTree("broom", broomParents(int(TreeHierarchy::WideLevel) + 2000));
      DataSet params;
      params.set("metric", randomMetric(t, 5));
      params.set("max_thread", threads);
      std::string error;
      ASSERT_TRUE(runLayout(t.graph.get(), name, error, &params)) << error;
      // The single-threaded run comes first and serves as the reference for the run with four
      // threads.
      if (threads == 1)
        first = snapshot(t.graph.get());
      else
        EXPECT_EQ(snapshot(t.graph.get()), first);
    }
  }
}

TEST(TreeLayouts, DeepChainAndSmallTrees) {
  for (const std::string& name : layoutNames) {
    SCOPED_TRACE(name);
    // With one node, front and back are the same. With two, the nodes must not end up on the same
    // spot. A chain of 100000 would exhaust the call stack of a layout that recursed once per
    // level.
    for (int n : {1, 2, 100000}) {
      TestTree t = makeTree("chain", chainParents(n));
      std::string error;
      ASSERT_TRUE(runLayout(t.graph.get(), name, error)) << error;
      auto* layout = t.graph->getProperty(ViewLayout);
      for (node v : {t.nodes.front(), t.nodes.back()})
        EXPECT_TRUE(finite(layout->getNodeValue(v)));
      if (n == 2) {
        EXPECT_NE(layout->getNodeValue(t.nodes[0]), layout->getNodeValue(t.nodes[1]));
      }
    }
  }
}

TEST(TreeLayouts, CancelledRunWritesNothing) {
  for (const std::string& name : layoutNames) {
    SCOPED_TRACE(name);
    TestTree t = makeTree("star", starParents(1000));
    // The property exists before the run, so the layout has somewhere to write and an untouched
    // default afterwards means something.
    t.graph->getLocalProperty(ViewLayout);
    CancellingProgress progress;
    std::string error;
    EXPECT_FALSE(runLayout(t.graph.get(), name, error, nullptr, &progress));
    auto* layout = t.graph->getLocalProperty(ViewLayout);
    EXPECT_FALSE(layout->hasNonDefaultNodeValue(t.nodes[1]));
    // Cancelling must not even leave an empty polygon property behind.
    EXPECT_FALSE(t.graph->existProperty(ViewPolygonCoords));
  }
}

TEST(TreeLayouts, ProgressIsReported) {
  TestTree t = makeTree("star", starParents(1000));
  SimplePluginProgress progress;
  std::string error;
  ASSERT_TRUE(runLayout(t.graph.get(), TreeRadialName, error, nullptr, &progress));
  EXPECT_GT(progress.step(), 0);
  // The total must equal the 1000 given to starParents, so a layout that reported percentages
  // would fail.
  EXPECT_EQ(progress.maxStep(), 1000);
}

} // namespace kst::test
