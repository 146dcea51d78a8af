// Generated trees shared by the tests: trees given by parent indices (the family every
// layout is checked on) and seeded random, star and chain trees with leaf weights (the
// treemap tests).
#pragma once

#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kst::test {

struct TestTree {
  std::string name;
  std::unique_ptr<Graph> graph;
  std::vector<node> nodes; // creation order: parents before children
  std::vector<int> parent; // -1 for the root
};

// The tree whose node i hangs below node parent[i]; parents come before their children.
TestTree makeTree(const std::string& name, const std::vector<int>& parent);

std::vector<int> chainParents(int n);
std::vector<int> starParents(int leaves);
// A random tree: each new node hangs below a random earlier node, biased towards recent
// ones so that depth varies.
std::vector<int> randomParents(int n, unsigned seed, int window);
std::vector<int> completeParents(int fanout, int depth);
// A root with `wide` children, child k having k % 3 children of its own: levels wide enough
// to be shared among threads.
std::vector<int> broomParents(int wide);

// The family of trees every layout is checked on.
std::vector<TestTree> treeFamily();

// Leaf weights 1..999, skewed towards small ones, in the tree's "metric" property.
DoubleProperty* randomMetric(TestTree& t, unsigned seed);

enum class Weights { Unit, Skewed, WithZeros, Invalid };

// A root graph holding a random tree with about `leaves` leaves, every inner node with 2 to
// 2 * fanout - 2 children and the leaves split unevenly between them; its "metric" double
// property holds the leaf weights (1..999 skewed towards small ones; WithZeros makes every
// fourth leaf 0; Invalid mixes in NaN, infinities and negatives).
Graph* randomTree(unsigned leaves, unsigned fanout, uint64_t seed, Weights weights);
// A root with `leaves` children, weighted as above.
Graph* starTree(unsigned leaves, uint64_t seed, Weights weights);
// `length` nodes in a line.
Graph* chainTree(unsigned length);

} // namespace kst::test
