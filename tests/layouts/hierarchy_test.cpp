// The shared tree model: order, ranges, weights and the refusal of non-trees.
#include "TestTrees.h"

#include <kestrin/TreeHierarchy.h>

#include <gtest/gtest.h>

#include <limits>

namespace kst::test {

// Builds small trees, graphs that break one tree rule each, a wide three-level tree and a long
// chain, and checks what TreeHierarchy::build makes of them. An index into the resulting arrays is
// a breadth-first position, not a node id: nodes[i] leads back to the graph, and the children of i
// sit from childBegin[i] up to childBegin[i + 1]. An accepted graph has its arrays compared with
// hand-computed values or with a second build. A refused one must return false with a telling
// message.
TEST(TreeHierarchy, BreadthFirstWithContiguousChildrenInChildOrder) {
  // 0 -> (1, 2), 1 -> (3), 2 -> (4, 5); node 2's edges are added before node 1's.
  TestTree t = makeTree("t", {-1, 0, 0, 1, 2, 2});
  TreeHierarchy h;
  std::string error;
  ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error)) << error;
  ASSERT_EQ(h.size(), 6u);
  EXPECT_EQ(h.nodes[0], t.nodes[0]);
  EXPECT_EQ(h.nodes[1], t.nodes[1]);
  EXPECT_EQ(h.nodes[2], t.nodes[2]);
  EXPECT_EQ(h.childCount(0), 2u);
  EXPECT_EQ(h.childCount(1), 1u);
  EXPECT_EQ(h.childCount(2), 2u);
  // Position 1 has one child and position 2 has two, so their child ranges start at 3 and 4, right
  // after the three nodes of the levels above.
  EXPECT_EQ(h.nodes[h.childBegin[1]], t.nodes[3]);
  EXPECT_EQ(h.nodes[h.childBegin[2]], t.nodes[4]);
  EXPECT_EQ(h.height, 2u);
  EXPECT_EQ(h.leaves(), 3u);
  // Without a metric each leaf weighs 1 and the root gets the sum of its three leaves.
  EXPECT_EQ(h.weight[0], 3.0);
  // A parent always has a lower position than its children, so one backward sweep can add weights
  // up to the root and one forward sweep can pass values down.
  for (uint32_t i = 1; i < h.size(); ++i)
    EXPECT_LT(h.parent[i], i);
}

TEST(TreeHierarchy, MetricRules) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double huge = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    std::vector<double> leaves; // metric of the root's leaves; inner value 50 is ignored
    std::vector<double> expected;
    bool unit;
  };
  // The unit fallback is for a metric with no positive finite leaf at all; one good value, such as
  // the 4 in the second case, keeps the metric in use and leaves the others at 0. In the last case
  // the sum would be 2.5 times the largest double, so the weights are divided by the largest one,
  // giving 1, 1 and 0.5 with the ratios intact.
  const std::vector<Case> cases = {
      {"plain", {1, 2, 3}, {1, 2, 3}, false},
      {"invalid values weigh 0", {4, 0, -1, nan, inf, -inf}, {4, 0, 0, 0, 0, 0}, false},
      {"all zero falls back to unit", {0, -2, nan}, {1, 1, 1}, true},
      {"overflowing sum is scaled", {huge, huge, huge / 2}, {1, 1, 0.5}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTree t = makeTree("star", starParents(int(c.leaves.size())));
    auto* m = t.graph->getLocalProperty<DoubleProperty>("m");
    // The root's own value must not leak in: with leaves 1, 2 and 3 its weight has to be 6, not 50
    // or 56.
    m->setNodeValue(t.nodes[0], 50);
    for (size_t i = 0; i < c.leaves.size(); ++i)
      m->setNodeValue(t.nodes[i + 1], c.leaves[i]);
    TreeHierarchy h;
    std::string error;
    ASSERT_TRUE(TreeHierarchy::build(*t.graph, m, h, error)) << error;
    EXPECT_EQ(h.unitWeights, c.unit);
    double sum = 0;
    for (size_t i = 0; i < c.expected.size(); ++i) {
      // In a star the leaves follow the root in child order, so leaf i is at position i + 1.
      EXPECT_DOUBLE_EQ(h.weight[i + 1], c.expected[i]);
      sum += h.weight[i + 1];
    }
    EXPECT_DOUBLE_EQ(h.weight[0], sum);
  }
}

