/*
 * Checks which directed graphs count as a tree: exactly one node has no incoming edge, and every
 * other node is reached from it by a single path. A table of small graphs feeds one parameterised
 * test; two more tests cover great depth and subgraphs.
 */
#include <kestrin/Graph.h>
#include <kestrin/TreeTest.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kst;

namespace {

// Edges are (source, target) pairs of indices into the nodes created for the case. The name
// becomes part of the test's name, so it must be unique and hold only letters, digits or
// underscores.
struct TreeCase {
  const char* name;
  int nodes;
  std::vector<std::pair<int, int>> edges;
  bool tree;
};

class IsTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(IsTree, Recognises) {
  const TreeCase& c = GetParam();
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(c.nodes, &n);
  for (auto [u, v] : c.edges)
    g->addEdge(n[u], n[v]);
  EXPECT_EQ(TreeTest::isTree(g.get()), c.tree);
}

// "cycleBesideRoot" has one root, one incoming edge for each other node and n - 1 edges, so only a
// check of what the root reaches rejects it.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsTree,
    ::testing::Values(TreeCase{"empty", 0, {}, false}, TreeCase{"single", 1, {}, true},
                      TreeCase{"tree", 5, {{0, 1}, {0, 2}, {2, 3}, {2, 4}}, true},
                      TreeCase{"rootNotFirst", 3, {{2, 0}, {2, 1}}, true},
                      TreeCase{"forest", 4, {{0, 1}, {2, 3}}, false},
                      TreeCase{"cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, false},
                      TreeCase{"cycleBesideRoot", 4, {{0, 1}, {2, 3}, {3, 2}}, false},
                      TreeCase{"sharedChild", 3, {{0, 2}, {1, 2}}, false},
                      TreeCase{"loop", 1, {{0, 0}}, false},
                      TreeCase{"parallel", 2, {{0, 1}, {0, 1}}, false},
                      TreeCase{"reversedEdge", 2, {{1, 0}}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IsTree, MillionNodeChainWithoutStackOverflow) {
  std::unique_ptr<Graph> g(newGraph());
  node prev = g->addNode();
  // The chain is 1000000 edges deep, too deep for a walk that recurses once per level.
  for (int i = 0; i < 1000000; ++i) {
    node next = g->addNode();
    g->addEdge(prev, next);
    prev = next;
  }
  EXPECT_TRUE(TreeTest::isTree(g.get()));
}

TEST(IsTree, SubgraphIsJudgedOnItsOwnElements) {
  std::unique_ptr<Graph> g(newGraph());
  node a = g->addNode(), b = g->addNode(), c = g->addNode();
  edge ab = g->addEdge(a, b);
  g->addEdge(c, b);
  Graph* sub = g->addSubGraph();
  // Adding the edge must bring its ends along, giving the subgraph a -> b. In the root, b also has
  // the parent c.
  sub->addEdge(ab);
  EXPECT_FALSE(TreeTest::isTree(g.get()));
  EXPECT_TRUE(TreeTest::isTree(sub));
}

} // namespace
