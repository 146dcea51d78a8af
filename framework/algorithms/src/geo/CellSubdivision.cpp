#include "geo/CellSubdivision.h"

#include <kestrin/Parallel.h>

#include <algorithm>
#include <atomic>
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

// `in` cut to a * x + b * y <= c, into `out`; the new edge gets `label`.
void cut(const LabelledPolygon& in, double a, double b, double c, int label, LabelledPolygon& out) {
  if (!clipHalfPlane(in, a, b, c, label, out)) out = in;
}

// The area of the part of `q` where a * x + b * y <= c: the clip of clipHalfPlane and the sum of
// signedArea, in the same order, without building the polygon.
double areaBelow(const std::vector<Point>& q, double a, double b, double c) {
  const size_t n = q.size();
  auto side = [&](const Point& p) { return a * p.x + b * p.y - c; };
  bool inside = true;
  for (size_t i = 0; i < n && inside; ++i)
    inside = side(q[i]) <= 0;
  if (inside) return signedArea(q);
  if (n < 3) return 0;
  size_t count = 0;
  Point first, previous;
  double twice = 0;
  auto emit = [&](const Point& v) {
    if (count == 0) first = v;
    if (count >= 2) {
      const double ax = previous.x - first.x, ay = previous.y - first.y;
      const double bx = v.x - first.x, by = v.y - first.y;
      twice += ax * by - ay * bx;
    }
    previous = v;
    ++count;
  };
  Point p = q[n - 1];
  double sp = side(p);
  for (size_t i = 0; i < n; ++i) {
    const Point r = q[i];
    const double sr = side(r);
    if (sp <= 0) emit(p);
    if ((sp <= 0) != (sr <= 0)) {
      const double t = sp / (sp - sr);
      emit({p.x + t * (r.x - p.x), p.y + t * (r.y - p.y)});
    }
    p = r;
    sp = sr;
  }
  return count >= 3 ? twice / 2 : 0;
}

// Edges of the binary cut's pieces are labelled by the cut that made them: below
// BoundaryLabel, two labels per cut, one for each side.
int cutLabel(unsigned cut, unsigned side) {
  return BoundaryLabel - 1 - int(2 * cut + side);
}

// A cell's edge along the parent's outline is labelled by the parent edge's index.
int parentEdgeLabel(size_t edge) {
  return BoundaryLabel - int(edge);
}
size_t parentEdge(int label) {
  return size_t(BoundaryLabel - label);
}

// A piece of the binary cut: a convex polygon for the shares [begin, end).
struct Piece {
  LabelledPolygon polygon;
  unsigned begin, end;
};

constexpr size_t MultigridSize = 256;
// Families from this size retry the clipping by known neighbours once before triangulating.
constexpr size_t RetrySize = 1024;
// Families from this size cut their top into pieces of at most 1 / TopPieces of the shares
// first, which are then cut on to the end side by side.
constexpr size_t ParallelCutSize = 4096, TopPieces = 64;
// Cells per chunk of the per-cell loops.
constexpr size_t CellGrain = 512;

// A cell of few corners clipped in two buffers on the stack, with each corner's side of the
// line computed once: the same arithmetic as clipHalfPlane without its vector growth.
constexpr size_t SmallCell = 64;
struct Corner {
  double x, y;
  int label;
};

} // namespace

template <typename F> void CellSubdivision::forCells(F&& f) {
  parallelFor(sites_.size(), CellGrain, threads_, f);
}

template <typename F> void CellSubdivision::forCellsWithWork(F&& f) {
  const size_t m = sites_.size();
  // One chunk (every small family) runs here, with the calling thread's work space.
  if (m <= CellGrain) {
    f(size_t(0), m, ownWork_);
    return;
  }
  parallelFor(m, CellGrain, threads_,
              [&](size_t begin, size_t end) { f(begin, end, work_.local()); });
}

