/*
 * Builds the trees from a seed with the 64-bit Mersenne Twister, whose sequence the C++ standard
 * fixes, and turns its output into numbers by hand, since the standard distributions may differ
 * between libraries. The random and star trees draw their leaf values from the same helper, while
 * the chain gets no metric. The caller owns the returned graph.
 */
#include "test_trees.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <random>
#include <utility>

namespace kst::test {

namespace {

// Keeps the top 53 bits for a u in [0, 1) and cubes it, which favours small weights: u = 0.5 gives
// 125, and the largest is 999. One number is drawn in every mode, so a seed gives the same tree
// shape whatever the weights.
double leafWeight(std::mt19937_64& random, Weights weights, unsigned index) {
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
  std::deque<std::pair<node, unsigned>> pending{{g->addNode(), leaves}};
  unsigned leafIndex = 0;
  // A fanout of 4 allows up to 6 children, and the draw below then yields 2 to 6.
  const unsigned maxChildren = std::max(2u, 2 * fanout - 2);
  while (!pending.empty()) {
    auto [parent, budget] = pending.front();
    pending.pop_front();
    if (budget <= 1) {
      metric->setNodeValue(parent, leafWeight(random, weights, leafIndex++));
      continue;
    }
    const unsigned k = std::min<unsigned>(budget, 2 + unsigned(random() % (maxChildren - 1)));
    std::vector<double> shares(k);
    double total = 0;
    for (double& s : shares) {
      const double u = double(random() >> 11) * 0x1.0p-53;
      total += s = u * u + 0.05;
    }
    // Every child is given one leaf up front and only the rest is shared out: 10 leaves over 3
    // children leave 7. The last child takes what rounding left over, so the total stays exact.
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
  Graph* g = newGraph();
  auto* metric = g->getLocalProperty<DoubleProperty>("metric");
  std::mt19937_64 random(seed);
  const node root = g->addNode();
  for (unsigned i = 0; i < leaves; ++i) {
    const node leaf = g->addNode();
    g->addEdge(root, leaf);
    metric->setNodeValue(leaf, leafWeight(random, weights, i));
  }
  return g;
}

Graph* chainTree(unsigned length) {
  Graph* g = newGraph();
  std::vector<node> nodes;
  g->addNodes(length, &nodes);
  for (unsigned i = 1; i < length; ++i)
    g->addEdge(nodes[i - 1], nodes[i]);
  return g;
}

} // namespace kst::test
