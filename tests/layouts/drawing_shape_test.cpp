// The shape of the drawings: what each layout records about its drawing, the aspect ratio
// that the treemaps and Improved Walker take, and Tree Radial's evenly spaced rings, over
// families of generated trees.
#include "TestTrees.h"

#include <kestrin/LayoutQuality.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/VisualProperties.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace kst::test {
namespace {

std::vector<TestTree> shapeFamily() {
  std::vector<TestTree> trees = treeFamily();
  trees.push_back(makeTree("random 2000", randomParents(2000, 7, 60)));
  trees.push_back(makeTree("broom", broomParents(400)));
  // Nodes 0 to 2 are the root and its two children; the loop then appends nodes 3 to 7, so node 7
  // ends up at depth 6.
  std::vector<int> crowdedDeep{-1, 0, 0};
  for (int k = 0; k < 5; ++k)
    crowdedDeep.push_back(int(crowdedDeep.size()) - 1); // a chain below node 2
  // The literal 7 is the index of the chain's last node, 3 + 5 - 1, so it has to change with the
  // chain's length.
  for (int k = 0; k < 800; ++k)
    crowdedDeep.push_back(7); // the chain's end crowded
  trees.push_back(makeTree("crowded at depth 6", crowdedDeep));
  return trees;
}

bool run(TestTree& t, const char* name, const DataSet& params, std::string& error) {
  // applyTreeLayout takes a pointer it could write through, so it gets a copy: the caller's set
  // stays as it was, and a temporary DataSet() can be passed.
  DataSet copy = params;
  return applyTreeLayout(*t.graph, name, error, &copy);
}

std::string attribute(const Graph& g, const char* key) {
  // The initial text tells an attribute that was never recorded from one recorded as empty, which
  // is what the depth axis of the kinds other than "layered" must be.
  std::string value = "(none)";
  g.getAttribute(key, value);
  return value;
}

TEST(DrawingShape, EveryLayoutRecordsItsKindAndDepthAxis) {
  struct Case {
    const char* layout;
    const char *kind, *axis;
    const char* orientation;
  };
  const Case cases[] = {{SquarifiedTreeMapName, "nested", "", nullptr},
                        {"Geo Treemap", "nested", "", nullptr},
                        {SunBurstName, "rings", "", nullptr},
                        {BubbleTreeName, "free", "", nullptr},
                        {ImprovedWalkerName, "layered", "y", nullptr},
                        {ImprovedWalkerName, "layered", "x", "left-right"},
                        {TreeRadialName, "radial", "", nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + (c.orientation ? " left-right" : ""));
    TestTree t = makeTree("binary", completeParents(2, 3));
    DataSet params;
    // A null orientation leaves the parameter out, so the first Improved Walker case checks the
    // default, with depth along y, and the second the x axis of left-right.
    if (c.orientation) params.set("orientation", std::string(c.orientation));
    std::string error;
    ASSERT_TRUE(run(t, c.layout, params, error)) << error;
    EXPECT_EQ(attribute(*t.graph, DrawingKindKey), c.kind);
    EXPECT_EQ(attribute(*t.graph, DepthAxisKey), c.axis);
  }
}

TEST(DrawingShape, ThePropertyGraphOfALayoutRunOnASubgraphRecordsItToo) {
  TestTree t = makeTree("binary", completeParents(2, 3));
  Graph* sub = t.graph->addCloneSubGraph("tree");
  std::string error;
  ASSERT_TRUE(applyTreeLayout(*sub, TreeRadialName, error, nullptr, nullptr,
                              t.graph->getProperty(ViewLayout)))
      << error;
  EXPECT_EQ(attribute(*sub, DrawingKindKey), "radial");
  EXPECT_EQ(attribute(*t.graph, DrawingKindKey), "radial");
}

TEST(DrawingShape, TreemapRectanglesTakeTheAspectRatio) {
  for (double aspect : {0.0, 0.5, 1.0, 2.5}) {
    SCOPED_TRACE(aspect);
    // An aspect of 0 marks the run in which the key is left out and the default ratio is expected.
    const double wanted = aspect > 0 ? aspect : DefaultAspectRatio;
    TestTree t = makeTree("random", randomParents(200, 3, 40));
    DataSet params;
    if (aspect > 0) params.set(AspectRatioKey, aspect);
    std::string error;
    ASSERT_TRUE(run(t, SquarifiedTreeMapName, params, error)) << error;
    // The root's cell encloses the whole treemap, so its sides give the drawing's ratio; the
    // tolerance is relative, 2.5e-4 for a ratio of 2.5.
    const Size root = t.graph->getProperty(ViewSize)->getNodeValue(t.nodes[0]);
    EXPECT_NEAR(root.w / root.h, wanted, 1e-4 * wanted);
  }
}

// Width over height of the drawing's node boxes (unit boxes).
double aspectOf(TestTree& t) {
  TreeHierarchy h;
  std::string error;
  EXPECT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error));
  const NodeLinkQuality q = measureNodeLink(h, *t.graph->getProperty(ViewLayout), nullptr);
  return q.extent.width / q.extent.height;
}