void CellSubdivision::divide(std::span<const Point> parent, const std::vector<double>& shares,
                             uint64_t seed, const SubdivisionSettings& settings,
                             std::vector<std::vector<Point>>& cells) {
  assert(parent.size() >= 3 && "the parent cell needs at least three vertices");
  const size_t m = shares.size();
  assert(m < (size_t(1) << 32) && "cell indices must fit the marks");
  threads_ = std::max(settings.threads, 1u);
  cells.resize(m);
  if (m == 0) return;
  if (m == 1) {
    cells[0].assign(parent.begin(), parent.end());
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
  // The cells' copy of the parent names each edge, so that a cell's boundary edge can be
  // found again from its label.
  cellParent_ = parent_;
  for (size_t k = 0; k < cellParent_.labels.size(); ++k)
    cellParent_.labels[k] = parentEdgeLabel(k);
  edgesCurrent_ = false;

  orderTargets(shares);
  knownValid_ = false;
  startFromCuts(seed);
  fitRounded(settings);

  forCellsWithWork([&](size_t begin, size_t end, CellWork& work) {
    for (size_t i = begin; i < end; ++i) {
      std::vector<Point>& outline = cells[order_[i]];
      simplified(cells_[i].points, 1e-12, work.kept, outline);
      for (Point& p : outline)
        p = {origin.x + p.x / scale, origin.y + p.y / scale};
    }
  });
}

void CellSubdivision::orderTargets(const std::vector<double>& shares) {
  const size_t m = shares.size();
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
}

void CellSubdivision::fitRounded(const SubdivisionSettings& settings) {
  const size_t m = target_.size();
  // Alternate fitting the areas (Newton) and moving every site to its cell's centroid,
  // which rounds the cells; the last fit is tight.
  // Each round costs a few fits; wide families, whose cut start is compact already, get
  // fewer.
  const unsigned rounds = unsigned(std::min<size_t>(settings.shapeRounds, settings.shapeWork / m));
  computeCells();
  newton(settings.shapeTolerance, settings.newtonSteps);
  for (unsigned round = 0; round < rounds; ++round) {
    const bool fitted = maxRelativeError() < settings.shapeTolerance;
    roundStart_ = sites_;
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
    if (fitted && maxRelativeError() >= settings.shapeTolerance) {
      // The fit stalled after the move (very skewed shares can leave a tiny cell wedged
      // between big ones): keep the fitted diagram from before it, and stop rounding.
      sites_ = roundStart_;
      edgesCurrent_ = false;
      computeCells();
      break;
    }
  }
  newton(settings.tolerance, settings.newtonSteps);
}

namespace {

// Cuts `piece` (two shares or more) across its long axis at the split of its shares nearest
// to half their weight: `piece` keeps the first shares, `upper` gets the others. The cut is
// numbered by its split index k - 1; each index splits once in the whole binary cut.
void splitPiece(Piece& piece, Piece& upper, const std::vector<double>& prefix,
                std::vector<Point>& cutDirection, LabelledPolygon& scratch) {
  const std::vector<Point>& q = piece.polygon.points;
  const double area = std::max(signedArea(q), 0.0);
  // The split of the shares nearest to half the weight, at least one on each side.
  const double from = prefix[piece.begin], weight = prefix[piece.end] - from;
  unsigned k = unsigned(std::lower_bound(prefix.begin() + piece.begin + 1,
                                         prefix.begin() + piece.end, from + weight / 2) -
                        prefix.begin());
  if (k > piece.begin + 1 &&
      from + weight / 2 - prefix[k - 1] < prefix[std::min(k, piece.end - 1)] - from - weight / 2)
    --k;
  k = std::clamp(k, piece.begin + 1, piece.end - 1);
  const double fraction = (prefix[k] - from) / weight;

  // The long axis: the major axis of the vertices' spread.
  double mx = 0, my = 0;
  for (const Point& p : q)
    mx += p.x, my += p.y;
  mx /= double(q.size()), my /= double(q.size());
  double sxx = 0, syy = 0, sxy = 0;
  for (const Point& p : q)
    sxx += (p.x - mx) * (p.x - mx), syy += (p.y - my) * (p.y - my), sxy += (p.x - mx) * (p.y - my);
  const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  const double ux = std::cos(angle), uy = std::sin(angle);
  double low = std::numeric_limits<double>::infinity(), high = -low;
  for (const Point& p : q)
    low = std::min(low, ux * p.x + uy * p.y), high = std::max(high, ux * p.x + uy * p.y);

  // The cut position by false position (Illinois) on the area below the line; an
  // approximate cut is enough, the fit corrects it.
  const double wanted = fraction * area;
  auto below = [&](double t) { return std::max(areaBelow(q, ux, uy, t), 0.0) - wanted; };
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
  const unsigned id = k - 1;
  cutDirection[id] = {ux, uy};
  upper.begin = k, upper.end = piece.end;
  cut(piece.polygon, -ux, -uy, -t, cutLabel(id, 1), upper.polygon);
  cut(piece.polygon, ux, uy, t, cutLabel(id, 0), scratch);
  std::swap(piece.polygon, scratch);
  piece.end = k;
}

// The site of a piece with one share, and the piece's parts of the cut lines.
void placeSite(const Piece& leaf, uint64_t seed, const std::vector<Point>& cutDirection,
               std::vector<WeightedSite>& sites, std::vector<CutEdge>& edges) {
  const std::vector<Point>& q = leaf.polygon.points;
  const std::vector<int>& labels = leaf.polygon.labels;
  for (size_t k = 0; k < q.size(); ++k)
    if (labels[k] < BoundaryLabel) {
      const unsigned id = unsigned(BoundaryLabel - 1 - labels[k]);
      const Point d = cutDirection[id / 2];
      const Point& a = q[k];
      const Point& b = q[k + 1 < q.size() ? k + 1 : 0];
      const double sa = d.x * a.y - d.y * a.x, sb = d.x * b.y - d.y * b.x;
      edges.push_back({id / 2, id % 2, std::min(sa, sb), std::max(sa, sb), leaf.begin});
    }
  // A small jitter keeps sites of a regular cut (equal shares) off common circles, where
  // the triangulation's predicates would fall back to exact arithmetic. Seeded per share,
  // so the pieces may be finished in any order.
  const double area = std::max(signedArea(q), 0.0);
  const Point c = centroid(q);
  const double jitter = 1e-3 * std::sqrt(area);
  Random random{seed ^ (uint64_t(leaf.begin) * 0xd1b54a32d192ed03ULL)};
  sites[leaf.begin] = {c.x + jitter * (random.uniform() - 0.5),
                       c.y + jitter * (random.uniform() - 0.5), area / 4};
}

} // namespace

void CellSubdivision::startFromCuts(uint64_t seed) {
  const size_t m = target_.size();
  prefix_.assign(m + 1, 0);
  for (size_t i = 0; i < m; ++i)
    prefix_[i + 1] = prefix_[i] + target_[i];
  sites_.resize(m);
  cutDirection_.resize(m - 1);

  // The top of the cut, breadth first, until no piece holds more than 1 / TopPieces of the
  // shares (the pieces depend on the family alone); then the pieces are cut to the end side by
  // side, each depth first with an explicit stack: a run of tiny shares after a huge one cuts
  // one share off per level.
  std::vector<Piece> frontier, next;
  frontier.push_back({parent_, 0, unsigned(m)});
  auto open = [](const Piece& p) { return p.end - p.begin > 1; };
  const size_t largest = m >= ParallelCutSize ? m / TopPieces : m;
  auto large = [&](const Piece& p) { return p.end - p.begin > largest; };
  LabelledPolygon scratch;
  while (std::any_of(frontier.begin(), frontier.end(), large)) {
    next.clear();
    for (Piece& piece : frontier) {
      if (large(piece)) {
        Piece upper;
        splitPiece(piece, upper, prefix_, cutDirection_, scratch);
        next.push_back(std::move(piece));
        next.push_back(std::move(upper));
      } else {
        next.push_back(std::move(piece));
      }
    }
    std::swap(frontier, next);
  }
  pieceEdges_.resize(frontier.size());
  parallelFor(frontier.size(), 1, threads_, [&](size_t begin, size_t end) {
    LabelledPolygon work;
    std::vector<Piece> stack;
    for (size_t f = begin; f < end; ++f) {
      std::vector<CutEdge>& edges = pieceEdges_[f];
      edges.clear();
      stack.push_back(std::move(frontier[f]));
      while (!stack.empty()) {
        Piece piece = std::move(stack.back());
        stack.pop_back();
        if (!open(piece)) {
          placeSite(piece, seed, cutDirection_, sites_, edges);
          continue;
        }
        Piece upper;
        splitPiece(piece, upper, prefix_, cutDirection_, work);
        stack.push_back(std::move(upper));
        stack.push_back(std::move(piece));
      }
    }
  });
  if (m > PowerNeighbours::AllPairsLimit) adjacencyFromCuts();
}

void CellSubdivision::adjacencyFromCuts() {
  // The cut edges grouped by cut (counting sort), each group by side and position along the
  // cut. Pieces on the two sides of a cut touch where their intervals along it overlap; the
  // intervals of one side are disjoint, so one merge per cut finds every pair.
  const size_t m = sites_.size(), cuts = m - 1;
  std::vector<unsigned>& at = cutFill_;
  at.assign(cuts + 1, 0);
  for (const std::vector<CutEdge>& edges : pieceEdges_)
    for (const CutEdge& e : edges)
      ++at[e.cut + 1];
  for (size_t c = 0; c < cuts; ++c)
    at[c + 1] += at[c];
  cutEdges_.resize(at[cuts]);
  cutStart_.assign(at.begin(), at.end());
  for (const std::vector<CutEdge>& edges : pieceEdges_)
    for (const CutEdge& e : edges)
      cutEdges_[at[e.cut]++] = e;
  cutPairs_.clear();
  for (size_t c = 0; c < cuts; ++c) {
    const auto begin = cutEdges_.begin() + cutStart_[c], end = cutEdges_.begin() + cutStart_[c + 1];
    std::sort(begin, end, [](const CutEdge& a, const CutEdge& b) {
      return a.side != b.side ? a.side < b.side : a.from < b.from;
    });
    const auto middle =
        std::partition_point(begin, end, [](const CutEdge& e) { return e.side == 0; });
    for (auto a = begin, b = middle; a < middle && b < end;) {
      if (std::min(a->to, b->to) - std::max(a->from, b->from) > 1e-12)
        cutPairs_.push_back({a->site, b->site});
      if (a->to < b->to)
        ++a;
      else
        ++b;
    }
  }
  // Two convex pieces share at most one segment, so every pair is listed once.
  knownStart_.assign(m + 1, 0);
  for (const auto& [a, b] : cutPairs_)
    ++knownStart_[a + 1], ++knownStart_[b + 1];
  for (size_t i = 0; i < m; ++i)
    knownStart_[i + 1] += knownStart_[i];
  knownIndex_.resize(knownStart_[m]);
  at.assign(knownStart_.begin(), knownStart_.end() - 1);
  for (const auto& [a, b] : cutPairs_)
    knownIndex_[at[a]++] = b, knownIndex_[at[b]++] = a;
  knownValid_ = true;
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
  // Most steps keep every cell's neighbours: then the cells follow from their edges' lines,
  // and the neighbour lists stay.
  if (edgesCurrent_ && updateAlongEdges()) return;
  bool exact = knownValid_ && clipByKnownNeighbours();
  if (!exact && knownValid_ && m > RetrySize) {
    // A missed neighbour is most often one ring further out: the neighbours of the too
    // large cells reach it. One more pass costs far less than a triangulation.
    recordNeighbours();
    exact = knownValid_ && clipByKnownNeighbours();
  }
  if (!exact) clipByTriangulation();
  recordNeighbours();
  edgesCurrent_ = knownValid_;
}

bool CellSubdivision::updateAlongEdges() {
  const size_t m = sites_.size();
  chunkArea_.assign((m + CellGrain - 1) / CellGrain, 0.0);
  std::atomic<bool> valid{true};
  forCells([&](size_t begin, size_t end) {
    double sum = 0;
    for (size_t i = begin; i < end && valid.load(std::memory_order_relaxed); ++i) {
      if (!updateCellAlongEdges(i)) {
        valid = false;
        break;
      }
      sum += area_[i];
    }
    chunkArea_[begin / CellGrain] = sum;
  });
  if (!valid) return false;
  // A cell bounded by some of its lines only contains the true one, so as with the clipping by
  // known neighbours the areas add up to the parent's exactly when no neighbour is new.
  double sum = 0;
  for (double a : chunkArea_)
    sum += a;
  return sum <= parentArea_ * (1 + 1e-9);
}

bool CellSubdivision::updateCellAlongEdges(size_t i) {
  LabelledPolygon& cell = cells_[i];
  const size_t k = cell.labels.size();
  if (k < 3 || k > SmallCell) return false;
  // The line of each edge as a * x + b * y <= c, the cell on its left going round.
  double a[SmallCell], b[SmallCell], c[SmallCell];
  const WeightedSite& si = sites_[i];
  const double ni = si.x * si.x + si.y * si.y;
  for (size_t e = 0; e < k; ++e) {
    const int label = cell.labels[e];
    if (label >= 0) {
      const WeightedSite& sj = sites_[unsigned(label)];
      a[e] = 2 * (sj.x - si.x), b[e] = 2 * (sj.y - si.y);
      c[e] = sj.x * sj.x + sj.y * sj.y - ni - sj.w + si.w;
    } else {
      const std::vector<Point>& q = cellParent_.points;
      const size_t edge = parentEdge(label);
      const Point& from = q[edge];
      const Point& to = q[edge + 1 < q.size() ? edge + 1 : 0];
      a[e] = to.y - from.y, b[e] = from.x - to.x;
      c[e] = a[e] * from.x + b[e] * from.y;
    }
  }
  // Corner e starts edge e: where the lines of edges e - 1 and e meet. The cell is still the
  // intersection of their half-planes if it is convex, turning left at every corner and once
  // round in all (the edge directions (-b, a) cross the positive x axis once), and every
  // edge keeps a positive length along its line.
  Point corner[SmallCell];
  unsigned turns = 0;
  for (size_t e = 0; e < k; ++e) {
    const size_t d = e > 0 ? e - 1 : k - 1;
    const double det = a[d] * b[e] - a[e] * b[d];
    if (!(det > 0)) return false;
    turns += a[d] < 0 && a[e] >= 0;
    corner[e] = {(c[d] * b[e] - c[e] * b[d]) / det, (a[d] * c[e] - a[e] * c[d]) / det};
  }
  if (turns != 1) return false;
  for (size_t e = 0; e < k; ++e) {
    const Point& from = corner[e];
    const Point& to = corner[e + 1 < k ? e + 1 : 0];
    if (!((to.x - from.x) * -b[e] + (to.y - from.y) * a[e] > 0)) return false;
  }
  cell.points.assign(corner, corner + k);
  area_[i] = std::max(signedArea(cell.points), 0.0);
  return area_[i] > 0;
}

bool CellSubdivision::clipByKnownNeighbours() {
  const size_t m = sites_.size();
  const uint64_t epoch = ++epoch_;
  chunkArea_.assign((m + CellGrain - 1) / CellGrain, 0.0);
  forCellsWithWork([&](size_t begin, size_t end, CellWork& work) {
    if (work.mark.size() < m) work.mark.resize(m, 0);
    std::vector<unsigned>& candidates = work.candidates;
    double sum = 0;
    for (size_t i = begin; i < end; ++i) {
      const uint64_t stamp = epoch << 32 | i;
      // Neighbours first: they cut the cell down, so most of the second ring is dismissed by
      // the quick all-inside test.
      candidates.clear();
      work.mark[i] = stamp;
      for (unsigned k = knownStart_[i]; k < knownStart_[i + 1]; ++k) {
        const unsigned j = knownIndex_[k];
        if (work.mark[j] != stamp) work.mark[j] = stamp, candidates.push_back(j);
      }
      const size_t ring = candidates.size();
      for (size_t c = 0; c < ring; ++c) {
        const unsigned j = candidates[c];
        for (unsigned k = knownStart_[j]; k < knownStart_[j + 1]; ++k) {
          const unsigned l = knownIndex_[k];
          if (work.mark[l] != stamp) work.mark[l] = stamp, candidates.push_back(l);
        }
      }
      clipCell(i, candidates, work.scratch);
      sum += area_[i];
    }
    chunkArea_[begin / CellGrain] = sum;
  });
  // Cells only grow when a neighbour is missed, so the sum can only overshoot.
  double sum = 0;
  for (double a : chunkArea_)
    sum += a;
  return sum <= parentArea_ * (1 + 1e-9);
}

void CellSubdivision::clipCell(size_t i, std::span<const unsigned> by, LabelledPolygon& scratch) {
  LabelledPolygon& cell = cells_[i];
  const WeightedSite& si = sites_[i];
  if (cellParent_.points.size() + by.size() <= SmallCell) {
    // Each clip adds at most one corner, so the buffers cannot overflow.
    Corner first[SmallCell], second[SmallCell];
    Corner *in = first, *out = second;
    size_t n = cellParent_.points.size();
    for (size_t k = 0; k < n; ++k)
      in[k] = {cellParent_.points[k].x, cellParent_.points[k].y, cellParent_.labels[k]};
    const double ni = si.x * si.x + si.y * si.y;
    double side[SmallCell];
    for (unsigned j : by) {
      const WeightedSite& sj = sites_[j];
      const double a = 2 * (sj.x - si.x), b = 2 * (sj.y - si.y);
      const double c = sj.x * sj.x + sj.y * sj.y - ni - sj.w + si.w;
      bool inside = true;
      for (size_t k = 0; k < n; ++k) {
        side[k] = a * in[k].x + b * in[k].y - c;
        inside = inside && side[k] <= 0;
      }
      if (inside) continue;
      size_t m = 0, last = n - 1;
      for (size_t k = 0; k < n; ++k) {
        const double sp = side[last], sq = side[k];
        const Corner& p = in[last];
        if (sp <= 0) out[m++] = p;
        if ((sp <= 0) != (sq <= 0)) {
          const double t = sp / (sp - sq);
          const Corner& q = in[k];
          // Leaving the half-plane starts an edge on the clip line; entering it resumes the
          // original edge.
          out[m++] = {p.x + t * (q.x - p.x), p.y + t * (q.y - p.y), sp <= 0 ? int(j) : p.label};
        }
        last = k;
      }
      std::swap(in, out);
      n = m;
      if (n < 3) break;
    }
    cell.clear();
    for (size_t k = 0; n >= 3 && k < n; ++k) {
      cell.points.push_back({in[k].x, in[k].y});
      cell.labels.push_back(in[k].label);
    }
    area_[i] = cell.empty() ? 0 : std::max(signedArea(cell.points), 0.0);
    return;
  }
  cell = cellParent_;
  const double ni = si.x * si.x + si.y * si.y;
  for (unsigned j : by) {
    const WeightedSite& sj = sites_[j];
    // |p - si|^2 - wi <= |p - sj|^2 - wj, linear in p.
    const double a = 2 * (sj.x - si.x), b = 2 * (sj.y - si.y);
    const double c = sj.x * sj.x + sj.y * sj.y - ni - sj.w + si.w;
    if (clipHalfPlane(cell, a, b, c, int(j), scratch)) std::swap(cell, scratch);
    if (cell.empty()) break;
  }
  area_[i] = cell.empty() ? 0 : std::max(signedArea(cell.points), 0.0);
}

void CellSubdivision::clipByTriangulation() {
  neighbours_.compute(sites_);
  forCellsWithWork([&](size_t begin, size_t end, CellWork& work) {
    for (size_t i = begin; i < end; ++i) {
      if (neighbours_.present(unsigned(i))) {
        clipCell(i, neighbours_.neighbours(unsigned(i)), work.scratch);
      } else {
        cells_[i].clear();
        area_[i] = 0;
      }
    }
  });
}

void CellSubdivision::recordNeighbours() {
  // A convex cell has at most one edge per clipping line, so its edge labels name distinct
  // neighbours: a first pass counts them, a second writes them.
  const size_t m = sites_.size();
  knownStart_.resize(m + 1);
  knownStart_[0] = 0;
  forCells([&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      unsigned count = 0;
      for (int label : cells_[i].labels)
        count += label >= 0;
      knownStart_[i + 1] = count;
    }
  });
  bool allPresent = true;
  for (size_t i = 0; i < m; ++i) {
    allPresent = allPresent && !cells_[i].empty();
    knownStart_[i + 1] += knownStart_[i];
  }
  knownIndex_.resize(knownStart_[m]);
  forCells([&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      unsigned at = knownStart_[i];
      for (int label : cells_[i].labels)
        if (label >= 0) knownIndex_[at++] = unsigned(label);
    }
  });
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

