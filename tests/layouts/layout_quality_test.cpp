// The layout quality figures: the grid counts agree with pair-by-pair counts on boxes and
// segments of very different sizes, and the treemap figures see what they should.
#include "TestTrees.h"

#include <kestrin/LayoutQuality.h>
#include <kestrin/TreeHierarchy.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace kst::test {

namespace {

size_t bruteOverlaps(const std::vector<QualityBox>& b, double tol) {
  size_t n = 0;
  for (size_t i = 0; i < b.size(); ++i)
    for (size_t j = i + 1; j < b.size(); ++j)
      if (std::min(b[i].x1, b[j].x1) - std::max(b[i].x0, b[j].x0) > tol &&
          std::min(b[i].y1, b[j].y1) - std::max(b[i].y0, b[j].y0) > tol)
        ++n;
  return n;
}

size_t bruteCrossings(const std::vector<QualitySegment>& s) {
  size_t n = 0;
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = i + 1; j < s.size(); ++j) {
      const QualitySegment &a = s[i], &b = s[j];
      if (a.from == b.from || a.from == b.to || a.to == b.from || a.to == b.to) continue;
      if (segmentsCross(a, b)) ++n;
    }
  return n;
}

// Boxes of sizes spread over `decades` powers of ten, in a square of side `extent`.
std::vector<QualityBox> randomBoxes(size_t n, double extent, double decades, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> at(0, extent), exponent(0, decades);
  std::vector<QualityBox> boxes;
  for (size_t i = 0; i < n; ++i) {
    const double w = std::pow(10.0, exponent(rng)), h = std::pow(10.0, exponent(rng));
    const double x = at(rng), y = at(rng);
    boxes.push_back({x, y, x + w, y + h});
  }
  return boxes;
}

} // namespace

TEST(LayoutQuality, BoxOverlapsAgreeWithPairByPairCounts) {
  struct Case {
    const char* name;
    std::vector<QualityBox> boxes;
  };
  std::vector<Case> cases = {
      {"equal boxes", randomBoxes(800, 300, 0.01, 1)},
      {"sizes over six decades", randomBoxes(800, 1e4, 6, 2)},
      {"huge and tiny", randomBoxes(600, 1e7, 7, 3)},
      {"a row of touching unit boxes", {}},
      {"one box", randomBoxes(1, 10, 1, 4)},
  };
  for (int i = 0; i < 50; ++i)
    cases[3].boxes.push_back({double(i), 0, double(i + 1), 1});
  cases[2].boxes.push_back({NAN, 0, 1, 1}); // meets no box
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (double tol : {0.0, 0.5})
      EXPECT_EQ(countBoxOverlaps(c.boxes, tol), bruteOverlaps(c.boxes, tol));
  }
}

TEST(LayoutQuality, SegmentCrossingsAgreeWithPairByPairCounts) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> at(0, 1000);
  // Random segments with random ends, a fan sharing one end (never crossing itself) crossed
  // by a few long ones, and short segments among long ones.
  std::vector<QualitySegment> random, fan, mixed;
  for (uint32_t i = 0; i < 600; ++i)
    random.push_back({at(rng), at(rng), at(rng), at(rng), 2 * i, 2 * i + 1});
  for (uint32_t i = 1; i <= 2000; ++i)
    fan.push_back({0, 0, 1000 * std::cos(i * 1e-3), 1000 * std::sin(i * 1e-3), 0, i});
  for (uint32_t i = 0; i < 5; ++i)
    fan.push_back({100.0 * (i + 1), 0, 0, 100.0 * (i + 1), 5000 + 2 * i, 5001 + 2 * i});
  for (uint32_t i = 0; i < 500; ++i) {
    const double x = at(rng), y = at(rng), len = std::pow(10.0, at(rng) / 250 - 2);
    mixed.push_back({x, y, x + len, y + len * 0.3, 2 * i, 2 * i + 1});
  }
  for (const auto* s : {&random, &fan, &mixed}) {
    const size_t expected = bruteCrossings(*s);
    EXPECT_EQ(countSegmentCrossings(*s), expected);
    EXPECT_EQ(countSegmentCrossings(*s, 1), expected);
  }
  EXPECT_GT(bruteCrossings(fan), 0u);
  // A count that would take more tests than allowed is not given at all.
  EXPECT_EQ(countSegmentCrossings(random, 0, 1000), std::nullopt);
  EXPECT_EQ(countBoxOverlaps(randomBoxes(800, 10, 1, 5), 0, 0, 1000), std::nullopt);
}

