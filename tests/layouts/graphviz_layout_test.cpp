// Node positions from Graphviz's engines for graphs that are not trees.
#include <kestrin/Graph.h>
#include <kestrin/GraphvizLayout.h>
#include <kestrin/Property.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <utility>

namespace kst {

namespace {

// A cycle of `n` nodes with a chord, a loop and a parallel edge, and one node on its own.
std::unique_ptr<Graph> awkwardGraph(unsigned n) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  // The extra node, the last one, gets no edge below.
  g->addNodes(n + 1, &nodes);
  for (unsigned i = 0; i < n; ++i)
    g->addEdge(nodes[i], nodes[(i + 1) % n]);
  // Nodes 0 and 6 for n = 12. It is a chord only from n = 4 on: for 2 or 3, n / 2 is 1 and this
  // would double the cycle's own edge.
  g->addEdge(nodes[0], nodes[n / 2]);
  g->addEdge(nodes[0], nodes[n / 2]);
  g->addEdge(nodes[1], nodes[1]);
  return g;
}

} // namespace

TEST(GraphvizLayout, EveryEngineGivesEveryNodeAPlaceOfItsOwn) {
  for (const std::string& engine : graphvizEngines()) {
    auto g = awkwardGraph(12);
    LayoutProperty* layout = g->getLocalProperty(ViewLayout);
    std::string error;
    ASSERT_TRUE(graphvizLayout(*g, engine, *layout, error)) << engine << ": " << error;
    // Exact coordinates go into a set, so two nodes on one point leave it smaller than the node
    // count, 13 for n = 12.
    std::set<std::pair<float, float>> places;
    for (node n : g->nodes()) {
      const Coord c = layout->getNodeValue(n);
      EXPECT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && c.z == 0) << engine;
      places.insert({c.x, c.y});
    }
    EXPECT_EQ(places.size(), g->numberOfNodes()) << engine;
  }
}

TEST(GraphvizLayout, DotLaysOutSmallGraphsAndSfdpLargeOnes) {
  EXPECT_EQ(defaultGraphvizEngine(0), "dot");
  // The limit itself still belongs to dot.
  EXPECT_EQ(defaultGraphvizEngine(DotNodeLimit), "dot");
  EXPECT_EQ(defaultGraphvizEngine(DotNodeLimit + 1), "sfdp");
}

TEST(GraphvizLayout, AnUnknownEngineOrAnEmptyGraphChangesNothing) {
  auto g = awkwardGraph(4);
  LayoutProperty* layout = g->getLocalProperty(ViewLayout);
  std::string error;
  EXPECT_FALSE(graphvizLayout(*g, "lefty", *layout, error));
  EXPECT_NE(error.find("lefty"), std::string::npos) << error;
  // Nothing has written to the layout before, so a node away from the origin would mean the
  // refused call had moved it.
  for (node n : g->nodes())
    EXPECT_EQ(layout->getNodeValue(n), Coord(0, 0, 0));

  std::unique_ptr<Graph> empty(newGraph());
  // Cleared so that a message printed below comes from this call and not from the refused engine.
  error.clear();
  EXPECT_TRUE(graphvizLayout(*empty, "dot", *empty->getLocalProperty(ViewLayout), error)) << error;
}

} // namespace kst
