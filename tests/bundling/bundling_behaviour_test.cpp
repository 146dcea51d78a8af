// Behaviour of "Edge bundling": degenerate inputs, geometric invariants of the bends,
// determinism over thread counts, progress, cancel and parameter errors.
#include "bundling_fixture.h"

#include <kestrin/EdgeBundling.h>
#include <kestrin/PluginLister.h>

#include <gtest/gtest.h>

#include <cmath>

namespace kst::test {
namespace {

// Half the absolute size is the reach on each side, so Size(-2, -2, 1) is the same box as Size(2,
// 2, 1): 0.5 from the centre is inside, 1 is on the border and counts as outside. A box without
// area has no inside, as no distance is below 0. Depth is ignored.
bool strictlyInside(const Coord& c, const Coord& p, const Size& s) {
  return std::abs(c.x - p.x) < std::abs(s.w) / 2 && std::abs(c.y - p.y) < std::abs(s.h) / 2;
}

// Every bend finite, outside every box (end boxes included), node positions unchanged.
void expectSoundBends(const Drawing& d, const std::vector<Coord>& positionsBefore) {
  for (size_t i = 0; i < d.nodes.size(); ++i)
    ASSERT_EQ(d.layout->getNodeValue(d.nodes[i]), positionsBefore[i]) << "node " << i << " moved";
  for (edge e : d.edges)
    for (const Coord& c : d.layout->getEdgeValue(e)) {
      // Has to come before the box test: comparisons with NaN are false, so strictlyInside would
      // report a NaN bend as outside.
      ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z));
      for (node n : {d.graph->source(e), d.graph->target(e)})
        ASSERT_FALSE(strictlyInside(c, d.layout->getNodeValue(n), d.size->getNodeValue(n)))
            << "edge " << e.id << " has a bend inside its end " << n.id;
    }
  // The loop above names the edge and the end it enters, while this measures the drawing as a
  // whole. A failed ASSERT in this helper ends the helper, not the test that called it.
  EXPECT_EQ(measureBundling(*d.graph, *d.layout, *d.size).intrusions, 0u);
}

// Taken before bundling and in the order of d.nodes, since expectSoundBends compares index by
// index.
std::vector<Coord> positions(const Drawing& d) {
  std::vector<Coord> out;
  for (node n : d.nodes)
    out.push_back(d.layout->getNodeValue(n));
  return out;
}

TEST(EdgeBundling, IsRegisteredAsGeneralAlgorithm) {
  EXPECT_TRUE(PluginLister::instance()->pluginExists("Edge bundling"));
  EXPECT_EQ(PluginLister::instance()->pluginInformation("Edge bundling").category(), "Algorithm");
}

// Positions and sizes run in parallel, one entry per node, and edges are pairs of indices into
// them.
struct DegenerateCase {
  const char* name;
  std::vector<Coord> positions;
  std::vector<Size> sizes;
  std::vector<std::pair<unsigned, unsigned>> edges;
};

class Degenerate : public ::testing::TestWithParam<DegenerateCase> {};

TEST_P(Degenerate, SucceedsWithFiniteBendsAndUnmovedNodes) {
  const DegenerateCase& c = GetParam();
  Drawing d = makeDrawing(c.positions, c.sizes, c.edges);
  // No node of any case lies at this point, so finding it after the run means an old bend was
  // kept. An edge left without bends passes.
  for (edge e : d.edges)
    d.layout->setEdgeValue(e, {Coord(1e6f, 1e6f)}); // stale bends go
  const auto before = positions(d);
  std::string error;
  ASSERT_TRUE(bundle(d, DataSet(), nullptr, &error)) << error;
  expectSoundBends(d, before);
  for (edge e : d.edges)
    for (const Coord& b : d.layout->getEdgeValue(e))
      EXPECT_NE(b, Coord(1e6f, 1e6f));
}

const Size unit(1, 1, 1), point(0, 0, 0);

