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

// `in` cut to a * x + b * y <= c, into `out`.
void cut(const LabelledPolygon& in, double a, double b, double c, LabelledPolygon& out) {
  if (!clipHalfPlane(in, a, b, c, BoundaryLabel, out)) out = in;
}

// A piece of the binary cut: a convex polygon for the shares [begin, end).
struct Piece {
  LabelledPolygon polygon;
  unsigned begin, end;
};

constexpr unsigned NoMark = std::numeric_limits<unsigned>::max();
constexpr size_t MultigridSize = 256;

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
  parentArea_ = std::abs(signedArea(parent_.points));

  // Heaviest first (ties in child order): the binary cut then separates shares of similar
  // size (a cut between a huge and a tiny share leaves the tiny one a sliver), and
  // neighbouring cells get nearby indices, which keeps the sweeps over them cache-friendly.
  order_.resize(m);
  for (unsigned i = 0; i < m; ++i)
    order_[i] = i;
  std::stable_sort(order_.begin(), order_.end(),
                   [&](unsigned a, unsigned b) { return shares[a] > shares[b]; });
  double total = 0;
  for (double s : shares)
    total += s;
  target_.resize(m);
  for (size_t i = 0; i < m; ++i)
    target_[i] = shares[order_[i]] / total;

  knownValid_ = false;
  startFromCuts(seed);
  // Alternate fitting the areas (Newton) and moving every site to its cell's centroid,
  // which rounds the cells; the last fit is tight.
  computeCells();
  newton(settings.shapeTolerance, settings.newtonSteps);
  // Each round costs a few fits; wide families, whose cut start is compact already, get
  // fewer.
  const unsigned rounds = unsigned(std::min<size_t>(settings.shapeRounds, settings.shapeWork / m));
  for (unsigned round = 0; round < rounds; ++round) {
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
    cells[order_[i]] = std::move(outline);
  }
}