TEST(LayoutQuality, LayeredDrawingCrossingsAgreeWithPairByPairCounts) {
  // A tidy-tree-like drawing: layers one unit apart, each parent fanning out to children far
  // to both sides (edges long and flat, far wider than the layers are tall), a few vertical
  // edges through every layer and some edges that skip a layer, so that flat cells, tall
  // boxes spanning many rows and crossings all occur.
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  std::vector<QualitySegment> s;
  uint32_t next = 0;
  for (int layer = 0; layer < 12; ++layer)
    for (int family = 0; family < 6; ++family) {
      const double px = 4000 * u(rng), span = std::pow(10.0, 4 * u(rng));
      const uint32_t parent = next++;
      for (int c = 0; c < 8; ++c) {
        const int down = u(rng) < 0.1 ? 2 : 1;
        s.push_back(
            {px, double(layer), px + span * (u(rng) - 0.5), double(layer + down), parent, next++});
      }
    }
  for (int i = 0; i < 10; ++i) {
    const double x = 4000 * u(rng);
    s.push_back({x, -1, x + u(rng), 14, next, next + 1});
    next += 2;
  }
  const size_t expected = bruteCrossings(s);
  EXPECT_GT(expected, 0u);
  EXPECT_EQ(countSegmentCrossings(s), expected);
  EXPECT_EQ(countSegmentCrossings(s, 1), expected);
}

TEST(LayoutQuality, LargeLatticesGiveTheirKnownCounts) {
  // Too many boxes to compare pair by pair, in shuffled order, so that the entries are sorted
  // in parallel buckets: a k x k lattice of unit boxes 0.75 apart overlaps each box with its
  // eight neighbours; the two diagonals of each cell of a k x k lattice cross once, and
  // diagonals of neighbouring cells only touch.
  constexpr uint32_t k = 200;
  std::vector<QualityBox> boxes;
  std::vector<QualitySegment> diagonals;
  for (uint32_t i = 0; i < k; ++i)
    for (uint32_t j = 0; j < k; ++j) {
      const double x = 0.75 * i, y = 0.75 * j;
      boxes.push_back({x, y, x + 1, y + 1});
      const uint32_t corner = 4 * (i * k + j);
      diagonals.push_back({double(i), double(j), i + 1.0, j + 1.0, corner, corner + 1});
      diagonals.push_back({i + 1.0, double(j), double(i), j + 1.0, corner + 2, corner + 3});
    }
  std::mt19937_64 rng(3);
  std::shuffle(boxes.begin(), boxes.end(), rng);
  std::shuffle(diagonals.begin(), diagonals.end(), rng);
  const size_t overlaps = 2 * size_t(k) * (k - 1) + 2 * size_t(k - 1) * (k - 1);
  for (unsigned threads : {1u, 0u}) {
    SCOPED_TRACE(threads);
    EXPECT_EQ(countBoxOverlaps(boxes, 1e-6, threads), overlaps);
    EXPECT_EQ(countSegmentCrossings(diagonals, threads), size_t(k) * k);
  }
}

TEST(LayoutQuality, SharedEndsTouchingAndCollinearSegmentsDoNotCross) {
  const std::vector<QualitySegment> s = {
      {0, 0, 2, 2, 0, 1},    // crosses the next one properly
      {0, 2, 2, 0, 2, 3},    //
      {2, 2, 4, 0, 1, 4},    // shares node 1 with the first; the next one starts on it
      {3, 1, 5, 1, 5, 6},    // and passes through the end of the one after
      {4, 1, 4, 3, 7, 8},    //
      {10, 0, 14, 0, 9, 10}, // collinear overlap
      {12, 0, 16, 0, 11, 12},
  };
  EXPECT_EQ(countSegmentCrossings(s), 1u); // the first two only
}

