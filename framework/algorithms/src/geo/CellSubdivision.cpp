#include "geo/CellSubdivision.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

namespace kst::geo {

namespace {

// splitmix64: a small generator whose sequence is the same on every platform.
struct Random {
  uint64_t state;
  uint64_t next() {
    uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
  }
  double uniform() { return double(next() >> 11) * 0x1.0p-53; }
};

double squaredDistance(const WeightedSite& a, const WeightedSite& b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

} // namespace

void CellSubdivision::divide(const std::vector<Point>& parent, const std::vector<double>& shares,
                             uint64_t seed, const SubdivisionSettings& settings,
                             std::vector<std::vector<Point>>& cells) {
  assert(parent.size() >= 3 && "the parent cell needs at least three vertices");
  const size_t m = shares.size();
  cells.assign(m, {});
  if (m == 0) return;
  if (m == 1) {
    cells[0] = parent;
    return;
  }

  const Point origin = centroid(parent);
  const double parentArea = std::abs(signedArea(parent));
  const double scale = parentArea > 0 ? 1 / std::sqrt(parentArea) : 1;
  parent_.clear();
  for (const Point& p : parent) {
    const Point q{(p.x - origin.x) * scale, (p.y - origin.y) * scale};
    parent_.points.push_back(q);
    parent_.labels.push_back(BoundaryLabel);
  }

  double total = 0;
  for (double s : shares)
    total += s;
  target_.resize(m);
  for (size_t i = 0; i < m; ++i)
    target_[i] = shares[i] / total;

  // Seeded random sites, uniform in the parent: pick a triangle of its fan by area, then a
  // point in it. Unlike rejection sampling this also works in a sliver.
  const std::vector<Point>& q = parent_.points;
  fan_.assign(1, 0);
  for (size_t k = 1; k + 1 < q.size(); ++k)
    fan_.push_back(fan_.back() + std::abs(signedArea({q[0], q[k], q[k + 1]})));
  Random random{seed};
  sites_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    const double pick = random.uniform() * fan_.back();
    const size_t k = std::min<size_t>(
        size_t(std::upper_bound(fan_.begin() + 1, fan_.end(), pick) - fan_.begin()), q.size() - 2);
    double u = random.uniform(), v = random.uniform();
    if (u + v > 1) u = 1 - u, v = 1 - v;
    const Point& a = q[0];
    const Point& b = q[k];
    const Point& c = q[k + 1];
    sites_[i] = {a.x + u * (b.x - a.x) + v * (c.x - a.x), a.y + u * (b.y - a.y) + v * (c.y - a.y),
                 0};
  }
  // Plain Lloyd rounds spread the sites; then alternate fitting the areas (Newton) and
  // moving every site to its cell's centroid, which rounds the cells; the last fit is tight.
  for (unsigned round = 0; round < settings.lloydRounds; ++round) {
    computeCells();
    moveSitesToCentroids();
  }
  computeCells();
  newton(settings.shapeTolerance, settings.newtonSteps);
  for (unsigned round = 0; round < settings.shapeRounds; ++round) {
    moveSitesToCentroids();
    computeCells();
    if (*std::min_element(area_.begin(), area_.end()) <= 0) {
      // The move emptied a cell: restart the fit from the Voronoi diagram, where every site
      // owns its cell.
      for (WeightedSite& site : sites_)
        site.w = 0;
      computeCells();
    }
    newton(settings.shapeTolerance, settings.newtonSteps);
  }
  newton(settings.tolerance, settings.newtonSteps);