TEST(DrawingShape, ImprovedWalkerSpacesItsLevelsForTheAspectRatio) {
  for (TestTree& t : shapeFamily()) {
    for (const char* orientation : {"top-down", "left-right"}) {
      for (double aspect : {DefaultAspectRatio, 0.75}) {
        SCOPED_TRACE(t.name + " " + orientation + " " + std::to_string(aspect));
        DataSet params;
        params.set("orientation", std::string(orientation));
        params.set(AspectRatioKey, aspect);
        std::string error;
        ASSERT_TRUE(run(t, ImprovedWalkerName, params, error)) << error;
        if (t.parent.size() < 2) continue;
        // Levels at least two boxes apart (a box and the least gap): a chain or a narrow
        // tree cannot be made wide, so its drawing stays taller than asked.
        const double got = aspectOf(t);
        const bool leftRight = std::string(orientation) == "left-right";
        // The least step adds length along the depth axis, so it can push the ratio only one way:
        // up for left-right, down for top-down. A chain of three nodes two units apart has a ratio
        // of 5 left-right and 0.2 top-down.
        if (leftRight) {
          EXPECT_GE(got, aspect * (1 - 1e-3));
        } else {
          EXPECT_LE(got, aspect * (1 + 1e-3));
        }
        TreeHierarchy h;
        ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error));
        // The root is at the origin and the levels are evenly spaced, so one node of level 1 gives
        // the step; top-down its y is negative, hence the absolute value.
        const Coord first =
            t.graph->getProperty(ViewLayout)->getNodeValue(h.nodes[h.levelBegin[1]]);
        const double step = std::abs(leftRight ? first.x : first.y);
        // A step above the minimum of 2 was chosen to meet the ratio, so it has to match from both
        // sides; at the minimum only the bound above holds.
        if (step > 2 + 1e-3) {
          EXPECT_NEAR(got, aspect, 1e-3 * aspect);
        }
      }
    }
  }
}

TEST(DrawingShape, TreeRadialRingsAreEvenAndNodesApart) {
  for (TestTree& t : shapeFamily()) {
    SCOPED_TRACE(t.name);
    std::string error;
    ASSERT_TRUE(run(t, TreeRadialName, DataSet(), error)) << error;
    TreeHierarchy h;
    ASSERT_TRUE(TreeHierarchy::build(*t.graph, nullptr, h, error));
    const LayoutProperty& layout = *t.graph->getProperty(ViewLayout);
    std::vector<double> radius(h.height + 1, 0);
    for (uint32_t d = 1; d <= h.height; ++d) {
      const Coord c = layout.getNodeValue(h.nodes[h.levelBegin[d]]);
      radius[d] = std::hypot(double(c.x), double(c.y));
    }
    double smallest = HUGE_VAL, largest = 0;
    // Gaps are counted from ring 2 on, so the distance from the root to ring 1 is left free.
    for (uint32_t d = 2; d <= h.height; ++d) {
      const double gap = radius[d] - radius[d - 1];
      smallest = std::min(smallest, gap), largest = std::max(largest, gap);
    }
    // Two gaps need three rings. Radii of 4, 6 and 9 give gaps of 2 and 3, which just passes, 3
    // being 1.5 times 2.
    if (h.height >= 3) {
      EXPECT_LE(largest, 1.5 * smallest);
    }
    const NodeLinkQuality q = measureNodeLink(h, layout, nullptr);
    // The counts are optional and can be absent when counting would take too many tests, so they
    // are checked before being dereferenced.
    ASSERT_TRUE(q.nodeOverlaps && q.edgeCrossings);
    EXPECT_EQ(*q.nodeOverlaps, 0u);
    EXPECT_EQ(*q.edgeCrossings, 0u);
  }
}

} // namespace
} // namespace kst::test