double CellSubdivision::residualNorm() const {
  double sum = 0;
  for (size_t i = 0; i < sites_.size(); ++i)
    sum += (area_[i] - target_[i]) * (area_[i] - target_[i]);
  return std::sqrt(sum);
}

void CellSubdivision::restartFromVoronoi() {
  for (WeightedSite& site : sites_)
    site.w = 0;
  computeCells();
}

void CellSubdivision::assembleJacobian() {
  // One entry per edge label, as recorded with the cells: shared edge length over twice the
  // sites' distance.
  hValue_.resize(knownIndex_.size());
  forCells([&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      diag_[i] = 0;
      const LabelledPolygon& cell = cells_[i];
      unsigned at = knownStart_[i];
      for (size_t k = 0, v = cell.points.size(); k < v; ++k) {
        if (cell.labels[k] < 0) continue;
        const Point& a = cell.points[k];
        const Point& b = cell.points[k + 1 < v ? k + 1 : 0];
        const double length = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
        const double distance =
            std::sqrt(squaredDistance(sites_[i], sites_[unsigned(cell.labels[k])]));
        const double h = length > 0 && distance > 0 ? length / (2 * distance) : 0.0;
        hValue_[at++] = h;
        diag_[i] += h;
      }
    }
  });
}

void CellSubdivision::solveForStep() {
  const size_t m = sites_.size();
  const std::vector<unsigned>& hStart = knownStart_;
  const std::vector<unsigned>& hIndex = knownIndex_;
  const std::vector<double>& hValue = hValue_;
  auto multiply = [&](const std::vector<double>& x, std::vector<double>& y) {
    forCells([&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i) {
        double sum = diag_[i] * x[i];
        for (unsigned k = hStart[i]; k < hStart[i + 1]; ++k)
          sum -= hValue[k] * x[hIndex[k]];
        y[i] = sum;
      }
    });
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
  if (multigrid) multigrid_.build(diag_, hStart, hIndex, hValue, threads_);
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
}

