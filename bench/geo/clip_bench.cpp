// The Geo Treemap's clipping workload, hand-written against Boost.Geometry: each cell of a
// family is its parent polygon cut by the power half-planes of its nearest sites, one after
// the other, as the treemap computes a power diagram's cell. Arguments: sites in the family.
// Counters: cuts per second and the largest relative difference of the two sides' cell areas.
//
// The hand-written clip also labels each edge by the cut that made it (the treemap reads
// shared edge lengths off those labels); Boost.Geometry's result carries no labels, so its
// side does strictly less work than the treemap needs.
#include "geo/ConvexPolygon.h"

#include <benchmark/benchmark.h>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint, false>; // counter-clockwise, closed
using BgMulti = bg::model::multi_polygon<BgPolygon>;

struct Cut {
  double a, b, c; // a x + b y <= c
  int label;
};

// A family: sites with weights in the unit square, and for each site the power half-planes
// of its nearest sites (as many as a cell of the treemap is clipped by).
struct Workload {
  std::vector<std::vector<Cut>> cuts; // by site
};

constexpr size_t CutsPerCell = 12;

Workload makeWorkload(size_t sites, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<kst::geo::Point> s(sites);
  std::vector<double> w(sites);
  for (size_t i = 0; i < sites; ++i) {
    s[i] = {unit(rng), unit(rng)};
    w[i] = 0.2 * unit(rng) / double(sites);
  }
  Workload work;
  work.cuts.resize(sites);
  std::vector<std::pair<double, size_t>> byDistance;
  for (size_t i = 0; i < sites; ++i) {
    byDistance.clear();
    for (size_t j = 0; j < sites; ++j)
      if (j != i) {
        const double dx = s[j].x - s[i].x, dy = s[j].y - s[i].y;
        byDistance.push_back({dx * dx + dy * dy, j});
      }
    const size_t k = std::min(CutsPerCell, byDistance.size());
    std::partial_sort(byDistance.begin(), byDistance.begin() + ptrdiff_t(k), byDistance.end());
    for (size_t m = 0; m < k; ++m) {
      const size_t j = byDistance[m].second;
      // |p - s_i|^2 - w_i <= |p - s_j|^2 - w_j
      const double a = 2 * (s[j].x - s[i].x), b = 2 * (s[j].y - s[i].y);
      const double c =
          s[j].x * s[j].x + s[j].y * s[j].y - s[i].x * s[i].x - s[i].y * s[i].y - (w[j] - w[i]);
      work.cuts[i].push_back({a, b, c, int(j)});
    }
  }
  return work;
}

kst::geo::LabelledPolygon unitSquare() {
  kst::geo::LabelledPolygon p;
  p.points = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  p.labels.assign(4, kst::geo::BoundaryLabel);
  return p;
}

double handWrittenCell(const std::vector<Cut>& cuts, kst::geo::LabelledPolygon& cell,
                       kst::geo::LabelledPolygon& scratch) {
  cell = unitSquare();
  for (const Cut& cut : cuts) {
    if (cell.empty()) break;
    if (kst::geo::clipHalfPlane(cell, cut.a, cut.b, cut.c, cut.label, scratch))
      std::swap(cell, scratch);
  }
  return std::abs(kst::geo::signedArea(cell.points));
}

// The half-plane as a polygon: its part of a box far larger than the parent.
BgPolygon halfPlanePolygon(const Cut& cut) {
  constexpr double far = 16;
  kst::geo::LabelledPolygon box, out;
  box.points = {{-far, -far}, {far, -far}, {far, far}, {-far, far}};
  box.labels.assign(4, kst::geo::BoundaryLabel);
  if (!kst::geo::clipHalfPlane(box, cut.a, cut.b, cut.c, 0, out)) out = box;
  BgPolygon p;
  for (const kst::geo::Point& q : out.points)
    bg::append(p.outer(), BgPoint(q.x, q.y));
  bg::correct(p);
  return p;
}

double boostCell(const std::vector<Cut>& cuts, const std::vector<BgPolygon>& halfPlanes,
                 BgMulti& result) {
  BgPolygon cell;
  for (const auto& [x, y] : {std::pair{0.0, 0.0}, {1.0, 0.0}, {1.0, 1.0}, {0.0, 1.0}})
    bg::append(cell.outer(), BgPoint(x, y));
  bg::correct(cell);
  for (size_t k = 0; k < cuts.size(); ++k) {
    result.clear();
    bg::intersection(cell, halfPlanes[k], result);
    if (result.empty()) return 0;
    cell = result.front();
  }
  return bg::area(cell);
}

void BM_ClipHandWritten(benchmark::State& state) {
  const Workload work = makeWorkload(size_t(state.range(0)), 7);
  kst::geo::LabelledPolygon cell, scratch;
  size_t cutCount = 0;
  for (auto _ : state)
    for (const std::vector<Cut>& cuts : work.cuts) {
      benchmark::DoNotOptimize(handWrittenCell(cuts, cell, scratch));
      cutCount += cuts.size();
    }
  state.counters["cuts_per_s"] = benchmark::Counter(double(cutCount), benchmark::Counter::kIsRate);
}

void BM_ClipBoostGeometry(benchmark::State& state) {
  const Workload work = makeWorkload(size_t(state.range(0)), 7);
  std::vector<std::vector<BgPolygon>> halfPlanes(work.cuts.size());
  for (size_t i = 0; i < work.cuts.size(); ++i)
    for (const Cut& cut : work.cuts[i])
      halfPlanes[i].push_back(halfPlanePolygon(cut));
  BgMulti result;
  size_t cutCount = 0;
  for (auto _ : state)
    for (size_t i = 0; i < work.cuts.size(); ++i) {
      benchmark::DoNotOptimize(boostCell(work.cuts[i], halfPlanes[i], result));
      cutCount += work.cuts[i].size();
    }
  state.counters["cuts_per_s"] = benchmark::Counter(double(cutCount), benchmark::Counter::kIsRate);
  // Both sides compute the same cells.
  kst::geo::LabelledPolygon cell, scratch;
  double worst = 0;
  for (size_t i = 0; i < work.cuts.size(); ++i) {
    const double ours = handWrittenCell(work.cuts[i], cell, scratch);
    const double theirs = boostCell(work.cuts[i], halfPlanes[i], result);
    worst = std::max(worst, std::abs(ours - theirs) / std::max(ours, 1e-300));
  }
  state.counters["area_difference"] = worst;
}

BENCHMARK(BM_ClipHandWritten)->Arg(16)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ClipBoostGeometry)->Arg(16)->Arg(256)->Arg(2048)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
