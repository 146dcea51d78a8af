// "SunBurst": rings by depth, sibling angles summing to the parent's and proportional to
// weights, results as local properties of the graph it runs on.
#include "TestTrees.h"

#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/VisualProperties.h>

#include <gtest/gtest.h>

#include <numbers>

namespace kst::test {

namespace {

// Runs the sunburst layout on cloned subgraphs of the test trees and measures the polygons it
// writes. Each outline is turned back into a radius range and an angular span, which are compared
// with the depth and weight that a separately built TreeHierarchy gives for the same graph and
// metric. The constant is the ring width the checks assume: a node at depth 2 must lie between
// radius 20 and 30.
constexpr double ring = 10.0;

double angleOf(const Coord& c) {
  // atan2 gives angles from -pi to pi; the lower half is moved up so that all results run from 0
  // to one full turn.
  double a = std::atan2(double(c.y), double(c.x));
  return a < 0 ? a + 2 * std::numbers::pi : a;
}

// The angular extent of a ring sector outline: its outer arc is the first half of points.
double sectorSpan(const CoordVector& outline) {
  const size_t outer = outline.size() / 2;
  double span = angleOf(outline[outer - 1]) - angleOf(outline[0]);
  // A sector may pass the zero angle: from 350 to 10 degrees the difference is -340, and one turn
  // more gives 20. The small tolerance keeps a zero-weight sector, whose span may round to just
  // below 0, from becoming a full circle.
  while (span < -1e-6)
    span += 2 * std::numbers::pi;
  return span;
}

} // namespace

TEST(SunBurst, RingsAndAnglesByWeight) {
  for (TestTree& t : treeFamily()) {
    SCOPED_TRACE(t.name);
    Graph* sub = t.graph->addCloneSubGraph("tree");
    DoubleProperty* metric = randomMetric(t, 3);
    DataSet params;
    params.set("metric", metric);
    std::string error;
    ASSERT_TRUE(sub->applyAlgorithm(SunBurstName, error, &params)) << error;
    for (const char* name : {ViewLayout.name, ViewSize.name, ViewShape.name, ViewPolygonCoords.name,
                             ViewLabelPaths.name, ViewLabelPathsSize.name})
      EXPECT_TRUE(sub->existLocalProperty(name)) << name;
    // The run was on the subgraph, so the graph above it must not gain the property.
    EXPECT_FALSE(t.graph->existProperty(ViewPolygonCoords));
    auto* polygons = sub->getLocalProperty(ViewPolygonCoords);
    auto* shapes = sub->getLocalProperty(ViewShape);
    auto* layout = sub->getLocalProperty(ViewLayout);
    auto* pathSizes = sub->getLocalProperty(ViewLabelPathsSize);
    TreeHierarchy h;
    ASSERT_TRUE(TreeHierarchy::build(*sub, metric, h, error));
    for (uint32_t i = 0; i < h.size(); ++i) {
      const node v = h.nodes[i];
      EXPECT_EQ(shapes->getNodeValue(v), PolygonGlyphId);
      ASSERT_TRUE(finite(layout->getNodeValue(v)));
      const CoordVector& outline = polygons->getNodeValue(v);
      ASSERT_GE(outline.size(), 3u);
      for (const Coord& c : outline) {
        const double r = c.norm();
        EXPECT_GE(r, h.depth[i] * ring - 1e-3);
        EXPECT_LE(r, (h.depth[i] + 1) * ring + 1e-3);
      }
      for (double s : pathSizes->getNodeValue(v))
        EXPECT_TRUE(std::isfinite(s) && s >= 0);
    }
    for (uint32_t v = 0; v < h.size(); ++v) {
      if (h.isLeaf(v)) continue;
      // The two ends of a full ring coincide, so its span would read as about 0. This happens when
      // a node carries the whole weight, as in a chain.
      const bool full = h.weight[v] == h.weight[0];
      double sum = 0;
      for (uint32_t c = h.childBegin[v]; c < h.childBegin[v + 1]; ++c) {
        if (h.weight[c] == h.weight[0]) continue; // a full ring has no measurable span
        const CoordVector& outline = polygons->getNodeValue(h.nodes[c]);
        const double span = sectorSpan(outline);
        // Angles are shares of the whole circle: a node with 1 of the root's 4 units of weight
        // spans a quarter turn, whatever its depth.
        EXPECT_NEAR(span / (2 * std::numbers::pi), h.weight[c] / h.weight[0], 1e-5);
        sum += span;
        // The sector's point sits on its mid angle; neighbours share their boundary.
        double mid = angleOf(layout->getNodeValue(h.nodes[c])) - angleOf(outline[0]);
        if (mid < -1e-6) mid += 2 * std::numbers::pi;
        EXPECT_NEAR(mid, span / 2, 1e-5);
        if (c + 1 < h.childBegin[v + 1]) {
          // The last point of the outer arc must meet the first point of the next sibling's, so
          // siblings follow each other by rising angle without gaps.
          const Coord& end = outline[outline.size() / 2 - 1];
          const Coord& next = polygons->getNodeValue(h.nodes[c + 1])[0];
          EXPECT_NEAR(end.x, next.x, 1e-4);
          EXPECT_NEAR(end.y, next.y, 1e-4);
        }
      }
      if (!full && h.childCount(v) > 0) {
        EXPECT_NEAR(sum, sectorSpan(polygons->getNodeValue(h.nodes[v])), 1e-5);
      }
    }
  }
}

TEST(SunBurst, RefusesPropertiesOfAnotherType) {
  TestTree t = makeTree("star", starParents(3));
  t.graph->getLocalProperty<DoubleProperty>(ViewPolygonCoords);
  std::string error;
  EXPECT_FALSE(t.graph->applyAlgorithm(SunBurstName, error));
  EXPECT_NE(error.find(ViewPolygonCoords.name), std::string::npos) << error;
  // The wrong type must be noticed before the other results are created, or a refused run would
  // leave some of them in the graph.
  EXPECT_FALSE(t.graph->existLocalProperty(ViewLabelPaths));
}

} // namespace kst::test
