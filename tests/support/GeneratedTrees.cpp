/*
 * Builds trees in two steps: small generators return a vector of parent indices with the root
 * first, and makeTree turns such a vector into a graph. The random tree with leaf weights skips
 * the vector and grows its graph directly from a queue. Randomness comes from generators seeded by
 * the caller, so a run can be repeated. A TestTree owns its graph, while the functions that return
 * a bare Graph pointer hand ownership to the caller.
 */
#include "GeneratedTrees.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <utility>

namespace kst::test {

// Nodes and edges are made in one pass, so parent[i] must be less than i: a later index would read
// past the nodes created so far. A negative entry gets no edge, so {-1, 0, 0} gives a root with
// two children.
TestTree makeTree(const std::string& name, const std::vector<int>& parent) {
  TestTree t{name, std::unique_ptr<Graph>(newGraph()), {}, parent};
  for (size_t i = 0; i < parent.size(); ++i) {
    t.nodes.push_back(t.graph->addNode());
    if (parent[i] >= 0) t.graph->addEdge(t.nodes[size_t(parent[i])], t.nodes[i]);
  }
  return t;
}

std::vector<int> chainParents(int n) {
  std::vector<int> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    p[size_t(i)] = i - 1;
  return p;
}

std::vector<int> starParents(int leaves) {
  std::vector<int> p(static_cast<size_t>(leaves) + 1, 0);
  p[0] = -1;
  return p;
}

// Node i picks its parent evenly from the last `window` nodes: with window 8, node 20 hangs below
// one of 12 to 19. Both n and window must be at least 1, since p[0] is written unconditionally and
// the range would otherwise be empty.
std::vector<int> randomParents(int n, unsigned seed, int window) {
  std::mt19937 rng(seed);
  std::vector<int> p(static_cast<size_t>(n));
  p[0] = -1;
  for (int i = 1; i < n; ++i) {
    int lo = std::max(0, i - window);
    p[size_t(i)] = std::uniform_int_distribution<int>(lo, i - 1)(rng);
  }
  return p;
}

// The range from levelStart to levelEnd holds the level added last, and levelEnd stays fixed while
// its children are appended. Fanout 2 and depth 2 give {-1, 0, 0, 1, 1, 2, 2}; depth 0 gives the
// root alone.
std::vector<int> completeParents(int fanout, int depth) {
  std::vector<int> p{-1};
  size_t levelStart = 0, levelEnd = 1;
  for (int d = 0; d < depth; ++d) {
    for (size_t v = levelStart; v < levelEnd; ++v)
      for (int k = 0; k < fanout; ++k)
        p.push_back(int(v));
    levelStart = levelEnd;
    levelEnd = p.size();
  }
  return p;
}

std::vector<int> broomParents(int wide) {
  std::vector<int> p(size_t(wide) + 1, 0);
  p[0] = -1;
  // The root's children occupy indices 1 to wide, so k is itself the parent index. For wide = 3
  // the appended entries are 1, 2, 2.
  for (int k = 1; k <= wide; ++k)
    for (int c = 0; c < k % 3; ++c)
      p.push_back(k);
  return p;
}

std::vector<TestTree> treeFamily() {
  std::vector<TestTree> trees;
  trees.push_back(makeTree("single", {-1}));
  trees.push_back(makeTree("one child", {-1, 0}));
  trees.push_back(makeTree("chain", chainParents(40)));
  trees.push_back(makeTree("star", starParents(60)));
  trees.push_back(makeTree("binary", completeParents(2, 6)));
  trees.push_back(makeTree("wide", completeParents(7, 2)));
  // A window as large as the tree lets a node hang below any earlier one, which keeps the tree
  // shallow; the window of 8 below forces long paths.
  trees.push_back(makeTree("random bushy", randomParents(300, 1, 300)));
  trees.push_back(makeTree("random deep", randomParents(300, 2, 8)));
  trees.push_back(makeTree("random mixed", randomParents(200, 3, 40)));
  return trees;
}

DoubleProperty* randomMetric(TestTree& t, unsigned seed) {
  auto* m = t.graph->getLocalProperty<DoubleProperty>("metric");
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (node v : t.nodes)
    m->setNodeValue(v, 1 + std::floor(998 * std::pow(u(rng), 3)));
  return m;
}

namespace {

double leafWeight(std::mt19937_64& random, Weights weights, unsigned index) {
  // The top 53 bits scaled by 2^-53 give a double in [0, 1). The draw happens before the switch,
  // so every kind of weight uses up one number per leaf and the same seed yields the same tree
  // shape for all of them.
  const double u = double(random() >> 11) * 0x1.0p-53;
  const double skewed = 1 + std::floor(998.999 * u * u * u);
  switch (weights) {
  case Weights::Unit:
    return 1;
  case Weights::Skewed:
    return skewed;
  case Weights::WithZeros:
    return index % 4 == 3 ? 0 : skewed;
  case Weights::Invalid:
    switch (index % 5) {
    case 1:
      return std::numeric_limits<double>::quiet_NaN();
    case 2:
      return std::numeric_limits<double>::infinity();
    case 3:
      return -skewed;
    default:
      return skewed;
    }
  }
  return 1;
}

} // namespace

Graph* randomTree(unsigned leaves, unsigned fanout, uint64_t seed, Weights weights) {
  Graph* g = newGraph();
  auto* metric = g->getLocalProperty<DoubleProperty>("metric");
  std::mt19937_64 random(seed);
  // Each entry pairs a node with the number of leaves its subtree must end up with.
  std::deque<std::pair<node, unsigned>> pending{{g->addNode(), leaves}};
  unsigned leafIndex = 0;
  const unsigned maxChildren = std::max(2u, 2 * fanout - 2);
  while (!pending.empty()) {
    // The pair is copied, because pop_front destroys the element.
    auto [parent, budget] = pending.front();
    pending.pop_front();
    if (budget <= 1) {
      metric->setNodeValue(parent, leafWeight(random, weights, leafIndex++));
      continue;
    }
    // The count runs from 2 to maxChildren, capped by the budget so that each child can have at
    // least one leaf. Fanout 4 gives 2 to 6.
    const unsigned k = std::min<unsigned>(budget, 2 + unsigned(random() % (maxChildren - 1)));
    std::vector<double> shares(k);
    double total = 0;
    for (double& s : shares) {
      const double u = double(random() >> 11) * 0x1.0p-53;
      // The 0.05 keeps each share and the total above zero, so the division below is defined.
      total += s = u * u + 0.05;
    }
    // One leaf per child is set aside and only the rest is split by share. Fractions are cut off
    // and the last child takes what remains, so the budgets add up to the parent's: 10 leaves over
    // shares 0.5, 0.3 and 0.2 become 4, 3 and 3.
    unsigned left = budget - k;
    for (unsigned c = 0; c < k; ++c) {
      const unsigned extra =
          c + 1 == k ? left : std::min(left, unsigned(shares[c] / total * (budget - k)));
      left -= extra;
      const node child = g->addNode();
      g->addEdge(parent, child);
      pending.emplace_back(child, 1 + extra);
    }
  }
  return g;
}

Graph* starTree(unsigned leaves, uint64_t seed, Weights weights) {
  TestTree t = makeTree("star", starParents(int(leaves)));
  auto* metric = t.graph->getLocalProperty<DoubleProperty>("metric");
  std::mt19937_64 random(seed);
  for (unsigned i = 0; i < leaves; ++i)
    metric->setNodeValue(t.nodes[i + 1], leafWeight(random, weights, i));
  return t.graph.release();
}

Graph* chainTree(unsigned length) {
  return makeTree("chain", chainParents(int(length))).graph.release();
}

} // namespace kst::test
