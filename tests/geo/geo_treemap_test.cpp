/*
 * Runs the "Geo Treemap" algorithm on generated trees and checks its polygons, positions, sizes
 * and shapes against geometry and weights worked out here. A test builds a graph, applies the
 * algorithm through runGeo, and for the broader cases hands the graph to measure, which compares
 * the cells with expectedWeights and returns a Quality for the test to judge. Results travel only
 * through the graph's visual properties, so measure must come after a successful run and be given
 * the same metric. Other tests cover refused input, repeatability, cleanup, cancelling and
 * registration.
 */
#include <GeneratedTrees.h>

#include <kestrin/GeoTreemap.h>
#include <kestrin/Graph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/VisualProperties.h>

#include <boost/geometry.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <set>

namespace kst {
namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint, false, false>;
using BBox = bg::model::box<BPoint>;

// The polygon type is counter-clockwise and open: the first point is not repeated at the end, and
// bg::area is positive only for counter-clockwise outlines. A clockwise outline would give a
// negative area and so fail the area checks. The z coordinate is dropped.
BPolygon toPolygon(const CoordVector& outline) {
  BPolygon p;
  for (const Coord& c : outline)
    bg::append(p.outer(), BPoint(c.x, c.y));
  return p;
}

bool finite(const Coord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

// A null metric leaves the parameter out altogether, which is how the tests ask for unit weights.
// The thread count is left to the algorithm's default here; the test that varies it builds its own
// DataSet.
bool runGeo(Graph* g, std::string& message, DoubleProperty* metric = nullptr, bool cleanup = true,
            PluginProgress* progress = nullptr) {
  DataSet parameters;
  if (metric) parameters.set("metric", metric);
  parameters.set("cleanup", cleanup);
  return g->applyAlgorithm("Geo Treemap", message, &parameters, progress);
}

// The weights the treemap must honour, computed here independently of the algorithm.
std::vector<double> expectedWeights(Graph& g, const DoubleProperty* metric) {
  // Indexed by node id, not by position in the graph, so no id may exceed the root graph's node
  // count.
  std::vector<double> weight(g.getRoot()->numberOfNodes() + 1, 0);
  std::vector<node> order{g.findSourceNode()};
  // The list grows while it is walked, hence the index instead of an iterator. Parents come before
  // their children. The graph must be a tree, as a cycle would keep this loop running forever.
  for (size_t i = 0; i < order.size(); ++i)
    for (node c : g.getOutNodes(order[i]))
      order.push_back(c);
  auto sum = [&](auto leaf) {
    std::fill(weight.begin(), weight.end(), 0.0);
    // Going backwards finishes each node's sum before it is added to its parent. Leaves of 2 and 3
    // under one node give it 5, and that 5 then goes to the node above.
    for (size_t i = order.size(); i-- > 0;) {
      if (g.outdeg(order[i]) == 0) weight[order[i].id] = leaf(order[i]);
      for (node p : g.getInNodes(order[i]))
        weight[p.id] += weight[order[i].id];
    }
  };
  // NaN, infinite and negative weights count as 0, so one bad leaf cannot spoil the sums of its
  // ancestors.
  sum([&](node n) {
    const double v = metric ? metric->getNodeValue(n) : 1.0;
    return std::isfinite(v) && v > 0 ? v : 0.0;
  });
  // With no positive leaf at all there is nothing to share by, so each leaf counts as 1 and the
  // sums are made again from zero.
  if (!(weight[order[0].id] > 0)) sum([](node) { return 1.0; });
  return weight;
}

// The area error is relative to the wanted area, so 0.01 means one percent. The others are counts:
// cells leaving their parent, overlapping pairs of siblings, nodes with bad values, and weightless
// children in the wrong place.
struct Quality {
  double worstAreaError = 0;
  unsigned outsideParent = 0, siblingOverlaps = 0, badValues = 0, zeroWeightMisplaced = 0;
};

// Works in two passes: the first checks the values of each node by itself, the second checks each
// family's cells against their parent and against each other.
Quality measure(Graph& g, const DoubleProperty* metric) {
  Quality q;
  const std::vector<double> weight = expectedWeights(g, metric);
  auto* polygons = g.getProperty(ViewPolygonCoords);
  auto* layout = g.getProperty(ViewLayout);
  auto* size = g.getProperty(ViewSize);
  auto* shape = g.getProperty(ViewShape);
  for (node n : g.nodes()) {
    const CoordVector& outline = polygons->getNodeValue(n);
    const Coord at = layout->getNodeValue(n);
    const Size s = size->getNodeValue(n);
    bool ok = finite(at) && std::isfinite(s.w) && std::isfinite(s.h) &&
              shape->getNodeValue(n) == PolygonGlyphId;
    for (const Coord& c : outline)
      ok = ok && finite(c);
    // Weightless nodes are expected to have an empty outline, so the box and position are checked
    // only for positive weights. The size must be the outline's bounding box, and the position
    // must lie in the cell or on its border.
    if (weight[n.id] > 0) {
      BBox box;
      bg::envelope(toPolygon(outline), box);
      ok = ok && outline.size() >= 3 &&
           std::abs(s.w - (box.max_corner().x() - box.min_corner().x())) < 1e-3 &&
           std::abs(s.h - (box.max_corner().y() - box.min_corner().y())) < 1e-3 &&
           bg::covered_by(BPoint(at.x, at.y), toPolygon(outline));
    }
    q.badValues += !ok;
  }

  for (node parent : g.nodes()) {
    std::vector<node> children = g.getOutNodes(parent);
    // A parent without weight has no area to share out; going on would divide by its zero weight
    // below.
    if (children.empty() || weight[parent.id] <= 0) continue;
    const BPolygon outer = toPolygon(polygons->getNodeValue(parent));
    const double parentArea = bg::area(outer);
    const Coord parentAt = layout->getNodeValue(parent);
    std::vector<BPolygon> cells;
    for (node c : children) {
      if (weight[c.id] <= 0) {
        // A weightless child must have no outline and sit at its parent's x and y. Its z is not
        // compared.
        q.zeroWeightMisplaced += !polygons->getNodeValue(c).empty() ||
                                 std::hypot(layout->getNodeValue(c).x - parentAt.x,
                                            layout->getNodeValue(c).y - parentAt.y) > 1e-3;
        continue;
      }
      const BPolygon cell = toPolygon(polygons->getNodeValue(c));
      // A parent of area 1000 with children weighing 3 and 1 owes them 750 and 250. A cell of 740
      // for the first is then an error of 10 / 750, about 0.013.
      const double share = parentArea * weight[c.id] / weight[parent.id];
      q.worstAreaError = std::max(q.worstAreaError, std::abs(bg::area(cell) - share) / share);
      // Corners on the parent's border can be off by rounding, so one outside is accepted up to
      // 1e-3 away. The break counts a cell once, however many of its corners stray.
      for (const BPoint& p : cell.outer())
        if (!bg::covered_by(p, outer) && bg::distance(p, outer) > 1e-3) {
          ++q.outsideParent;
          break;
        }
      cells.push_back(cell);
    }
    for (size_t a = 0; a < cells.size(); ++a) {
      BBox boxA;
      bg::envelope(cells[a], boxA);
      for (size_t b = a + 1; b < cells.size(); ++b) {
        BBox boxB;
        bg::envelope(cells[b], boxB);
        // The exact intersection is costly and every pair of siblings is visited, so pairs whose
        // boxes are apart are skipped first.
        if (!bg::intersects(boxA, boxB)) continue;
        std::vector<BPolygon> common;
        bg::intersection(cells[a], cells[b], common);
        double overlap = 0;
        for (const BPolygon& p : common)
          overlap += bg::area(p);
        // Neighbours share borders, and rounding can leave slivers there. Up to a thousandth of
        // the smaller cell is tolerated: 0.05 for cells of 200 and 50.
        q.siblingOverlaps += overlap > 1e-3 * std::min(bg::area(cells[a]), bg::area(cells[b]));
      }
    }
  }
  return q;
}

// The graph that make returns belongs to the caller, and each test wraps it in a unique_ptr.
struct TreeCase {
  const char* name;
  std::function<Graph*()> make;
  bool useMetric;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const TreeCase& c, std::ostream* os) {
  *os << c.name;
}

class GeneratedTrees : public testing::TestWithParam<TreeCase> {};

TEST_P(GeneratedTrees, CellsPartitionTheirParentInProportionToWeight) {
  std::unique_ptr<Graph> g(GetParam().make());
  // The same pointer goes to the run and to measure, so a null one means unit weights on both
  // sides.
  auto* metric = GetParam().useMetric ? g->getProperty<DoubleProperty>("metric") : nullptr;
  std::string message;
  ASSERT_TRUE(runGeo(g.get(), message, metric)) << message;
  const Quality q = measure(*g, metric);
  EXPECT_LE(q.worstAreaError, 0.01);
  EXPECT_EQ(q.outsideParent, 0u);
  EXPECT_EQ(q.siblingOverlaps, 0u);
  EXPECT_EQ(q.badValues, 0u);
  EXPECT_EQ(q.zeroWeightMisplaced, 0u);
}

// The case names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Geo, GeneratedTrees,
    testing::Values(
        TreeCase{"RandomSkewed", [] { return test::randomTree(400, 8, 1, test::Weights::Skewed); },
                 true},
        TreeCase{"ManySmallFamilies",
                 [] { return test::randomTree(2500, 4, 12, test::Weights::Skewed); }, true},
        TreeCase{"RandomUnitNoMetric",
                 [] { return test::randomTree(300, 5, 2, test::Weights::Skewed); }, false},
        TreeCase{"DeepBinary", [] { return test::randomTree(300, 2, 3, test::Weights::Skewed); },
                 true},
        TreeCase{"ZeroWeights",
                 [] { return test::randomTree(300, 6, 4, test::Weights::WithZeros); }, true},
        TreeCase{"InvalidWeights",
                 [] { return test::randomTree(300, 6, 5, test::Weights::Invalid); }, true},
        TreeCase{"WideStar", [] { return test::starTree(400, 6, test::Weights::Skewed); }, true},
        TreeCase{"TwoChildren", [] { return test::starTree(2, 7, test::Weights::Skewed); }, true},
        TreeCase{"AllZeroFallsBackToUnit",
                 [] {
                   // The metric exists but is zero everywhere, which leads expectedWeights into
                   // its fallback of 1 for each leaf.
                   Graph* g = test::randomTree(100, 4, 8, test::Weights::Unit);
                   g->getProperty<DoubleProperty>("metric")->setAllNodeValue(0);
                   return g;
                 },
                 true}),
    [](const testing::TestParamInfo<TreeCase>& info) { return std::string(info.param.name); });

// An only child takes its parent's whole cell, so the outline must come through a million levels
// without any drift; the corners are therefore compared exactly. The last node's z is its depth,
// 999999 with the root at 0.
TEST(GeoTreemap, ChainCellsAreTheWholeRootCell) {
  std::unique_ptr<Graph> g(test::chainTree(1000000));
  std::string message;
  ASSERT_TRUE(runGeo(g.get(), message)) << message;
  auto* polygons = g->getProperty(ViewPolygonCoords);
  auto* layout = g->getProperty(ViewLayout);
  const CoordVector& root = polygons->getNodeValue(g->nodes().front());
  ASSERT_EQ(root.size(), 4u);
  EXPECT_FLOAT_EQ(float(bg::area(toPolygon(root))),
                  float(GeoTreemap::RootSide * GeoTreemap::RootSide));
  const node last = g->nodes().back();
  const CoordVector& deepest = polygons->getNodeValue(last);
  ASSERT_EQ(deepest.size(), root.size());
  for (size_t i = 0; i < root.size(); ++i) {
    EXPECT_EQ(deepest[i].x, root[i].x);
    EXPECT_EQ(deepest[i].y, root[i].y);
  }
  EXPECT_EQ(layout->getNodeValue(last), Coord(0, 0, 999999));
}

TEST(GeoTreemap, SingleNodeAndSingleChildFillTheRootRectangle) {
  for (unsigned length : {1u, 2u}) {
    std::unique_ptr<Graph> g(test::chainTree(length));
    std::string message;
    ASSERT_TRUE(runGeo(g.get(), message)) << message;
    auto* polygons = g->getProperty(ViewPolygonCoords);
    auto* size = g->getProperty(ViewSize);
    for (node n : g->nodes()) {
      EXPECT_NEAR(bg::area(toPolygon(polygons->getNodeValue(n))), 1e6, 1e-6 * 1e6);
      // The default shape, 1280 x 800.
      EXPECT_FLOAT_EQ(size->getNodeValue(n).w, float(1000 * std::sqrt(1.6)));
      // Width 1264.91 and height 790.57 multiply to the area of 1e6 and have the ratio 1.6 of 1280
      // to 800.
      EXPECT_FLOAT_EQ(size->getNodeValue(n).h, float(1000 / std::sqrt(1.6)));
    }
  }
}

// Each refusal must mention "tree" in its message and leave the graph without a single local
// property, so the check has to come before any result is created.
TEST(GeoTreemap, RejectsNonTreesAndWritesNothing) {
  struct Case {
    const char* name;
    std::function<void(Graph&)> build;
  };
  const Case cases[] = {
      {"empty", [](Graph&) {}},
      {"cycle",
       [](Graph& g) {
         // Only a is without a parent, so counting sources would not reveal the fault; b has two
         // parents, a and c.
         node a = g.addNode(), b = g.addNode(), c = g.addNode();
         g.addEdge(a, b), g.addEdge(b, c), g.addEdge(c, b);
       }},
      {"two roots",
       [](Graph& g) {
         // Three nodes and two edges, as in a real tree, so an edge count alone would let this
         // pass; c has two parents.
         node a = g.addNode(), b = g.addNode(), c = g.addNode();
         g.addEdge(a, c), g.addEdge(b, c);
       }},
      {"forest",
       [](Graph& g) {
         // No node has more than one parent here, but a and the lone node are both sources.
         node a = g.addNode(), b = g.addNode();
         g.addNode();
         g.addEdge(a, b);
       }},
  };
  for (const Case& c : cases) {
    std::unique_ptr<Graph> g(newGraph());
    c.build(*g);
    std::string message;
    EXPECT_FALSE(runGeo(g.get(), message)) << c.name;
    EXPECT_NE(message.find("tree"), std::string::npos) << c.name << ": " << message;
    EXPECT_TRUE(g->localPropertyNames().empty()) << c.name;
  }
}

TEST(GeoTreemap, RejectsMistypedParametersAndResults) {
  std::unique_ptr<Graph> g(test::starTree(5, 1, test::Weights::Unit));
  std::string message;
  DataSet parameters;
  parameters.set("metric", g->getLocalProperty<IntegerProperty>("count"));
  EXPECT_FALSE(g->applyAlgorithm("Geo Treemap", message, &parameters));
  EXPECT_NE(message.find("metric"), std::string::npos) << message;

  // Takes the name of a result property with another type, so the run must refuse. The message is
  // cleared first, lest the text of the earlier failure be searched, and the missing layout shows
  // that the refusal came before any result was written.
  g->getLocalProperty<DoubleProperty>(ViewSize);
  message.clear();
  EXPECT_FALSE(runGeo(g.get(), message));
  EXPECT_NE(message.find(ViewSize.name), std::string::npos) << message;
  EXPECT_FALSE(g->existLocalProperty(ViewLayout));
}

// Every run and every thread count: many small families (divided side by side) and one wide
// family (divided with its per-cell loops shared).
TEST(GeoTreemap, SameTreeGivesTheSameCellsOnEveryRunAndThreadCount) {
  const std::function<Graph*()> trees[] = {
      [] { return test::randomTree(800, 6, 11, test::Weights::Skewed); },
      [] { return test::starTree(2200, 12, test::Weights::Skewed); }};
  for (const auto& make : trees) {
    std::string first;
    // The first run sets the reference, the second repeats it with the same count, and the others
    // change the count. Each run gets a newly made graph, so no earlier result can carry over.
    for (unsigned threads : {1u, 1u, 3u, 0u}) {
      std::unique_ptr<Graph> g(make());
      DataSet parameters;
      parameters.set("metric", g->getProperty<DoubleProperty>("metric"));
      parameters.set("cleanup", true);
      parameters.set("max_thread", threads);
      std::string message;
      ASSERT_TRUE(g->applyAlgorithm("Geo Treemap", message, &parameters)) << message;
      std::string all;
      for (const char* name : {ViewPolygonCoords.name, ViewLayout.name, ViewSize.name})
        for (node n : g->nodes())
          all += g->getProperty(name)->getNodeStringValue(n) + ";";
      // Compared as a plain truth value, so a failure does not print two very long strings.
      if (first.empty())
        first = all;
      else
        EXPECT_TRUE(all == first) << g->numberOfNodes() << " nodes, max_thread " << threads;
    }
  }
}

TEST(GeoTreemap, CleanupLeavesOnlyTheResults) {
  // The metric is listed because the generated tree brings it along; the other four are written by
  // the run.
  const std::set<std::string> results = {"metric", ViewLayout.name, ViewSize.name, ViewShape.name,
                                         ViewPolygonCoords.name};
  for (bool cleanup : {true, false}) {
    std::unique_ptr<Graph> g(test::randomTree(50, 4, 3, test::Weights::Skewed));
    auto* metric = g->getProperty<DoubleProperty>("metric");
    std::string message;
    ASSERT_TRUE(runGeo(g.get(), message, metric, cleanup)) << message;
    const std::vector<std::string> names = g->localPropertyNames();
    std::set<std::string> expected = results;
    if (!cleanup)
      expected.insert({GeoTreemap::WeightPropertyName, GeoTreemap::AreaErrorPropertyName});
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), expected) << cleanup;
    if (!cleanup) {
      const node root = g->nodes().front();
      // The root's weight is the sum over all leaves, so one comparison covers the whole
      // summation.
      EXPECT_DOUBLE_EQ(
          g->getProperty<DoubleProperty>(GeoTreemap::WeightPropertyName)->getNodeValue(root),
          expectedWeights(*g, metric)[root.id]);
      auto* errors = g->getProperty<DoubleProperty>(GeoTreemap::AreaErrorPropertyName);
      for (node n : g->nodes())
        EXPECT_LE(errors->getNodeValue(n), 0.01);
    }
  }
}

