// "Tree Radial" on the shapes that strain a radial drawing: a ring of thousands of nodes, one
// wedge holding nearly all of them, a long chain (rings that must not grow geometrically), a
// wide fan at the end of a chain (wedges narrowed on the way down), skewed random trees, and
// rings beyond 2^24 units where floats no longer hold every integer. The stored (float)
// positions must keep every node apart and every edge uncrossed.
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
