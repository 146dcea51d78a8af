// One cell divided on its own: outlines and shares where the treemap once went wrong, and a
// family wide enough for every threaded path.
#include "geo/CellSubdivision.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace kst::geo {
namespace {

double worstAreaError(const std::vector<Point>& parent, const std::vector<double>& shares,
                      const std::vector<std::vector<Point>>& cells) {
  double total = 0;
  for (double s : shares)
    total += s;
  const double area = std::abs(signedArea(parent));
  double worst = 0;
  for (size_t i = 0; i < shares.size(); ++i) {
    const double wanted = area * shares[i] / total;
    worst = std::max(worst, std::abs(std::abs(signedArea(cells[i])) - wanted) / wanted);
  }
  return worst;
}

// Shares up to 3000 times apart in cells of a random tree, where a centroid move left the tiny
// cells wedged between big ones and the fit stalled at errors of 700-1000 %.
TEST(CellSubdivision, FitsVerySkewedSharesWhereRoundingStalls) {
  struct Case {
    const char* name;
    std::vector<Point> parent;
    std::vector<double> shares;
  };
  const Case cases[] = {
      {"pentagon",
       {{118.626342, 57.7400208},
        {3.0693984, 118.817141},
        {1.3919984, 118.871917},
        {-182.714142, -63.4039312},
        {59.6264024, -232.025147}},
       {1, 81, 351, 68, 564, 1, 205, 654, 574, 9, 686, 377, 1292, 880, 4, 3085}},
      {"quadrilateral",
       {{95.8663784, 139.30054},
        {-182.901217, 62.2705},
        {-81.9885504, -211.51122},
        {169.023389, 9.94018}},
       {1, 841, 450, 829, 1062, 568, 1, 595, 168, 46, 6, 94, 287, 1339, 32, 92, 3976}},
  };
  CellSubdivision subdivision;
  std::vector<std::vector<Point>> cells;
  for (const Case& c : cases)
    for (uint64_t seed : {1u, 2u}) {
      subdivision.divide(c.parent, c.shares, seed, SubdivisionSettings(), cells);
      EXPECT_LE(worstAreaError(c.parent, c.shares, cells), 1e-3) << c.name << ", seed " << seed;
    }
}

// Above 8192 shares the binary cut is finished piece by piece and the multigrid smooths by
// blocks; neither may depend on the thread count.
TEST(CellSubdivision, WideFamilyGivesTheSameCellsOnEveryThreadCount) {
  const std::vector<Point> square = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  std::vector<double> shares(8300);
  uint64_t state = 7;
  for (double& s : shares) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    s = 1 + double(state >> 54);
  }
  std::vector<std::vector<Point>> first, cells;
  for (unsigned threads : {1u, 3u}) {
    SubdivisionSettings settings;
    settings.threads = threads;
    CellSubdivision subdivision;
    subdivision.divide(square, shares, 5, settings, threads == 1 ? first : cells);
  }
  EXPECT_LE(worstAreaError(square, shares, first), 1e-3);
  ASSERT_EQ(first.size(), cells.size());
  size_t differing = 0;
  for (size_t i = 0; i < first.size(); ++i) {
    bool same = first[i].size() == cells[i].size();
    for (size_t k = 0; same && k < first[i].size(); ++k)
      same = first[i][k].x == cells[i][k].x && first[i][k].y == cells[i][k].y;
    differing += !same;
  }
  EXPECT_EQ(differing, 0u);
}

} // namespace
} // namespace kst::geo
