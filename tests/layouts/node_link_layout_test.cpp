// "Improved Walker", "Tree Radial" and "Bubble Tree": no overlapping nodes, no crossing
// edges, and each drawing's own shape rules.
#include "TestTrees.h"

#include <kestrin/LayoutQuality.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>

namespace kst::test {

namespace {

struct Drawn {
  TreeHierarchy h;
  std::vector<double> x, y;
};

Drawn draw(TestTree& t, const char* algorithm, DoubleProperty* metric = nullptr) {
  Drawn d;
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  DataSet params;
  if (metric) params.set("metric", metric);
  std::string error;
  EXPECT_TRUE(t.graph->applyPropertyAlgorithm(algorithm, layout, error, nullptr, &params)) << error;
  EXPECT_TRUE(TreeHierarchy::build(*t.graph, nullptr, d.h, error));
  for (node v : d.h.nodes) {
    const Coord& c = layout->getNodeValue(v);
    EXPECT_TRUE(finite(c));
    d.x.push_back(c.x);
    d.y.push_back(c.y);
  }
  return d;
}

// Unit boxes (the default size) must not overlap; edges must not cross.
void expectPlanarWithoutOverlaps(const Drawn& d) {
  const size_t n = d.h.size();
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      ASSERT_FALSE(std::abs(d.x[i] - d.x[j]) < 1 - 1e-6 && std::abs(d.y[i] - d.y[j]) < 1 - 1e-6)
          << "nodes " << i << " and " << j << " overlap";
  std::vector<Segment> edges;
  for (size_t i = 1; i < n; ++i) {
    const size_t p = d.h.parent[i];
    edges.push_back({d.x[p], d.y[p], d.x[i], d.y[i]});
  }
  for (size_t i = 0; i < edges.size(); ++i)
    for (size_t j = i + 1; j < edges.size(); ++j)
      ASSERT_FALSE(properlyCross(edges[i], edges[j])) << "edges to " << i + 1 << " and " << j + 1;
}

} // namespace

TEST(NodeLinkLayouts, NoOverlapsNoCrossings) {
  for (const char* algorithm : {ImprovedWalkerName, TreeRadialName, BubbleTreeName}) {
    for (bool weighted : {false, true}) {
      for (TestTree& t : treeFamily()) {
        SCOPED_TRACE(std::string(algorithm) + " on " + t.name + (weighted ? " weighted" : ""));
        DoubleProperty* metric = weighted ? randomMetric(t, 5) : nullptr;
        if (weighted && metric) metric->setNodeValue(t.nodes.back(), 0); // a zero-weight leaf
        expectPlanarWithoutOverlaps(draw(t, algorithm, metric));
      }
    }
  }
}

TEST(ImprovedWalker, ParentsCentredLevelsOrderedAndSpaced) {
  for (TestTree& t : treeFamily()) {
    SCOPED_TRACE(t.name);
    Drawn d = draw(t, ImprovedWalkerName);
    std::map<uint32_t, std::vector<uint32_t>> levels;
    // Levels evenly spaced downwards, at least a box and the least gap (a box) apart.
    const double step = d.h.height > 0 ? -d.y[d.h.levelBegin[1]] : 2.0;
    EXPECT_GE(step, 2.0 - 1e-4);
    for (uint32_t i = 0; i < d.h.size(); ++i) {
      levels[d.h.depth[i]].push_back(i);
      EXPECT_NEAR(d.y[i], -step * d.h.depth[i], 1e-4 * step * d.h.depth[i]);
      if (d.h.isLeaf(i)) continue;
      const double mid = (d.x[d.h.childBegin[i]] + d.x[d.h.childBegin[i + 1] - 1]) / 2;
      EXPECT_NEAR(d.x[i], mid, 1e-3);
    }
    // Breadth-first order on a level is left to right, neighbours a node width apart.
    for (auto& [depth, nodes] : levels)
      for (size_t k = 1; k < nodes.size(); ++k)
        EXPECT_GE(d.x[nodes[k]] - d.x[nodes[k - 1]], 2.0 - 1e-3) << "level " << depth;
  }
}

TEST(ImprovedWalker, ClassicExamples) {
  struct Case {
    const char* name;
    std::vector<int> parent;
    std::vector<double> x; // hand-computed, unit nodes two apart
  };
  const std::vector<Case> cases = {
      // r(a(a1, a2), b, c(c1, c2)): no conflict, the root over a and c.
      {"no shift", {-1, 0, 0, 0, 1, 1, 3, 3}, {3, 1, 3, 5, 0, 2, 4, 6}},
      // r(a(3 leaves), b(3 leaves)): b moves right until its first child clears a's last.
      {"shift", {-1, 0, 0, 1, 1, 1, 2, 2, 2}, {5, 2, 8, 0, 2, 4, 6, 8, 10}},
      // r(a(3 leaves), m, b(3 leaves)): b's shift is shared with the leaf m between them.
      {"spread", {-1, 0, 0, 0, 1, 1, 1, 3, 3, 3}, {5, 2, 5, 8, 0, 2, 4, 6, 8, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTree t = makeTree(c.name, c.parent);
    auto* layout = t.graph->getLocalProperty(ViewLayout);
    std::string error;
    ASSERT_TRUE(t.graph->applyPropertyAlgorithm(ImprovedWalkerName, layout, error));
    const double x0 = layout->getNodeValue(t.nodes[0]).x - c.x[0];
    for (size_t i = 0; i < c.x.size(); ++i)
      EXPECT_NEAR(layout->getNodeValue(t.nodes[i]).x - x0, c.x[i], 1e-5) << "node " << i;
  }
}

TEST(ImprovedWalker, HonoursNodeSizes) {
  TestTree t = makeTree("wide nodes", {-1, 0, 0, 0, 1, 3});
  auto* sizes = t.graph->getLocalProperty(ViewSize);
  sizes->setNodeValue(t.nodes[1], Size(6, 1, 1));
  sizes->setNodeValue(t.nodes[5], Size(4, 3, 1));
  Drawn d = draw(t, ImprovedWalkerName);
  // Siblings 1 (width 6) and 2 (width 1): centres (6 + 1) / 2 plus a gap of 3.5 apart.
  EXPECT_NEAR(d.x[2] - d.x[1], 7.0, 1e-5);
  // Level 2 is as tall as node 5: its centre is (1 + 3) below level 1.
  EXPECT_NEAR(d.y[1] - d.y[4], 4.0, 1e-5);
}

// Each depth on one circle around the root, deeper circles further out by at least the level
// gap (1.5 diagonals of the unit box); a chain's circles evenly spaced.
TEST(TreeRadial, DepthOnCircles) {
  for (const bool chain : {false, true}) {
    TestTree t =
        chain ? makeTree("chain", chainParents(40)) : makeTree("random", randomParents(150, 9, 20));
    SCOPED_TRACE(t.name);
    Drawn d = draw(t, TreeRadialName);
    EXPECT_EQ(d.x[0], 0);
    EXPECT_EQ(d.y[0], 0);
    std::vector<double> ring(d.h.height + 1, 0.0);
    for (uint32_t depth = 1; depth <= d.h.height; ++depth) {
      const uint32_t first = d.h.levelBegin[depth];
      ring[depth] = std::hypot(d.x[first], d.y[first]);
      EXPECT_GE(ring[depth] - ring[depth - 1], 1.5 * std::sqrt(2.0) - 1e-4) << "depth " << depth;
      if (chain) {
        EXPECT_NEAR(ring[depth], depth * ring[1], 1e-4 * ring[depth]);
      }
    }
    for (size_t i = 1; i < d.h.size(); ++i)
      EXPECT_NEAR(std::hypot(d.x[i], d.y[i]), ring[d.h.depth[i]], 1e-4 * ring[d.h.depth[i]]);
  }
}

TEST(BubbleTree, NodeDiscsKeepASpacingApart) {
  // Every node is its bounding disc; subtrees sit in disjoint circles padded by half the
  // spacing (the largest disc radius, or 0.5 when every node is empty), so any two discs
  // are a spacing apart, whichever of the first, last or a middle child is the heaviest.
  auto lopsided = [](int before, int after) { // root - a - (leaves, heavy b, leaves)
    std::vector<int> p{-1, 0};
    for (int k = 0; k < before; ++k)
      p.push_back(1);
    const int heavy = int(p.size());
    p.push_back(1);
    for (int k = 0; k < after; ++k)
      p.push_back(1);
    for (int k = 0; k < 25; ++k)
      p.push_back(heavy);
    return p;
  };
  enum Sizes { Default, Random, Empty };
  struct Case {
    const char* name;
    std::vector<int> parent;
    Sizes sizes;
  };
  const std::vector<Case> cases = {
      {"heavy first", lopsided(0, 12), Default},
      {"heavy last", lopsided(12, 0), Default},
      {"heavy among many", lopsided(70, 80), Default},
      {"random sizes", randomParents(250, 4, 30), Random},
      {"empty nodes", randomParents(120, 5, 10), Empty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestTree t = makeTree(c.name, c.parent);
    std::vector<double> radius(t.nodes.size(), std::sqrt(2.0) / 2);
    if (c.sizes != Default) {
      auto* sizes = t.graph->getLocalProperty(ViewSize);
      std::mt19937 rng(9);
      std::uniform_real_distribution<float> side(0.1f, 3.0f);
      for (size_t i = 0; i < t.nodes.size(); ++i) {
        const Size s = c.sizes == Empty ? Size(0, 0, 0) : Size(side(rng), side(rng), 1);
        sizes->setNodeValue(t.nodes[i], s);
        radius[i] = std::hypot(double(s.w), double(s.h)) / 2;
      }
    }
    const double largest = *std::max_element(radius.begin(), radius.end());
    const double spacing = largest > 0 ? largest : 0.5;
    Drawn d = draw(t, BubbleTreeName);
    std::vector<double> r(d.h.size());
    for (uint32_t i = 0; i < d.h.size(); ++i)
      r[i] =
          radius[size_t(std::find(t.nodes.begin(), t.nodes.end(), d.h.nodes[i]) - t.nodes.begin())];
    for (size_t i = 0; i < d.h.size(); ++i)
      for (size_t j = i + 1; j < d.h.size(); ++j)
        ASSERT_GE(std::hypot(d.x[i] - d.x[j], d.y[i] - d.y[j]) - r[i] - r[j], spacing - 1e-3)
            << "nodes " << i << " and " << j;
    // Unit boxes may overlap where nodes are smaller; edges still must not cross.
    for (size_t i = 1; i < d.h.size(); ++i)
      for (size_t j = i + 1; j < d.h.size(); ++j) {
        const size_t p = d.h.parent[i], q = d.h.parent[j];
        ASSERT_FALSE(
            properlyCross({d.x[p], d.y[p], d.x[i], d.y[i]}, {d.x[q], d.y[q], d.x[j], d.y[j]}))
            << "edges to " << i << " and " << j;
      }
  }
}

} // namespace kst::test

namespace kst::test {

// Drawings wider than the range in which a float holds every integer (2^24): a star and a
// two-level tree of small nodes with one huge node, a leaf (beside many small siblings) or
// the root (above small levels), whose size takes the drawing from 1e6 to 1e9 units. The stored
// positions must keep every node apart and every edge uncrossed, the spacing widened where floats
// need it.
TEST(NodeLinkLayouts, WideDrawingsStayExactInFloats) {
  struct Shape {
    const char* name;
    std::vector<int> parent;
  };
  std::vector<int> twoLevels{-1};
  for (int family = 0; family < 4; ++family) {
    const int head = int(twoLevels.size());
    twoLevels.push_back(0);
    for (int k = 0; k < 401; ++k)
      twoLevels.push_back(head);
  }
  const std::vector<Shape> shapes = {{"star", starParents(2000)}, {"two levels", twoLevels}};
  bool crossed = false;
  for (const char* algorithm : {ImprovedWalkerName, TreeRadialName, BubbleTreeName}) {
    for (const Shape& shape : shapes) {
      for (double huge : {1e6, 0x1p24 + 0.5, 3.1e7 + 0.3, 1.00001e9}) {
        for (const int hugeNode : {0, 2})
          for (const char* orientation : {"top-down", "left-right"}) {
            if (algorithm != ImprovedWalkerName && orientation[0] == 'l') continue;
            SCOPED_TRACE(std::string(algorithm) + " on " + shape.name + ", node " +
                         std::to_string(hugeNode) + " of size " + std::to_string(huge) + ", " +
                         orientation);
            TestTree t = makeTree(shape.name, shape.parent);
            auto* sizes = t.graph->getLocalProperty(ViewSize);
            sizes->setAllNodeValue(Size(0.7f, 0.7f, 1));
            sizes->setNodeValue(t.nodes[size_t(hugeNode)], Size(float(huge), float(huge), 1));
            auto* layout = t.graph->getLocalProperty(ViewLayout);
            DataSet params;
            params.set("orientation", std::string(orientation));
            std::string error;
            ASSERT_TRUE(t.graph->applyPropertyAlgorithm(algorithm, layout, error, nullptr, &params))
                << error;
            double scale = 0;
            EXPECT_TRUE(params.get(SpacingScaleKey, scale));
            EXPECT_GE(scale, 1.0);
            TreeHierarchy h;
            ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error));
            const NodeLinkQuality q = measureNodeLink(h, *layout, sizes);
            EXPECT_EQ(q.nodeOverlaps, 0u);
            EXPECT_EQ(q.edgeCrossings, 0u);
            crossed = crossed || std::max(q.extent.width, q.extent.height) > 0x1p24;
          }
      }
    }
  }
  EXPECT_TRUE(crossed);
}

TEST(ImprovedWalker, LevelSpacingAndOrientation) {
  TestTree t = makeTree("r(a(a1, a2), b)", {-1, 0, 0, 1, 1});
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  auto at = [&](int i) { return layout->getNodeValue(t.nodes[i]); };
  DataSet params;
  params.set("level_spacing", 5.0);
  std::string error;
  ASSERT_TRUE(t.graph->applyPropertyAlgorithm(ImprovedWalkerName, layout, error, nullptr, &params));
  EXPECT_EQ(at(0).x, 0.0f); // the root at the origin
  EXPECT_EQ(at(0).y, 0.0f);
  EXPECT_FLOAT_EQ(at(1).y, -6.0f); // unit boxes with a gap of 5
  EXPECT_FLOAT_EQ(at(3).y, -12.0f);
  const float across = at(2).x - at(1).x;
  params.set("orientation", std::string("left-right"));
  ASSERT_TRUE(t.graph->applyPropertyAlgorithm(ImprovedWalkerName, layout, error, nullptr, &params));
  EXPECT_FLOAT_EQ(at(1).x, 6.0f); // depth to the right
  EXPECT_FLOAT_EQ(at(3).x, 12.0f);
  EXPECT_FLOAT_EQ(at(1).y - at(2).y, across); // first child on top
  EXPECT_EQ(at(0).y, 0.0f);
}

} // namespace kst::test
