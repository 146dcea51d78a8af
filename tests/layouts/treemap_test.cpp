// "Squarified Tree Map": nesting, disjoint siblings, areas by weight, and the tiling itself.
#include "TestTrees.h"

#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace kst::test {

namespace {

// Checks the treemap at two levels: whole layouts, whose stored centres and sizes are turned into
// corner boxes and compared with a TreeHierarchy built from the same metric, and the bare squarify
// tiling on rectangles with known answers. The layout test goes through each parent and its child
// range, testing containment, overlap between siblings and area shares. The box holds doubles so
// that the checks add little rounding to that of the stored floats.
struct Box {
  double x0, y0, x1, y1;
  double area() const { return (x1 - x0) * (y1 - y0); }
};

Box boxOf(const Coord& c, const Size& s) {
  return {c.x - s.w / 2.0, c.y - s.h / 2.0, c.x + s.w / 2.0, c.y + s.h / 2.0};
}

// True when the boxes share more than a rounding sliver.
bool overlap(const Box& a, const Box& b, double tol) {
  // Either extent is negative when the boxes are apart and 0 when they share an edge, so both must
  // exceed the tolerance: boxes from 0 to 10 and from 10 to 20 do not overlap.
  const double w = std::min(a.x1, b.x1) - std::max(a.x0, b.x0);
  const double h = std::min(a.y1, b.y1) - std::max(a.y0, b.y0);
  return w > tol && h > tol;
}

} // namespace

TEST(SquarifiedTreeMap, NestedCellsWithAreasByWeight) {
  for (bool weighted : {false, true}) {
    for (TestTree& t : treeFamily()) {
      SCOPED_TRACE(t.name + (weighted ? " weighted" : ""));
      DataSet params;
      DoubleProperty* metric = weighted ? randomMetric(t, 7) : nullptr;
      if (metric) params.set("metric", metric);
      auto* layout = t.graph->getLocalProperty(ViewLayout);
      std::string error;
      ASSERT_TRUE(
          t.graph->applyPropertyAlgorithm(SquarifiedTreeMapName, layout, error, nullptr, &params))
          << error;
      auto* sizes = t.graph->getLocalProperty(ViewSize);
      TreeHierarchy h;
      ASSERT_TRUE(TreeHierarchy::build(*t.graph, metric, h, error));
      std::vector<Box> boxes(h.size());
      for (uint32_t i = 0; i < h.size(); ++i) {
        const Coord& c = layout->getNodeValue(h.nodes[i]);
        ASSERT_TRUE(finite(c));
        // Depth is stored as z, which places each cell one unit above its parent.
        EXPECT_EQ(c.z, float(h.depth[i]));
        boxes[i] = boxOf(c, sizes->getNodeValue(h.nodes[i]));
      }
      for (uint32_t v = 0; v < h.size(); ++v) {
        if (h.isLeaf(v)) continue;
        const Box& p = boxes[v];
        // Float rounding grows with the coordinates, so the tolerance follows the longer side: a
        // parent 1000 wide allows 0.01 + 0.001.
        const double tol = 1e-5 * std::max(1.0, std::max(p.x1 - p.x0, p.y1 - p.y0)) + 1e-3;
        double childArea = 0;
        for (uint32_t c = h.childBegin[v]; c < h.childBegin[v + 1]; ++c) {
          const Box& b = boxes[c];
          EXPECT_TRUE(b.x0 >= p.x0 - tol && b.x1 <= p.x1 + tol && b.y0 >= p.y0 - tol &&
                      b.y1 <= p.y1 + tol)
              << "child " << c << " outside parent " << v;
          for (uint32_t d = c + 1; d < h.childBegin[v + 1]; ++d)
            EXPECT_FALSE(overlap(b, boxes[d], tol)) << "siblings " << c << " and " << d;
          childArea += b.area();
        }
        // Strictly less, because a parent keeps some of its area for itself. The shares below are
        // therefore taken of the children's total and not of the parent's area: siblings weighing
        // 1 and 3 must cover 1/4 and 3/4 of that total.
        EXPECT_LT(childArea, p.area());
        for (uint32_t c = h.childBegin[v]; c < h.childBegin[v + 1]; ++c)
          EXPECT_NEAR(boxes[c].area() / childArea, h.weight[c] / h.weight[v], 1e-6);
      }
    }
  }
}

TEST(SquarifiedTreeMap, TilingOfTheClassicExample) {
  // The 6 x 4 rectangle and weights 6, 6, 4, 3, 2, 2, 1 of the squarified treemap paper: the
  // two 6s form a column of 3 x 2 cells, the 4 and 3 a row above the rest, and every cell
  // keeps its area.
  const std::vector<double> weights{6, 6, 4, 3, 2, 2, 1};
  std::vector<TreemapRect> cells(weights.size());
  // The weights add up to 24, the area of the rectangle, so each cell's area equals its weight
  // without scaling. The two 6s fill 12 / 4 = 3 of the width and are 6 / 3 = 2 high.
  squarify({0, 0, 6, 4}, weights.data(), weights.size(), cells.data());
  for (size_t i = 0; i < weights.size(); ++i)
    EXPECT_NEAR(cells[i].w * cells[i].h, weights[i], 1e-12);
  EXPECT_NEAR(cells[0].x, 0, 1e-12);
  EXPECT_NEAR(cells[0].w, 3, 1e-12);
  EXPECT_NEAR(cells[0].h, 2, 1e-12);
  EXPECT_NEAR(cells[1].x, 0, 1e-12);
  // The second cell is at the bottom, so the first lies above it: y grows upwards and tiling
  // starts at the top.
  EXPECT_NEAR(cells[1].y, 0, 1e-12);
  EXPECT_NEAR(cells[2].y + cells[2].h, 4, 1e-12);
  EXPECT_NEAR(cells[3].y + cells[3].h, 4, 1e-12);
  // The 4 and the 3 share the remaining width of 3, which makes their row 7 / 3 high.
  EXPECT_NEAR(cells[2].h, 7.0 / 3, 1e-12);
  double worst = 0;
  for (const auto& c : cells)
    worst = std::max(worst, std::max(c.w / c.h, c.h / c.w));
  // Plain slicing into vertical strips would make the last cell 0.25 by 4, a ratio of 16.
  EXPECT_LT(worst, 3.0);
}

TEST(SquarifiedTreeMap, ZeroWeightsGetEmptyCellsInside) {
  const std::vector<double> weights{5, 3, 0, 0};
  std::vector<TreemapRect> cells(weights.size());
  squarify({1, 1, 4, 2}, weights.data(), weights.size(), cells.data());
  EXPECT_NEAR(cells[0].w * cells[0].h + cells[1].w * cells[1].h, 8, 1e-12);
  for (size_t i = 2; i < 4; ++i) {
    // Exactly zero, not merely small. The position still has to lie in the rectangle, here 1 to 5
    // by 1 to 3, and a NaN from dividing by a zero weight would fail these comparisons.
    EXPECT_EQ(cells[i].w, 0);
    EXPECT_EQ(cells[i].h, 0);
    EXPECT_TRUE(cells[i].x >= 1 && cells[i].x <= 5 && cells[i].y >= 1 && cells[i].y <= 3);
  }
}

} // namespace kst::test