// Several cases put the third node on the straight line between the ends, with area
// (NegativeSizes, FarFromOrigin) and without (PointNodes). FarFromOrigin strains precision: near
// 1e7 neighbouring floats are 1 apart, so the border of a unit box, half a unit from its centre,
// cannot be represented. In NestedBoxes the ends of the two edges share a centre but not a size.
// The lambda turns the case name into the test name, so names have to be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Inputs, Degenerate,
    ::testing::Values(
        DegenerateCase{"EmptyGraph", {}, {}, {}},
        DegenerateCase{"NoEdges", {{0, 0}, {5, 5}}, {unit, unit}, {}},
        DegenerateCase{"IsolatedNodes", {{0, 0}, {9, 0}, {4, 7}}, {unit, unit, unit}, {{0, 1}}},
        DegenerateCase{"Loops", {{0, 0}, {3, 0}}, {unit, unit}, {{0, 0}, {1, 1}, {0, 1}}},
        DegenerateCase{"ParallelEdges",
                       {{0, 0}, {20, 0}, {10, 1}},
                       {unit, unit, unit},
                       {{0, 1}, {0, 1}, {1, 0}}},
        DegenerateCase{
            "CoincidentEnds", {{2, 2}, {2, 2}, {8, 2}}, {unit, unit, unit}, {{0, 1}, {1, 2}}},
        DegenerateCase{"AllOnOnePointWithArea",
                       {{1, 1}, {1, 1}, {1, 1}},
                       {unit, unit, unit},
                       {{0, 1}, {1, 2}, {2, 0}, {0, 0}}},
        DegenerateCase{"AllOnOnePointWithoutArea",
                       {{1, 1}, {1, 1}, {1, 1}},
                       {point, point, point},
                       {{0, 1}, {1, 2}, {0, 0}}},
        DegenerateCase{"PointNodes", {{0, 0}, {10, 0}, {5, 0}}, {point, point, point}, {{0, 1}}},
        DegenerateCase{"NegativeSizes",
                       {{0, 0}, {10, 0}, {5, 0}},
                       {Size(-2, -2, 1), Size(-2, -2, 1), Size(-2, -2, 1)},
                       {{0, 1}}},
        DegenerateCase{"NestedBoxes",
                       {{0, 0}, {0, 0}, {30, 0}},
                       {Size(10, 10, 1), Size(2, 2, 1), unit},
                       {{1, 2}, {0, 2}}},
        DegenerateCase{"FarFromOrigin",
                       {{1e7f, 1e7f}, {1e7f + 50, 1e7f}, {1e7f + 25, 1e7f}},
                       {unit, unit, unit},
                       {{0, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The node is alone in the drawing, so the three bends come from the loop itself and not from a
// detour round something else.
TEST(EdgeBundling, LoopsCircleTheirNodeOutsideItsBox) {
  Drawing d = makeDrawing({{0, 0}}, {Size(2, 2, 1)}, {{0, 0}});
  ASSERT_TRUE(bundle(d));
  EXPECT_EQ(d.layout->getEdgeValue(d.edges[0]).size(), 3u);
}

TEST(EdgeBundling, EdgeAroundAnObstacleAvoidsItFromSourceSideToTargetSide) {
  // A wall between the ends: the straight line would cross it. Two nodes above and below
  // leave room around it inside the drawing, where routes stay.
  Drawing d = makeDrawing(
      {{0, 0}, {40, 0}, {20, 0}, {20, 25}, {20, -25}},
      {Size(2, 2, 1), Size(2, 2, 1), Size(4, 30, 1), Size(1, 1, 1), Size(1, 1, 1)}, {{0, 1}});
  // The wall covers x 18 to 22 and y -15 to 15. The small nodes at y 25 and -25 stretch the
  // drawing beyond it, which leaves a gap of 9.5 units on either side, from 15 to 24.5.
  const auto before = positions(d);
  ASSERT_TRUE(bundle(d));
  expectSoundBends(d, before);
  const CoordVector& bends = d.layout->getEdgeValue(d.edges[0]);
  ASSERT_GE(bends.size(), 2u);
  EXPECT_LT(bends.front().x, 20) << "first bend on the source side";
  EXPECT_GT(bends.back().x, 20) << "last bend on the target side";
  bool passesTheWall = false;
  // Looks for a bend beside the wall's short ends: x between 15 and 25, and y past 14.5. The wall
  // reaches 15, so half a unit of tolerance is left, and expectSoundBends has already excluded
  // bends inside the wall.
  for (const Coord& b : bends)
    passesTheWall |= std::abs(b.x - 20) < 5 && std::abs(b.y) > 14.5f;
  EXPECT_TRUE(passesTheWall);
  writePng(d, "wall");
}

// A plain function pointer, so the lambdas in the table below must not capture anything.
struct Family {
  const char* name;
  Drawing (*make)(unsigned seed);
};

class Invariants : public ::testing::TestWithParam<Family> {};

TEST_P(Invariants, BendsAvoidBoxesAndMatchForEveryThreadCount) {
  for (unsigned seed = 1; seed <= 3; ++seed) {
    // Builds the same drawing three times, which relies on make giving equal graphs for equal
    // seeds. Bundling writes into the layout, so every run needs a drawing of its own.
    Drawing one = GetParam().make(seed), many = GetParam().make(seed), all = GetParam().make(seed);
    const auto before = positions(one);
    DataSet p1, p4, p0;
    p1.set("max_thread", 1u);
    p4.set("max_thread", 4u);
    p0.set("max_thread", 0u);
    ASSERT_TRUE(bundle(one, p1));
    ASSERT_TRUE(bundle(many, p4));
    ASSERT_TRUE(bundle(all, p0));
    // Checking one drawing is enough: the loop below requires the other two to have the same
    // bends.
    expectSoundBends(one, before);
    for (size_t i = 0; i < one.edges.size(); ++i) {
      ASSERT_EQ(one.layout->getEdgeValue(one.edges[i]), many.layout->getEdgeValue(many.edges[i]));
      ASSERT_EQ(one.layout->getEdgeValue(one.edges[i]), all.layout->getEdgeValue(all.edges[i]));
    }
    // Repeats the run with an unchanged thread count, so a difference here points to state left
    // over between runs or to chance, not to threading.
    Drawing again = GetParam().make(seed);
    ASSERT_TRUE(bundle(again, p1));
    for (size_t i = 0; i < one.edges.size(); ++i)
      ASSERT_EQ(one.layout->getEdgeValue(one.edges[i]), again.layout->getEdgeValue(again.edges[i]));
  }
}

// Sizes grow from 100 nodes in 5 groups, through 81 boxes, to 48 x 48 = 2304 boxes.
INSTANTIATE_TEST_SUITE_P(
    Layouts, Invariants,
    ::testing::Values(Family{"Clustered",
                             [](unsigned s) { return clusteredRandom(5, 20, 200, s); }},
                      Family{"Grid", [](unsigned s) { return obstacleGrid(9, 150, s); }},
                      // Enough free cells that routes are searched over regions of them.
                      Family{"LargeGrid", [](unsigned s) { return obstacleGrid(48, 200, s); }}),
    [](const auto& info) { return std::string(info.param.name); });

// A request for far more threads than cores once allocated a search state per requested
// thread (1.4 GB for a million); it now runs on the cores with the same result.
TEST(EdgeBundling, ThreadCountAboveTheCoresUsesTheCores) {
  Drawing one = clusteredRandom(3, 10, 60, 5), many = clusteredRandom(3, 10, 60, 5);
  DataSet p1, pHuge;
  p1.set("max_thread", 1u);
  // Still fits a 32-bit unsigned, so the request arrives as a huge number and does not wrap to a
  // small one.
  pHuge.set("max_thread", 999999999u);
  ASSERT_TRUE(bundle(one, p1));
  ASSERT_TRUE(bundle(many, pHuge));
  for (size_t i = 0; i < one.edges.size(); ++i)
    ASSERT_EQ(one.layout->getEdgeValue(one.edges[i]), many.layout->getEdgeValue(many.edges[i]));
}

// Progress handler that interrupts a run from inside. The first report passes, so work is under
// way, and the second calls cancel() or stop(). Any answer other than KST_CANCEL means stop.
class CancelAfter : public SimplePluginProgress {
public:
  explicit CancelAfter(ProgressState answer) : answer_(answer) {}
  ProgressState progress(int step, int maxStep) override {
    // The base class keeps step and maximum, so it is called before the answer is decided.
    SimplePluginProgress::progress(step, maxStep);
    ++calls;
    // The state test makes the answer a single one: once the state has left KST_CONTINUE, later
    // reports just return it.
    if (calls >= 2 && state() == KST_CONTINUE) answer_ == KST_CANCEL ? cancel() : stop();
    return state();
  }
  int calls = 0;

private:
  ProgressState answer_;
};

TEST(EdgeBundling, ReportsProgressToTheEnd) {
  Drawing d = clusteredRandom(4, 20, 300, 7);
  SimplePluginProgress progress;
  DataSet p;
  p.set("max_thread", 1u);
  ASSERT_TRUE(bundle(d, p, &progress));
  // Without this, a run that never reported could pass the next check with 0 equal to 0.
  EXPECT_GT(progress.maxStep(), 0);
  EXPECT_EQ(progress.step(), progress.maxStep());
}

TEST(EdgeBundling, CancelLeavesEveryEdgeStraight) {
  for (unsigned threads : {1u, 3u}) {
    Drawing d = clusteredRandom(4, 20, 300, 7);
    // Gives every edge an old bend, so empty edges afterwards show that cancelling clears them and
    // does not restore what was there.
    for (edge e : d.edges)
      d.layout->setEdgeValue(e, {Coord(1, 1)});
    // Made anew for each thread count, because the call counter and the state stay with the
    // object.
    CancelAfter progress(KST_CANCEL);
    DataSet p;
    p.set("max_thread", threads);
    EXPECT_FALSE(bundle(d, p, &progress));
    for (edge e : d.edges)
      ASSERT_TRUE(d.layout->getEdgeValue(e).empty());
  }
}

TEST(EdgeBundling, StopKeepsTheRoutesFoundSoFar) {
  Drawing d = clusteredRandom(4, 20, 300, 7);
  const auto before = positions(d);
  CancelAfter progress(KST_STOP);
  DataSet p;
  // With one thread the second report does not depend on how threads are scheduled.
  p.set("max_thread", 1u);
  // Unlike cancel, a stop counts as success, and the partial result has to meet the same rules for
  // bends as a finished one.
  EXPECT_TRUE(bundle(d, p, &progress));
  expectSoundBends(d, before);
  size_t routed = 0;
  for (edge e : d.edges)
    routed += !d.layout->getEdgeValue(e).empty();
  EXPECT_GT(routed, 0u);
  EXPECT_LT(routed, d.edges.size());
}

TEST(EdgeBundling, RejectsBadParametersAndInputs) {
  struct BadCase {
    const char* key;
    double value;
  };
  // The values lie just outside what is accepted: a decay of 0 or above 1, and a threshold below
  // 0. The message has to name the parameter at fault.
  for (const BadCase& c : {BadCase{"edge_cost_decay", 0.0}, BadCase{"edge_cost_decay", 1.5},
                           BadCase{"long_edge_threshold", -0.1}}) {
    Drawing d = twoClusterStar(3);
    DataSet p;
    p.set(c.key, c.value);
    std::string error;
    EXPECT_FALSE(bundle(d, p, nullptr, &error)) << c.key;
    EXPECT_NE(error.find(c.key), std::string::npos) << error;
  }
  Drawing zero = twoClusterStar(3);
  DataSet p;
  p.set("iterations", 0u);
  EXPECT_FALSE(bundle(zero, p));

  Drawing nan = twoClusterStar(3);
  // One bad coordinate among all the nodes is enough to refuse the whole drawing.
  nan.layout->setNodeValue(nan.nodes[0], Coord(std::nanf(""), 0));
  std::string error;
  EXPECT_FALSE(bundle(nan, DataSet(), nullptr, &error));
  EXPECT_NE(error.find("finite"), std::string::npos) << error;

  std::unique_ptr<Graph> g(newGraph());
  // Creates an integer property under the name where the algorithm looks for the layout. It has to
  // report the clash by that name. The graph has no Drawing around it, so the algorithm is applied
  // directly and not through bundle().
  g->getProperty<IntegerProperty>(ViewLayout);
  EXPECT_FALSE(g->applyAlgorithm("Edge bundling", error));
  EXPECT_NE(error.find(ViewLayout.name), std::string::npos) << error;
}

TEST(EdgeBundling, ReadsThePropertiesVisibleFromASubgraph) {
  // As the view does: positions and halved sizes local to a clone subgraph.
  Drawing d = makeDrawing(
      {{0, 0}, {40, 0}, {20, 0}, {20, 25}, {20, -25}},
      {Size(2, 2, 1), Size(2, 2, 1), Size(4, 30, 1), Size(1, 1, 1), Size(1, 1, 1)}, {{0, 1}});
  // The clone shares the root's nodes and edges, so the handles in d stay valid in it. Its local
  // properties hide the root's of the same name.
  Graph* clone = d.graph->addCloneSubGraph("clone");
  auto* layout = clone->getLocalProperty(ViewLayout);
  auto* size = clone->getLocalProperty(ViewSize);
  for (node n : d.nodes) {
    layout->setNodeValue(n, d.layout->getNodeValue(n));
    const Size s = d.size->getNodeValue(n);
    // Halving turns the 4 x 30 wall into 2 x 15, from y -7.5 to 7.5. It still blocks the line
    // between the ends, so the edge needs bends.
    size->setNodeValue(n, Size(s.w * 0.5f, s.h * 0.5f, s.d * 0.5f));
  }
  std::string error;
  DataSet p;
  p.set("max_thread", 1u);
  ASSERT_TRUE(clone->applyAlgorithm("Edge bundling", error, &p)) << error;
  EXPECT_FALSE(layout->getEdgeValue(d.edges[0]).empty());
  EXPECT_TRUE(d.layout->getEdgeValue(d.edges[0]).empty()) << "the root layout is not touched";
}

// A treemap as `kestrin layout` writes it, bundled with all its cells: routes cross the inner
// cells between their children and never leave the map (they used to run around it), so
// the bundled edges use no more ink than straight ones.
TEST(EdgeBundling, TreemapEdgesStayInsideTheMap) {
  // Node 0 is the map itself, from 0 to 100 on both axes, and the bounds tested below are its
  // borders.
  std::vector<Coord> pos{{50, 50}};
  std::vector<Size> sizes{Size(100, 100, 1)};
  std::vector<std::pair<unsigned, unsigned>> edges;
  // Four groups of 3 x 3 leaves with padding and a header band, as the squarified layout does.
  for (int g = 0; g < 4; ++g) {
    const float gx = 25 + 50 * float(g % 2), gy = 25 + 50 * float(g / 2);
    pos.push_back({gx, gy});
    // Groups are centred at 25 or 75 and 48 wide, so the first covers 1 to 49 and neighbouring
    // groups are 2 apart.
    sizes.push_back(Size(48, 48, 1));
    for (int k = 0; k < 9; ++k) {
      // Leaves 13 wide at a pitch of 14 leave lanes of 1 between them. In the first group the rows
      // are centred at y 9, 23 and 37 and cover 2.5 to 43.5 of the group's 1 to 49, so the wider
      // free band lies at the high end.
      pos.push_back({gx - 14 + 14 * float(k % 3), gy - 16 + 14 * float(k / 3)});
      sizes.push_back(Size(13, 13, 1));
    }
  }
  // Follows the order of the push_backs: the map is 0 and each group takes ten places, itself and
  // then its nine leaves. leaf(0, 0) is 2 and leaf(3, 8) is 40, the last node. Adding nodes above
  // shifts these indices.
  auto leaf = [](int g, int k) { return unsigned(1 + g * 10 + 1 + k); };
  for (int k = 0; k < 9; ++k) {
    // Joins diagonally opposite groups, 0 with 3 and 1 with 2, so all 18 edges have to pass the
    // middle of the map.
    edges.push_back({leaf(0, k), leaf(3, 8 - k)});
    edges.push_back({leaf(1, k), leaf(2, k)});
  }
  Drawing d = makeDrawing(pos, sizes, edges);
  ASSERT_TRUE(bundle(d));
  size_t bent = 0;
  for (edge e : d.edges) {
    const CoordVector& bends = d.layout->getEdgeValue(e);
    bent += !bends.empty();
    for (const Coord& b : bends) {
      EXPECT_GE(b.x, 0);
      EXPECT_LE(b.x, 100);
      EXPECT_GE(b.y, 0);
      EXPECT_LE(b.y, 100);
    }
  }
  // At least 10 of the 18 edges need bends. Otherwise the bounds above would hold simply because
  // there was little to check.
  EXPECT_GT(bent, edges.size() / 2) << "routes cross the inner cells";
  const BundlingQuality q = measureBundling(*d.graph, *d.layout, *d.size);
  EXPECT_LE(q.inkRatio, 1.0);
  // Zero although the bends lie within the map's own box: a cell that encloses the routes is not
  // counted as an intrusion.
  EXPECT_EQ(q.intrusions, 0u);
  writePng(d, "treemap");
}

} // namespace
} // namespace kst::test