// Cancelling gives a failed run without polygons, while stopping gives a successful one. Both are
// requested before the run begins. The graph can be used twice because the cancelled run leaves no
// cells behind. After a stop the area error is not checked, only that the cells are valid, inside
// their parents and apart.
TEST(GeoTreemap, CancelWritesNothingAndStopStillPartitions) {
  std::unique_ptr<Graph> g(test::randomTree(2000, 4, 9, test::Weights::Skewed));
  auto* metric = g->getProperty<DoubleProperty>("metric");
  SimplePluginProgress cancel;
  cancel.cancel();
  std::string message;
  EXPECT_FALSE(runGeo(g.get(), message, metric, true, &cancel));
  EXPECT_FALSE(g->existLocalProperty(ViewPolygonCoords));

  SimplePluginProgress stop;
  stop.stop();
  ASSERT_TRUE(runGeo(g.get(), message, metric, true, &stop));
  EXPECT_EQ(stop.maxStep(), 1000);
  const Quality q = measure(*g, metric);
  EXPECT_EQ(q.outsideParent, 0u);
  EXPECT_EQ(q.siblingOverlaps, 0u);
  EXPECT_EQ(q.badValues, 0u);
}

TEST(GeoTreemap, IsRegisteredAsAGeneralAlgorithm) {
  ASSERT_TRUE(PluginLister::instance()->pluginExists("Geo Treemap"));
  EXPECT_EQ(PluginLister::instance()->pluginInformation("Geo Treemap").category(), "Algorithm");
}

} // namespace
} // namespace kst
