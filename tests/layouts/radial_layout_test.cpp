// "Tree Radial" on the shapes that strain a radial drawing: a ring of thousands of nodes, one
// wedge holding nearly all of them, a long chain (rings that must not grow geometrically), a
// wide fan at the end of a chain (a wedge that must not narrow on the way down), skewed and
// deep random trees (wedges that must not shrink level after level), and rings beyond 2^24
// units where floats no longer hold every integer. The stored (float) positions must keep
// every node apart and every edge uncrossed. (Rings whose neighbours are as close as floats
// can resolve need millions of nodes: those are measured with `kestrin layout` instead.)
#include "TestTrees.h"

#include <kestrin/LayoutQuality.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <gtest/gtest.h>

#include <memory>

namespace kst::test {

namespace {

// A root above `heads` nodes, the first holding `leaves` leaves and the others one each.
std::vector<int> oneFullWedge(int heads, int leaves) {
  std::vector<int> parent{-1};
  for (int k = 0; k < heads; ++k)
    parent.push_back(0);
  for (int k = 0; k < leaves; ++k)
    parent.push_back(1);
  for (int k = 1; k < heads; ++k)
    parent.push_back(1 + k);
  return parent;
}

// A chain of `length` nodes whose last one holds `leaves` leaves.
std::vector<int> fanAfterChain(int length, int leaves) {
  std::vector<int> parent = chainParents(length);
  for (int k = 0; k < leaves; ++k)
    parent.push_back(length - 1);
  return parent;
}

std::unique_ptr<Graph> fromParents(const std::vector<int>& parent) {
  return std::move(makeTree("", parent).graph);
}

} // namespace

TEST(TreeRadial, NeitherOverlapsNorCrossesOnStrainingShapes) {
  struct Case {
    const char* name;
    std::unique_ptr<Graph> graph;
    bool weighted = false;
    double levelSpacing = 0;
  };
  Case cases[] = {
      {"star", fromParents(starParents(3000))},
      {"weighted star", std::unique_ptr<Graph>(starTree(3000, 4, Weights::Skewed)), true},
      {"two levels, one wedge holding nearly every node", fromParents(oneFullWedge(5, 3000))},
      {"deep chain", fromParents(chainParents(3000))},
      {"wide fan after a chain", fromParents(fanAfterChain(300, 2000))},
      {"skewed random fan-outs", std::unique_ptr<Graph>(randomTree(2500, 10, 7, Weights::Skewed)),
       true},
      {"random fan-outs with zero weights",
       std::unique_ptr<Graph>(randomTree(2000, 4, 8, Weights::WithZeros)), true},
      {"deep random tree", fromParents(randomParents(3000, 5, 40))},
      {"rings past 2^24", std::unique_ptr<Graph>(randomTree(1500, 6, 9, Weights::Skewed)), true,
       0x1p24},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph& g = *c.graph;
    auto* layout = g.getLocalProperty(ViewLayout);
    DataSet params;
    if (c.weighted) params.set("metric", g.getProperty<DoubleProperty>("metric"));
    if (c.levelSpacing > 0) params.set("level_spacing", c.levelSpacing);
    std::string error;
    ASSERT_TRUE(g.applyPropertyAlgorithm(TreeRadialName, layout, error, nullptr, &params)) << error;
    double scale = 0;
    EXPECT_TRUE(params.get(SpacingScaleKey, scale));
    EXPECT_GE(scale, 1.0);
    TreeHierarchy h;
    ASSERT_TRUE(TreeHierarchy::build(g, nullptr, h, error));
    const NodeLinkQuality q = measureNodeLink(h, *layout, nullptr);
    EXPECT_EQ(q.nodeOverlaps, 0u);
    EXPECT_EQ(q.edgeCrossings, 0u);
    EXPECT_LT(std::max(q.extent.width, q.extent.height), 1e30);
    if (c.levelSpacing > 0) {
      EXPECT_GT(q.extent.width, 0x1p24);
    }
  }
}

} // namespace kst::test

namespace kst::test {

// A crowded ring is pushed out on its own: the ring inside it keeps the level gap (1.5 unit
// box diagonals) from the root.
TEST(TreeRadial, ACrowdedRingLeavesTheInnerRingsClose) {
  std::vector<int> parent{-1, 0, 0, 2}; // the root, a (crowded below), b with one leaf
  for (int k = 0; k < 3000; ++k)
    parent.push_back(1);
  TestTree t = makeTree("crowded second ring", parent);
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  std::string error;
  ASSERT_TRUE(t.graph->applyPropertyAlgorithm(TreeRadialName, layout, error)) << error;
  auto radius = [&](int i) {
    const Coord c = layout->getNodeValue(t.nodes[size_t(i)]);
    return std::hypot(double(c.x), double(c.y));
  };
  EXPECT_NEAR(radius(1), 1.5 * std::sqrt(2.0), 1e-4);
  EXPECT_NEAR(radius(2), radius(1), 1e-4);
  EXPECT_GT(radius(4), 300.0); // 3000 nodes a diagonal apart, on half a turn or more
}

} // namespace kst::test
