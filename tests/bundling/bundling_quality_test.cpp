// Quality of the bundles on generated layouts, one table of cases.
#include "bundling_fixture.h"

#include <kestrin/EdgeBundling.h>

#include <gtest/gtest.h>

namespace kst::test {
namespace {

// Averages the distance between the midpoints of every pair of edges; the tighter the bundle, the
// smaller it is. With `straight` the bends are ignored, so the unbundled figure can be taken from
// a drawing that is already bundled.
double meanMidPointDistance(const Drawing& d, bool straight) {
  std::vector<Coord> mids;
  for (edge e : d.edges) {
    const CoordVector line = straight ? CoordVector{d.layout->getNodeValue(d.graph->source(e)),
                                                    d.layout->getNodeValue(d.graph->target(e))}
                                      : polyline(d, e);
    mids.push_back(midPoint(line));
  }
  double sum = 0;
  size_t pairs = 0;
  // Each unordered pair counts once, so 12 edges make 66 pairs. With fewer than two edges there is
  // no pair and the result is 0.
  for (size_t i = 0; i < mids.size(); ++i)
    for (size_t j = i + 1; j < mids.size(); ++j, ++pairs)
      sum += (mids[i] - mids[j]).norm();
  return pairs ? sum / double(pairs) : 0;
}

// The name serves as both test name and picture file name, so it may hold only letters, digits and
// underscores. Plain function pointers mean that the lambdas below can't capture anything.
struct QualityCase {
  const char* name;
  Drawing (*make)();
  void (*check)(const Drawing&);
};

class Quality : public ::testing::TestWithParam<QualityCase> {};

TEST_P(Quality, Holds) {
  Drawing d = GetParam().make();
  ASSERT_TRUE(bundle(d));
  // Drawn before the check, so a failing case leaves its picture too.
  writePng(d, GetParam().name);
  GetParam().check(d);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Quality,
    ::testing::Values(
        QualityCase{"StarBetweenTwoClustersIsOneBundle", [] { return twoClusterStar(12); },
                    [](const Drawing& d) {
                      const double before = meanMidPointDistance(d, true);
                      const double after = meanMidPointDistance(d, false);
                      // The straight midpoints lie 3 apart in one column, which makes `before` 13
                      // for 12 edges; the bundled mean may be 2.6 at most.
                      EXPECT_LE(after * 5, before)
                          << "straight " << before << ", bundled " << after;
                    }},
        QualityCase{"ClusteredRandomGraphUsesLessInk",
                    [] { return clusteredRandom(6, 25, 400, 11); },
                    [](const Drawing& d) {
                      const BundlingQuality q = measureBundling(*d.graph, *d.layout, *d.size);
                      EXPECT_LT(q.inkRatio, 0.9) << "ink " << q.ink << " vs " << q.straightInk;
                      EXPECT_EQ(q.intrusions, 0u);
                    }},
        QualityCase{"GridOfObstaclesIsNeverEntered", [] { return obstacleGrid(12, 300, 5); },
                    [](const Drawing& d) {
                      const BundlingQuality q = measureBundling(*d.graph, *d.layout, *d.size);
                      EXPECT_EQ(q.intrusions, 0u);
                      // Neighbouring nodes are included: leaving an edge as a straight line isn't
                      // enough, even where it enters no box.
                      for (edge e : d.edges)
                        EXPECT_FALSE(d.layout->getEdgeValue(e).empty());
                    }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BundlingQuality, CountsIntrusionsAndInk) {
  // The third node's box covers x from 4 to 6 and y from -1 to 1, right across the straight edge.
  // The count below is still 0, so an edge without bends adds no intrusion.
  Drawing d = makeDrawing({{0, 0}, {10, 0}, {5, 0}}, {Size(1, 1, 1), Size(1, 1, 1), Size(2, 2, 1)},
                          {{0, 1}});
  BundlingQuality straight = measureBundling(*d.graph, *d.layout, *d.size);
  EXPECT_EQ(straight.intrusions, 0u);
  EXPECT_DOUBLE_EQ(straight.inkRatio, 1);
  EXPECT_NEAR(straight.ink, 10, 0.1);
  // The first bend lies inside that box and the second above it. The detour is about 16.6 long
  // against 10 for the straight line, hence a ratio above 1.
  d.layout->setEdgeValue(d.edges[0], {Coord(5, 0.5f), Coord(5, 5)});
  const BundlingQuality bent = measureBundling(*d.graph, *d.layout, *d.size);
  EXPECT_EQ(bent.intrusions, 1u) << "only the bend inside the middle box counts";
  EXPECT_GT(bent.inkRatio, 1);
}

} // namespace
} // namespace kst::test