TEST(LayoutQuality, TreemapFiguresSeeOverlapsAndCellsOutside) {
  // A root with three children side by side, the second overlapping the third and the
  // first sticking out of the root.
  TestTree t = makeTree("three", {-1, 0, 0, 0});
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  auto* sizes = t.graph->getLocalProperty(ViewSize);
  auto put = [&](int i, double x0, double y0, double x1, double y1) {
    layout->setNodeValue(t.nodes[i], Coord(float((x0 + x1) / 2), float((y0 + y1) / 2), 0));
    sizes->setNodeValue(t.nodes[i], Size(float(x1 - x0), float(y1 - y0), 0));
  };
  put(0, 0, 0, 30, 10);
  put(1, -1, 0, 10, 10);
  put(2, 10, 0, 21, 10);
  put(3, 20, 0, 30, 5);
  TreeHierarchy h;
  std::string error;
  ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error)) << error;
  const TreemapQuality q = measureTreemap(h, *layout, *sizes);
  EXPECT_EQ(q.siblingOverlaps, 1u);
  EXPECT_EQ(q.outsideParent, 1u);
  EXPECT_DOUBLE_EQ(q.aspectMax, 2.0);
  EXPECT_NEAR(q.aspectMean, (1.1 + 1.1 + 2.0) / 3, 1e-6);

  // Cells as polygons: the second child a diamond whose bounding box overlaps the third
  // child's box while the cells themselves do not meet.
  auto* polygons = t.graph->getLocalProperty(ViewPolygonCoords);
  auto rect = [](double x0, double y0, double x1, double y1) {
    return CoordVector{Coord(float(x0), float(y0), 0), Coord(float(x1), float(y0), 0),
                       Coord(float(x1), float(y1), 0), Coord(float(x0), float(y1), 0)};
  };
  polygons->setNodeValue(t.nodes[0], rect(0, 0, 30, 10));
  polygons->setNodeValue(t.nodes[1], rect(0, 0, 10, 10));
  polygons->setNodeValue(t.nodes[2],
                         {Coord(15, 0, 0), Coord(20, 5, 0), Coord(15, 10, 0), Coord(10, 5, 0)});
  polygons->setNodeValue(t.nodes[3], rect(19, 0, 30, 4)); // box overlaps the diamond's only
  TreemapQuality p = measurePolygonTreemap(h, *polygons);
  EXPECT_EQ(p.siblingOverlaps, 0u);
  EXPECT_EQ(p.outsideParent, 0u);
  EXPECT_NEAR(p.aspectMax, 11.0 / 4, 1e-5);
  EXPECT_NEAR(p.aspectMean, (1.0 + 1.0 + 11.0 / 4) / 3, 1e-5); // the diamond is a square
  polygons->setNodeValue(t.nodes[3], rect(12, 0, 31, 4));      // now really overlapping and out
  p = measurePolygonTreemap(h, *polygons);
  EXPECT_EQ(p.siblingOverlaps, 1u);
  EXPECT_EQ(p.outsideParent, 1u);
  // The same cells wound clockwise.
  for (node v : t.nodes) {
    CoordVector outline = polygons->getNodeValue(v);
    std::reverse(outline.begin(), outline.end());
    polygons->setNodeValue(v, outline);
  }
  p = measurePolygonTreemap(h, *polygons);
  EXPECT_EQ(p.siblingOverlaps, 1u);
  EXPECT_EQ(p.outsideParent, 1u);
}

TEST(LayoutQuality, PolygonCellsMeetWithinTheRoundingOfTheirCorners) {
  // The root has two corners a float apart on its lower edge, joined by an edge that points
  // up and right: clipped by that edge's line, the first child would lose most of itself.
  // The second child, a sliver in the top right corner, sticks out by a float.
  TestTree t = makeTree("rounded", {-1, 0, 0});
  auto* polygons = t.graph->getLocalProperty(ViewPolygonCoords);
  const float apart = std::nextafter(500.0f, 1000.0f) - 500.0f;
  polygons->setNodeValue(t.nodes[0],
                         {Coord(0, 0, 0), Coord(500, 0, 0), Coord(500 + apart, apart, 0),
                          Coord(1000, 0, 0), Coord(1000, 1000, 0), Coord(0, 1000, 0)});
  polygons->setNodeValue(
      t.nodes[1], {Coord(600, 0, 0), Coord(1000, 0, 0), Coord(1000, 300, 0), Coord(600, 300, 0)});
  const float out = std::nextafter(1000.0f, 2000.0f);
  polygons->setNodeValue(t.nodes[2], {Coord(999.9f, 999.9f, 0), Coord(out, 999.9f, 0),
                                      Coord(out, 1000, 0), Coord(999.9f, 1000, 0)});
  TreeHierarchy h;
  std::string error;
  ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error)) << error;
  TreemapQuality q = measurePolygonTreemap(h, *polygons);
  EXPECT_EQ(q.outsideParent, 0u);
  EXPECT_EQ(q.siblingOverlaps, 0u);
  // A thousandth of the drawing out is out.
  polygons->setNodeValue(t.nodes[2], {Coord(999, 999, 0), Coord(1001, 999, 0), Coord(1001, 1000, 0),
                                      Coord(999, 1000, 0)});
  q = measurePolygonTreemap(h, *polygons);
  EXPECT_EQ(q.outsideParent, 1u);
}

} // namespace kst::test
