// Generated trees and geometric checks shared by the layout tests.
#pragma once

#include <kestrin/DataSet.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace kst::test {

struct TestTree {
  std::string name;
  std::unique_ptr<Graph> graph;
  std::vector<node> nodes; // creation order: parents before children
  std::vector<int> parent; // -1 for the root
};

inline TestTree makeTree(const std::string& name, const std::vector<int>& parent) {
  TestTree t{name, std::unique_ptr<Graph>(newGraph()), {}, parent};
  for (size_t i = 0; i < parent.size(); ++i) {
    t.nodes.push_back(t.graph->addNode());
    if (parent[i] >= 0) t.graph->addEdge(t.nodes[size_t(parent[i])], t.nodes[i]);
  }
  return t;
}

inline std::vector<int> chainParents(int n) {
  std::vector<int> p(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i)
    p[size_t(i)] = i - 1;
  return p;
}

inline std::vector<int> starParents(int leaves) {
  std::vector<int> p(static_cast<size_t>(leaves) + 1, 0);
  p[0] = -1;
  return p;
}

// A random tree: each new node hangs below a random earlier node, biased towards recent
// ones so that depth varies.
inline std::vector<int> randomParents(int n, unsigned seed, int window) {
  std::mt19937 rng(seed);
  std::vector<int> p(static_cast<size_t>(n));
  p[0] = -1;
  for (int i = 1; i < n; ++i) {
    int lo = std::max(0, i - window);
    p[size_t(i)] = std::uniform_int_distribution<int>(lo, i - 1)(rng);
  }
  return p;
}

inline std::vector<int> completeParents(int fanout, int depth) {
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

// A root with `wide` children, child k having k % 3 children of its own: levels wide enough
// to be shared among threads.
inline std::vector<int> broomParents(int wide) {
  std::vector<int> p(size_t(wide) + 1, 0);
  p[0] = -1;
  for (int k = 1; k <= wide; ++k)
    for (int c = 0; c < k % 3; ++c)
      p.push_back(k);
  return p;
}

// The family of trees every layout is checked on.
inline std::vector<TestTree> treeFamily() {
  std::vector<TestTree> trees;
  trees.push_back(makeTree("single", {-1}));
  trees.push_back(makeTree("one child", {-1, 0}));
  trees.push_back(makeTree("chain", chainParents(40)));
  trees.push_back(makeTree("star", starParents(60)));
  trees.push_back(makeTree("binary", completeParents(2, 6)));
  trees.push_back(makeTree("wide", completeParents(7, 2)));
  trees.push_back(makeTree("random bushy", randomParents(300, 1, 300)));
  trees.push_back(makeTree("random deep", randomParents(300, 2, 8)));
  trees.push_back(makeTree("random mixed", randomParents(200, 3, 40)));
  return trees;
}

// Leaf weights 1..999, skewed towards small ones.
inline DoubleProperty* randomMetric(TestTree& t, unsigned seed) {
  auto* m = t.graph->getLocalProperty<DoubleProperty>("metric");
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  for (node v : t.nodes)
    m->setNodeValue(v, 1 + std::floor(998 * std::pow(u(rng), 3)));
  return m;
}

inline bool finite(const Coord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

struct Segment {
  double ax, ay, bx, by;
};

// True when the segments cross at a point interior to both (shared ends do not count).
inline bool properlyCross(const Segment& s, const Segment& t) {
  auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  };
  auto same = [](double x0, double y0, double x1, double y1) {
    return std::abs(x0 - x1) < 1e-9 && std::abs(y0 - y1) < 1e-9;
  };
  if (same(s.ax, s.ay, t.ax, t.ay) || same(s.ax, s.ay, t.bx, t.by) ||
      same(s.bx, s.by, t.ax, t.ay) || same(s.bx, s.by, t.bx, t.by))
    return false;
  const double d1 = orient(t.ax, t.ay, t.bx, t.by, s.ax, s.ay);
  const double d2 = orient(t.ax, t.ay, t.bx, t.by, s.bx, s.by);
  const double d3 = orient(s.ax, s.ay, s.bx, s.by, t.ax, t.ay);
  const double d4 = orient(s.ax, s.ay, s.bx, s.by, t.bx, t.by);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace kst::test