void CellSubdivision::startFromCuts(uint64_t seed) {
  const size_t m = target_.size();
  prefix_.assign(m + 1, 0);
  for (size_t i = 0; i < m; ++i)
    prefix_[i + 1] = prefix_[i] + target_[i];
  sites_.resize(m);

  // Depth first with an explicit stack: a run of tiny shares after a huge one cuts one share
  // off per level.
  std::vector<Piece> stack;
  stack.push_back({parent_, 0, unsigned(m)});
  Random random{seed};
  while (!stack.empty()) {
    Piece piece = std::move(stack.back());
    stack.pop_back();
    const std::vector<Point>& q = piece.polygon.points;
    const double area = std::max(signedArea(q), 0.0);
    if (piece.end - piece.begin == 1) {
      // A small jitter keeps sites of a regular cut (equal shares) off common circles, where
      // the triangulation's predicates would fall back to exact arithmetic.
      const Point c = centroid(q);
      const double jitter = 1e-3 * std::sqrt(area);
      sites_[piece.begin] = {c.x + jitter * (random.uniform() - 0.5),
                             c.y + jitter * (random.uniform() - 0.5), area / 4};
      continue;
    }
    // The split of the shares nearest to half the weight, at least one on each side.
    const double from = prefix_[piece.begin], weight = prefix_[piece.end] - from;
    unsigned k = unsigned(std::lower_bound(prefix_.begin() + piece.begin + 1,
                                           prefix_.begin() + piece.end, from + weight / 2) -
                          prefix_.begin());
    if (k > piece.begin + 1 && from + weight / 2 - prefix_[k - 1] <
                                   prefix_[std::min(k, piece.end - 1)] - from - weight / 2)
      --k;
    k = std::clamp(k, piece.begin + 1, piece.end - 1);
    const double fraction = (prefix_[k] - from) / weight;

    // The long axis: the major axis of the vertices' spread.
    double mx = 0, my = 0;
    for (const Point& p : q)
      mx += p.x, my += p.y;
    mx /= double(q.size()), my /= double(q.size());
    double sxx = 0, syy = 0, sxy = 0;
    for (const Point& p : q)
      sxx += (p.x - mx) * (p.x - mx), syy += (p.y - my) * (p.y - my),
          sxy += (p.x - mx) * (p.y - my);
    const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
    const double ux = std::cos(angle), uy = std::sin(angle);
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (const Point& p : q)
      low = std::min(low, ux * p.x + uy * p.y), high = std::max(high, ux * p.x + uy * p.y);

    // The cut position by false position (Illinois) on the area below the line; an
    // approximate cut is enough, the fit corrects it.
    const double wanted = fraction * area;
    auto below = [&](double t) {
      cut(piece.polygon, ux, uy, t, scratch_);
      return std::max(signedArea(scratch_.points), 0.0) - wanted;
    };
    double a = low, fa = -wanted, b = high, fb = area - wanted, t = low + fraction * (high - low);
    const double accuracy = 1e-3 * std::min(fraction, 1 - fraction) * area;
    int side = 0;
    for (int iteration = 0; iteration < 30; ++iteration) {
      t = (a * fb - b * fa) / (fb - fa);
      if (!(t > a && t < b)) t = (a + b) / 2;
      const double ft = below(t);
      if (std::abs(ft) <= accuracy) break;
      if ((ft < 0) == (fa < 0)) {
        a = t, fa = ft;
        if (side == -1) fb /= 2;
        side = -1;
      } else {
        b = t, fb = ft;
        if (side == 1) fa /= 2;
        side = 1;
      }
    }
    Piece upper{{}, k, piece.end};
    cut(piece.polygon, -ux, -uy, -t, upper.polygon);
    cut(piece.polygon, ux, uy, t, scratch_);
    piece.polygon = scratch_;
    piece.end = k;
    stack.push_back(std::move(upper));
    stack.push_back(std::move(piece));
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
  cells_.resize(m);
  area_.resize(m);
  if (!knownValid_ || !clipByKnownNeighbours()) clipByTriangulation();
  recordNeighbours();
}

bool CellSubdivision::clipByKnownNeighbours() {
  const size_t m = sites_.size();
  mark_.assign(m, NoMark);
  double sum = 0;
  for (size_t i = 0; i < m; ++i) {
    // Neighbours first: they cut the cell down, so most of the second ring is dismissed by
    // the quick all-inside test.
    candidates_.clear();
    mark_[i] = unsigned(i);
    for (unsigned k = knownStart_[i]; k < knownStart_[i + 1]; ++k) {
      const unsigned j = knownIndex_[k];
      if (mark_[j] != i) mark_[j] = unsigned(i), candidates_.push_back(j);
    }
    const size_t ring = candidates_.size();
    for (size_t c = 0; c < ring; ++c) {
      const unsigned j = candidates_[c];
      for (unsigned k = knownStart_[j]; k < knownStart_[j + 1]; ++k) {
        const unsigned l = knownIndex_[k];
        if (mark_[l] != i) mark_[l] = unsigned(i), candidates_.push_back(l);
      }
    }
    LabelledPolygon& cell = cells_[i];
    cell = parent_;
    const WeightedSite& si = sites_[i];
    const double ni = si.x * si.x + si.y * si.y;
    for (unsigned j : candidates_) {
      const WeightedSite& sj = sites_[j];
      const double a = 2 * (sj.x - si.x), b = 2 * (sj.y - si.y);
      const double c = sj.x * sj.x + sj.y * sj.y - ni - sj.w + si.w;
      if (clipHalfPlane(cell, a, b, c, int(j), scratch_)) std::swap(cell, scratch_);
      if (cell.empty()) break;
    }
    area_[i] = cell.empty() ? 0 : std::max(signedArea(cell.points), 0.0);
    sum += area_[i];
    // Cells only grow when a neighbour is missed, so the sum can only overshoot.
    if (sum > parentArea_ * (1 + 1e-9)) return false;
  }
  return sum <= parentArea_ * (1 + 1e-9);
}

void CellSubdivision::clipByTriangulation() {
  const size_t m = sites_.size();
  neighbours_.compute(sites_);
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

void CellSubdivision::recordNeighbours() {
  const size_t m = sites_.size();
  mark_.assign(m, NoMark);
  knownStart_.resize(m + 1);
  knownIndex_.clear();
  bool allPresent = true;
  for (size_t i = 0; i < m; ++i) {
    knownStart_[i] = unsigned(knownIndex_.size());
    const LabelledPolygon& cell = cells_[i];
    allPresent = allPresent && !cell.empty();
    for (size_t k = 0; k < cell.points.size(); ++k) {
      const int j = cell.labels[k];
      if (j >= 0 && mark_[j] != i) mark_[j] = unsigned(i), knownIndex_.push_back(unsigned(j));
    }
  }
  knownStart_[m] = unsigned(knownIndex_.size());
  // An empty cell has no known neighbours, so its site could not be placed; the
  // triangulation decides again.
  knownValid_ = allPresent;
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

    // Jacobian of the areas in the weights, from the cells' shared edges.
    hIndex.clear();
    hValue.clear();
    shared_.assign(m, 0.0);
    for (size_t i = 0; i < m; ++i) {
      hStart[i] = unsigned(hIndex.size());
      diag_[i] = 0;
      const LabelledPolygon& cell = cells_[i];
      touched_.clear();
      for (size_t k = 0, v = cell.points.size(); k < v; ++k)
        if (cell.labels[k] >= 0) {
          const Point& a = cell.points[k];
          const Point& b = cell.points[k + 1 < v ? k + 1 : 0];
          const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
          if (length <= 0) continue;
          const unsigned j = unsigned(cell.labels[k]);
          if (shared_[j] == 0) touched_.push_back(j);
          shared_[j] += length;
        }
      for (unsigned j : touched_) {
        const double length = shared_[j];
        shared_[j] = 0;
        const double distance = std::sqrt(squaredDistance(sites_[i], sites_[j]));
        if (distance <= 0) continue;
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
    // Jacobi for small families; multigrid where the diagonal alone leaves hundreds of
    // iterations.
    const bool multigrid = m >= MultigridSize;
    if (multigrid) multigrid_.build(diag_, hStart, hIndex, hValue);
    auto precondition = [&] {
      if (multigrid) {
        multigrid_.apply(r_, z_);
        return;
      }
      for (size_t i = 0; i < m; ++i)
        z_[i] = diag_[i] > 0 ? r_[i] / diag_[i] : 0;
    };
    precondition();
    p_ = z_;
    double rz = 0, rhsNorm = 0;
    for (size_t i = 0; i < m; ++i)
      rz += r_[i] * z_[i], rhsNorm += rhs_[i] * rhs_[i];
    // An inexact solve (residual down to 1 %) is enough for Newton; the outer iteration
    // corrects the rest, and a tighter solve costs more than the steps it saves.
    const double stop = 1e-4 * rhsNorm;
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
