/*
 * Imports one GraphML document from memory and checks the graph that comes out: element counts,
 * typed properties, a default value, a graph attribute and the subgraph tree. The expected numbers
 * are worked out from the fixture string, and values are looked up by position, so the order of
 * elements in the fixture matters as much as their content.
 */
#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

using namespace kst;

namespace {

// Of the five node elements, "box" and "deep" only wrap a graph, which leaves a, b and c.
const char* nested = R"(<?xml version="1.0"?>
<graphml xmlns="http://graphml.graphdrawing.org/xmlns">
  <key id="w" for="node" attr.name="weight" attr.type="double"><default>1.5</default></key>
  <key id="f" for="node" attr.name="flag" attr.type="boolean"/>
  <key id="c" for="edge" attr.name="count" attr.type="int"/>
  <key id="t" for="graph" attr.name="title" attr.type="string"/>
  <graph id="G" edgedefault="directed">
    <data key="t">top</data>
    <node id="a"><data key="w">2</data></node>
    <node id="box">
      <graph id="inner">
        <node id="b"><data key="f">true</data></node>
        <node id="deep">
          <graph id="deeper"><node id="c"/></graph>
        </node>
      </graph>
    </node>
    <edge source="a" target="b"><data key="c">7</data></edge>
    <edge source="b" target="c"/>
  </graph>
</graphml>)";

TEST(GraphML, ReadsTypedKeysDefaultsAndNestedGraphs) {
  ImportResult r = importGraphData(nested, "graphml", "nested.graphml");
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  EXPECT_EQ(g.numberOfNodes(), 3u); // the two containers carry no data and no edge
  EXPECT_EQ(g.numberOfEdges(), 2u);
  EXPECT_EQ(g.getName(), "G");
  std::string title;
  EXPECT_TRUE(g.getAttribute("title", title));
  EXPECT_EQ(title, "top");
  auto* weight = g.getLocalProperty<DoubleProperty>("weight");
  ASSERT_NE(weight, nullptr);
  EXPECT_EQ(weight->getNodeValue(g.nodes()[0]), 2.0);
  // Node b has no "w" data of its own, so it gets the key's default.
  EXPECT_EQ(weight->getNodeValue(g.nodes()[1]), 1.5);
  ASSERT_NE(g.getLocalProperty<BooleanProperty>("flag"), nullptr);
  ASSERT_NE(g.getLocalProperty<IntegerProperty>("count"), nullptr);
  EXPECT_EQ(g.getLocalProperty<IntegerProperty>("count")->getEdgeValue(g.edges()[0]), 7);
  ASSERT_EQ(g.numberOfSubGraphs(), 1u);
  Graph* inner = g.subGraphs()[0];
  EXPECT_EQ(inner->getName(), "inner");
  // Holds b and also c, which is declared one level further down in "deeper".
  EXPECT_EQ(inner->numberOfNodes(), 2u);
  ASSERT_EQ(inner->numberOfSubGraphs(), 1u);
  EXPECT_EQ(inner->subGraphs()[0]->getName(), "deeper");
  EXPECT_EQ(inner->subGraphs()[0]->numberOfNodes(), 1u);
}

} // namespace