bool CellSubdivision::takeDampedStep(double floorArea) {
  const size_t m = sites_.size();
  const double before = residualNorm();
  start_ = sites_;
  double tau = 1;
  for (int halving = 0; halving < 16; ++halving, tau /= 2) {
    for (size_t i = 0; i < m; ++i)
      sites_[i].w = start_[i].w + tau * delta_[i];
    computeCells();
    if (*std::min_element(area_.begin(), area_.end()) >= floorArea &&
        residualNorm() <= (1 - tau / 2) * before)
      return true;
  }
  return false;
}

void CellSubdivision::newton(double tolerance, unsigned maxSteps) {
  const size_t m = sites_.size();
  // The damping keeps every cell above half the smallest area, so a start with an empty or
  // nearly empty cell would creep. The Voronoi diagram (all weights equal) of the spread
  // sites is a good start; since the fitted weights are unique up to a constant for fixed
  // sites, restarting from it changes only the number of steps.
  bool restarted = false;
  for (size_t i = 0; i < m && !restarted; ++i)
    if (area_[i] < 1e-3 * target_[i]) {
      restartFromVoronoi();
      restarted = true;
    }

  const double minTarget = *std::min_element(target_.begin(), target_.end());
  diag_.resize(m), rhs_.resize(m), delta_.resize(m), r_.resize(m), z_.resize(m), p_.resize(m),
      q_.resize(m);
  auto floorOfStart = [&] {
    return 0.5 * std::min(minTarget, *std::min_element(area_.begin(), area_.end()));
  };
  double floorArea = floorOfStart();
  for (unsigned step = 0; step < maxSteps; ++step) {
    if (maxRelativeError() < tolerance) return;
    assembleJacobian();
    solveForStep();
    if (takeDampedStep(floorArea)) continue;
    if (restarted) {
      sites_ = start_;
      computeCells();
      return;
    }
    restartFromVoronoi();
    restarted = true;
    floorArea = floorOfStart();
  }
}

} // namespace kst::geo