  for (size_t i = 0; i < m; ++i) {
    std::vector<Point> outline = simplified(cells_[i].points, 1e-12);
    for (Point& p : outline)
      p = {origin.x + p.x / scale, origin.y + p.y / scale};
    cells[i] = std::move(outline);
  }
}

void CellSubdivision::moveSitesToCentroids() {
  for (size_t i = 0; i < sites_.size(); ++i)
    if (area_[i] > 0) {
      const Point c = centroid(cells_[i].points);
      sites_[i].x = c.x, sites_[i].y = c.y;
    }
}

void CellSubdivision::computeCells() {
  const size_t m = sites_.size();
  neighbours_.compute(sites_);
  cells_.resize(m);
  area_.resize(m);
  for (size_t i = 0; i < m; ++i) {
    LabelledPolygon& cell = cells_[i];
    cell.clear();
    area_[i] = 0;
    if (!neighbours_.present(unsigned(i))) continue;
    cell = parent_;
    const WeightedSite& si = sites_[i];
    const double ni = si.x * si.x + si.y * si.y;
    for (unsigned j : neighbours_.neighbours(unsigned(i))) {
      const WeightedSite& sj = sites_[j];
      // |p - si|^2 - wi <= |p - sj|^2 - wj, linear in p.
      const double a = 2 * (sj.x - si.x), b = 2 * (sj.y - si.y);
      const double c = sj.x * sj.x + sj.y * sj.y - ni - sj.w + si.w;
      if (clipHalfPlane(cell, a, b, c, int(j), scratch_)) std::swap(cell, scratch_);
      if (cell.empty()) break;
    }
    area_[i] = cell.empty() ? 0 : std::max(signedArea(cell.points), 0.0);
  }
}

double CellSubdivision::maxRelativeError() const {
  double worst = 0;
  for (size_t i = 0; i < target_.size(); ++i)
    worst = std::max(worst, std::abs(area_[i] - target_[i]) / target_[i]);
  return worst;
}

void CellSubdivision::newton(double tolerance, unsigned maxSteps) {
  const size_t m = sites_.size();
  auto residualNorm = [&] {
    double sum = 0;
    for (size_t i = 0; i < m; ++i)
      sum += (area_[i] - target_[i]) * (area_[i] - target_[i]);
    return std::sqrt(sum);
  };
  // The damping keeps every cell above half the smallest area, so a start with an empty or
  // nearly empty cell would creep. The Voronoi diagram (all weights equal) of the spread
  // sites is a good start; since the fitted weights are unique up to a constant for fixed
  // sites, restarting from it changes only the number of steps.
  auto restart = [&] {
    for (WeightedSite& site : sites_)
      site.w = 0;
    computeCells();
  };
  bool restarted = false;
  for (size_t i = 0; i < m && !restarted; ++i)
    if (area_[i] < 1e-3 * target_[i]) {
      restart();
      restarted = true;
    }

  const double minTarget = *std::min_element(target_.begin(), target_.end());
  std::vector<unsigned>& hStart = hStart_;
  std::vector<unsigned>& hIndex = hIndex_;
  std::vector<double>& hValue = hValue_;
  hStart.resize(m + 1);
  diag_.resize(m), rhs_.resize(m), delta_.resize(m), r_.resize(m), z_.resize(m), p_.resize(m),
      q_.resize(m);

  auto floorOfStart = [&] {
    return 0.5 * std::min(minTarget, *std::min_element(area_.begin(), area_.end()));
  };
  double floorArea = floorOfStart();
  for (unsigned step = 0; step < maxSteps; ++step) {
    if (maxRelativeError() < tolerance) return;

    // Jacobian of the areas in the weights.
    hIndex.clear();
    hValue.clear();
    shared_.assign(m, 0.0);
    for (size_t i = 0; i < m; ++i) {
      hStart[i] = unsigned(hIndex.size());
      diag_[i] = 0;
      const LabelledPolygon& cell = cells_[i];
      for (size_t k = 0, v = cell.points.size(); k < v; ++k)
        if (cell.labels[k] >= 0) {
          const Point& a = cell.points[k];
          const Point& b = cell.points[k + 1 < v ? k + 1 : 0];
          shared_[cell.labels[k]] +=
              std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        }
      for (unsigned j : neighbours_.neighbours(unsigned(i))) {
        const double length = shared_[j];
        shared_[j] = 0;
        const double distance = std::sqrt(squaredDistance(sites_[i], sites_[j]));
        if (length <= 0 || distance <= 0) continue;
        const double h = length / (2 * distance);
        hIndex.push_back(j);
        hValue.push_back(h);
        diag_[i] += h;
      }
    }
    hStart[m] = unsigned(hIndex.size());
    auto multiply = [&](const std::vector<double>& x, std::vector<double>& y) {
      for (size_t i = 0; i < m; ++i) {
        double sum = diag_[i] * x[i];
        for (unsigned k = hStart[i]; k < hStart[i + 1]; ++k)
          sum -= hValue[k] * x[hIndex[k]];
        y[i] = sum;
      }
    };

    // The Laplacian is singular along the constant vector; a zero-mean right-hand side lies
    // in its range, and conjugate gradients stay there.
    double mean = 0;
    for (size_t i = 0; i < m; ++i)
      mean += target_[i] - area_[i];
    mean /= double(m);
    for (size_t i = 0; i < m; ++i)
      rhs_[i] = target_[i] - area_[i] - mean;

    std::fill(delta_.begin(), delta_.end(), 0.0);
    r_ = rhs_;
    auto precondition = [&] {
      for (size_t i = 0; i < m; ++i)
        z_[i] = diag_[i] > 0 ? r_[i] / diag_[i] : 0;
    };
    precondition();
    p_ = z_;
    double rz = 0, rhsNorm = 0;
    for (size_t i = 0; i < m; ++i)
      rz += r_[i] * z_[i], rhsNorm += rhs_[i] * rhs_[i];
    // An inexact solve is enough for Newton; the outer iteration corrects the rest.
    const double stop = 1e-8 * rhsNorm;
    const size_t maxIterations = std::min<size_t>(2 * m + 10, 1000);
    for (size_t it = 0; it < maxIterations; ++it) {
      multiply(p_, q_);
      double pq = 0;
      for (size_t i = 0; i < m; ++i)
        pq += p_[i] * q_[i];
      if (!(pq > 0)) break;
      const double alpha = rz / pq;
      double rr = 0;
      for (size_t i = 0; i < m; ++i) {
        delta_[i] += alpha * p_[i];
        r_[i] -= alpha * q_[i];
        rr += r_[i] * r_[i];
      }
      if (rr <= stop) break;
      precondition();
      double rzNext = 0;
      for (size_t i = 0; i < m; ++i)
        rzNext += r_[i] * z_[i];
      const double beta = rzNext / rz;
      rz = rzNext;
      for (size_t i = 0; i < m; ++i)
        p_[i] = z_[i] + beta * p_[i];
    }

    // Damping: halve the step until no cell shrinks below half its smallest size and the
    // residual falls.
    const double before = residualNorm();
    std::vector<WeightedSite>& start = start_;
    start = sites_;
    bool accepted = false;
    double tau = 1;
    for (int halving = 0; halving < 16 && !accepted; ++halving, tau /= 2) {
      for (size_t i = 0; i < m; ++i)
        sites_[i].w = start[i].w + tau * delta_[i];
      computeCells();
      accepted = *std::min_element(area_.begin(), area_.end()) >= floorArea &&
                 residualNorm() <= (1 - tau / 2) * before;
    }
    if (!accepted) {
      if (restarted) {
        sites_ = start;
        computeCells();
        return;
      }
      restart();
      restarted = true;
      floorArea = floorOfStart();
    }
  }
}

} // namespace kst::geo