TEST(TreeHierarchy, RefusesWhatIsNotATree) {
  struct Case {
    const char* name;
    int nodes;
    std::vector<std::pair<int, int>> edges;
    const char* words; // part of the message
  };
  // A tree of n nodes has n - 1 edges, but counting them is not enough: "two roots, right edge
  // count", "cycle beside a root" and "cycle below a root" all have exactly n - 1. In the last of
  // these there is one root and no node has two parents, so only the fact that nodes 3 and 4
  // cannot be reached from node 0 gives it away. The words also fix which fault is reported when
  // several apply, as with node 1 in "loop", which has two incoming edges but is named for the
  // edge to itself.
  const std::vector<Case> cases = {
      {"empty", 0, {}, "empty"},
      {"two roots", 3, {{0, 1}}, "nodes 0 and 2 both have no parent"},
      {"forest", 4, {{0, 1}, {2, 3}}, "nodes 0 and 2 both have no parent"},
      {"two roots, right edge count",
       4,
       {{0, 1}, {2, 3}, {2, 1}},
       "node 1 has 2 parents: nodes 0 and 2"},
      {"cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, "node 0 is on a cycle"},
      {"cycle beside a root", 4, {{0, 1}, {2, 3}, {3, 2}}, "node 2 is on a cycle"},
      {"cycle below a root", 5, {{0, 1}, {0, 2}, {3, 4}, {4, 3}}, "node 3 is on a cycle"},
      {"edge back to the root", 4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}, "node 0 is on a cycle"},
      {"extra edge", 4, {{0, 1}, {1, 2}, {2, 3}, {0, 3}}, "node 3 has 2 parents: nodes 2 and 0"},
      {"loop", 2, {{0, 1}, {1, 1}}, "node 1 has an edge to itself"},
      {"loop beside a root", 2, {{1, 1}}, "node 1 is on a cycle"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<Graph> g(newGraph());
    std::vector<node> v;
    for (int i = 0; i < c.nodes; ++i)
      v.push_back(g->addNode());
    for (auto [a, b] : c.edges)
      g->addEdge(v[size_t(a)], v[size_t(b)]);
    TreeHierarchy h;
    std::string error;
    EXPECT_FALSE(TreeHierarchy::build(*g, nullptr, h, error));
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
    // A refusal leaves no half-built arrays behind for a caller to read.
    EXPECT_EQ(h.size(), 0u);
  }
}

TEST(TreeHierarchy, WideLevelsReadTheSameOnAnyThreadCount) {
  const int wide = 3 * int(TreeHierarchy::WideLevel);
  TestTree broom = makeTree("broom", broomParents(wide));
  DoubleProperty* m = randomMetric(broom, 7);
  // A subgraph without the root's first two children and their subtrees.
  Graph* part = broom.graph->addSubGraph("part");
  for (size_t i = 0; i < broom.nodes.size(); ++i)
    if (i != 1 && i != 2 && broom.parent[i] != 1 && broom.parent[i] != 2)
      part->addNode(broom.nodes[i]);
  for (edge e : broom.graph->edges())
    if (part->isElement(broom.graph->source(e)) && part->isElement(broom.graph->target(e)))
      part->addEdge(e);
  // In the subgraph the first child is node 3 of the full tree, so node indices and positions no
  // longer agree there, and a build that mixed them up would show.
  for (Graph* g : {broom.graph.get(), part}) {
    TreeHierarchy one, many;
    std::string error;
    ASSERT_TRUE(TreeHierarchy::build(*g, m, one, error, nullptr, 1)) << error;
    ASSERT_TRUE(TreeHierarchy::build(*g, m, many, error, nullptr, 8)) << error;
    EXPECT_EQ(one.size(), g->numberOfNodes());
    EXPECT_EQ(one.nodes, many.nodes);
    EXPECT_EQ(one.parent, many.parent);
    EXPECT_EQ(one.childBegin, many.childBegin);
    EXPECT_EQ(one.levelBegin, many.levelBegin);
    // Weights are compared exactly. Floating-point addition depends on its order, so the sums must
    // be taken in the same order whether 1 or 8 threads are asked for.
    EXPECT_EQ(one.weight, many.weight);
    EXPECT_EQ(one.leafCount, many.leafCount);
    // Three levels give four entries, as the last one marks the end of the deepest level.
    ASSERT_EQ(one.levelBegin.size(), 4u);
    for (uint32_t d = 0; d < 3; ++d)
      for (uint32_t i = one.levelBegin[d]; i < one.levelBegin[d + 1]; ++i)
        ASSERT_EQ(one.depth[i], d);
  }

  // One grandchild gets a second parent in the wide level, another loses its own.
  Graph& g = *broom.graph;
  // One edge added and one removed keep the total at n - 1, so the fault has to be found by
  // looking at the parents of single nodes.
  g.addEdge(broom.nodes[5], broom.nodes[size_t(wide) + 2]);
  g.delEdge(g.getInEdges(broom.nodes[size_t(wide) + 9]).front());
  TreeHierarchy h;
  std::string error;
  EXPECT_FALSE(TreeHierarchy::build(g, nullptr, h, error, nullptr, 8));
  EXPECT_NE(error.find("not a tree"), std::string::npos) << error;
  EXPECT_EQ(h.size(), 0u);
}

TEST(TreeHierarchy, ReadsASubgraphAndADeepChain) {
  TestTree t = makeTree("chain", chainParents(200000));
  Graph* sub = t.graph->addSubGraph("part");
  for (int i = 0; i < 3; ++i)
    sub->addNode(t.nodes[size_t(i)]);
  // Node 2 is in the subgraph, but its edge from node 1 so far exists only in the full graph.
  // Build must go by the subgraph's edges and therefore sees a second root.
  sub->addEdge(t.graph->existEdge(t.nodes[0], t.nodes[1]));
  TreeHierarchy h;
  std::string error;
  EXPECT_FALSE(TreeHierarchy::build(*sub, nullptr, h, error)); // node 2 has no edge here
  sub->addEdge(t.graph->existEdge(t.nodes[1], t.nodes[2]));
  ASSERT_TRUE(TreeHierarchy::build(*sub, nullptr, h, error)) << error;
  EXPECT_EQ(h.size(), 3u);
  // The same h is filled again after a refusal and after a smaller tree, so nothing of the earlier
  // contents may remain. At this depth, a walk that recursed once per level could exhaust the
  // stack.
  ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error)) << error;
  EXPECT_EQ(h.height, 199999u);
  EXPECT_EQ(h.weight[0], 1.0);
}

} // namespace kst::test
