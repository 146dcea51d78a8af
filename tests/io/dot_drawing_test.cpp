// What the DOT reader and the Graphviz drawing make of Graphviz's own attributes: clusters
// titled by their labels (and named as before when written back), Graphviz's colour names,
// and a laid-out file dressed as Graphviz draws it.
#include <kestrin/GraphIO.h>
#include <kestrin/GraphvizDrawing.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace kst {
namespace {

ImportResult readDotText(const std::string& text) {
  return importGraphData(text, "dot", "t.gv");
}

std::string attribute(const Graph& g, const char* key) {
  std::string value = "(none)";
  g.getAttribute(key, value);
  return value;
}

TEST(DotClusters, ATitledClusterIsNamedByItsLabelAndWrittenBackUnderItsName) {
  const char* text = R"(digraph G {
    subgraph cluster_0 { label="process #1"; a; subgraph cluster_1 { label="inner\nstep"; b; }
                         subgraph cluster_4 { e; } }
    subgraph cluster_2 { c; }
    subgraph cluster_3 { label=<<b>html</b>>; d; }
    a -> b; b -> c; c -> d;
  })";
  ImportResult r = readDotText(text);
  ASSERT_TRUE(r) << r.error;
  const Graph& g = *r.graph;
  ASSERT_EQ(g.numberOfSubGraphs(), 3u);
  const Graph* first = g.subGraphs()[0];
  EXPECT_EQ(first->getName(), "process #1");
  EXPECT_EQ(attribute(*first, DotNameKey), "cluster_0");
  EXPECT_EQ(attribute(*first, "label"), "process #1");
  ASSERT_EQ(first->numberOfSubGraphs(), 2u);
  EXPECT_EQ(first->subGraphs()[0]->getName(), "inner step");
  // The label it inherits from the cluster around it does not name it.
  EXPECT_EQ(first->subGraphs()[1]->getName(), "cluster_4");
  // No label, or one that is markup: the name stays.
  EXPECT_EQ(g.subGraphs()[1]->getName(), "cluster_2");
  EXPECT_EQ(attribute(*g.subGraphs()[1], DotNameKey), "(none)");
  EXPECT_EQ(g.subGraphs()[2]->getName(), "cluster_3");

  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(exportGraph(g, out, "dot", error)) << error;
  EXPECT_NE(out.str().find("subgraph \"cluster_0\""), std::string::npos) << out.str();
  EXPECT_EQ(out.str().find("dot.name"), std::string::npos) << out.str();
  ImportResult back = readDotText(out.str());
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.graph->subGraphs()[0]->getName(), "process #1");
  EXPECT_EQ(attribute(*back.graph->subGraphs()[0], DotNameKey), "cluster_0");
}

// A Graphviz-laid file, as `dot -Tdot` writes it: a filled red box and a plain ellipse in a
// titled cluster, one directed edge.
constexpr const char* LaidOut = R"(digraph G {
  graph [bb="0,0,100,100"];
  node [label="\N"];
  subgraph cluster_0 { graph [bb="8,8,92,92", label="group", lp="50,80"];
    a [height=0.5, pos="50,70", shape=box, style=filled, fillcolor=red, width=0.75];
    b [height=0.5, pos="50,20", width=0.75];
  }
  a -> b [pos="e,50,38 50,52 50,48 50,44 50,40"];
})";

TEST(GraphvizDrawing, ALaidOutFileIsDressedAsGraphvizDrawsIt) {
  ImportResult r = readDotText(LaidOut);
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  const GraphvizBox box = graphvizBoundingBox(g);
  ASSERT_FALSE(box.empty());
  EXPECT_EQ(box.width(), 100);
  EXPECT_DOUBLE_EQ(graphvizZoom(box, 200, 100), 0.96);
  const node a = g.nodes()[0], b = g.nodes()[1];
  dressGraphvizDrawing(g, 1.0, Color(255, 255, 255), nullptr);
  const ColorProperty* fill = g.getProperty(ViewColor);
  EXPECT_EQ(fill->getNodeValue(a), Color(255, 0, 0));
  EXPECT_EQ(fill->getNodeValue(b), Color(255, 255, 255)); // not filled: the background
  EXPECT_EQ(g.getProperty(ViewSize)->getNodeValue(a), Size(54, 36, 1));
  EXPECT_EQ(g.getProperty(ViewShape)->getNodeValue(b), CircleGlyphId);
  // The cluster's box, its title and the arrowhead were added.
  EXPECT_EQ(g.numberOfNodes(), 5u);
  bool titled = false;
  for (node n : g.nodes())
    titled = titled || g.getProperty(ViewLabel)->getNodeValue(n) == "group";
  EXPECT_TRUE(titled);
}

TEST(GraphvizDrawing, AFileNotLaidOutByGraphvizHasNoBox) {
  ImportResult r = readDotText("digraph { a -> b; }");
  ASSERT_TRUE(r) << r.error;
  EXPECT_TRUE(graphvizBoundingBox(*r.graph).empty());
}

} // namespace
} // namespace kst
