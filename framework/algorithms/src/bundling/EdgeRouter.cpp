#include "bundling/EdgeRouter.h"

#include <kestrin/Parallel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

namespace kst::bundling {

namespace {

constexpr double maxDoublings = 3; // cost floor: edgeCostDecay^3
// Least weight of the straight-line distance in the A* estimate. Above the cheapest link's
// cost per length it may overestimate on cheap roads, trading exact shortest routes for far
// fewer expanded cells. While no link is cheaper than its length (no roads yet) the weight
// is 1: the estimate is then exact for open space, and the routes are shortest ones.
constexpr double heuristicWeight = 0.5;
// A route is searched among the cells that reach into an ellipse around its ends: points
// whose distances to the two ends sum to at most this factor of the ends' distance (plus the
// ends' box sizes); when no route lies in it, everywhere.
constexpr double routeReach = 1.08;
constexpr size_t chunkSize = 8; // edges taken at a time by a routing thread
// A round routes its long edges in this many batches, the costs updated after each batch:
// a fixed order, whatever the thread count, in which later edges see the earlier roads.
constexpr size_t batchesPerRound = 8;

// Heap keys: a non-negative float's bits order like the float, so (f, cell) packs into one
// integer whose order breaks ties by cell and every run expands the same cells.
uint64_t heapKey(float f, uint32_t cell) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return uint64_t(bits) << 32 | cell;
}
float keyCost(uint64_t key) {
  const auto bits = uint32_t(key >> 32);
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

// Search state of one cell, packed so that a visit touches one cache line.
struct CellState {
  float g = 0, h = 0; // h < 0: outside the search area
  uint32_t stamp = 0, parent = 0;
};

// Per-thread search state, reset in O(1) per query through stamps.
struct Scratch {
  std::vector<CellState> cells;
  std::vector<uint64_t> heap;
  std::vector<std::pair<uint32_t, float>> targets; // portals of the target, cost to its centre
  std::vector<uint32_t> path;
  uint32_t query = 0;
  // Sized on a thread's first search of a run, so threads that find no work cost nothing.
  void fit(size_t cellCount) {
    if (cells.size() == cellCount) return;
    cells.assign(cellCount, CellState{});
    query = 0;
  }
  void next() {
    if (++query == 0) {
      for (CellState& c : cells)
        c.stamp = 0;
      query = 1;
    }
    heap.clear();
    targets.clear();
  }
};

// A link seen from one of its cells: the cell at its other end, that cell's centre relative
// to the grid's origin (so a visit reads no other array) and the link's current cost.
struct Arc {
  uint32_t to;
  float cost;
  float x, y;
  float slack; // how far the cell reaches from its centre, for the search area
};

class Router {
public:
  Router(const RoutingGrid& grid, const std::vector<NodeBox>& boxes) : grid_(grid), boxes_(boxes) {
    const uint32_t cells = grid.freeCount();
    origin_ = cells ? grid.centre(0) : Point{};
    arcBegin_.resize(cells + 1);
    arcs_.resize(grid.linkBegin(cells));
    arcsOfLink_.assign(size_t(grid.linkCount()) * 2, UINT32_MAX);
    for (uint32_t c = 0; c < cells; ++c) {
      arcBegin_[c] = grid.linkBegin(c);
      for (uint32_t i = grid.linkBegin(c); i < grid.linkBegin(c + 1); ++i) {
        const uint32_t l = grid.linkId(i), to = grid.linkTarget(i);
        const Point p = relative(grid.centre(to));
        arcs_[i] = {to, float(grid.linkLength(l)), float(p.x), float(p.y),
                    float(2 * std::sqrt(2.0) * grid.halfSide(to))};
        arcsOfLink_[2 * l + (arcsOfLink_[2 * l] != UINT32_MAX)] = i;
      }
    }
    arcBegin_[cells] = uint32_t(arcs_.size());
  }

  void setHeuristicWeight(float weight) { heuristicWeight_ = weight; }

  void setCost(uint32_t link, float cost) {
    arcs_[arcsOfLink_[2 * link]].cost = cost;
    arcs_[arcsOfLink_[2 * link + 1]].cost = cost;
  }

  // Shortest route from a portal of s to a portal of t; empty when there is none.
  void route(uint32_t s, uint32_t t, Scratch& sc, std::vector<uint32_t>& path) const {
    const double reach = routeReach * distance(boxes_[s].centre, boxes_[t].centre) +
                         boxes_[s].halfW + boxes_[s].halfH + boxes_[t].halfW + boxes_[t].halfH;
    search(s, t, reach, sc, path);
    if (path.empty()) search(s, t, std::numeric_limits<double>::infinity(), sc, path);
  }

private:
  Point relative(Point p) const { return {p.x - origin_.x, p.y - origin_.y}; }

  void search(uint32_t s, uint32_t t, double reach, Scratch& sc,
              std::vector<uint32_t>& path) const {
    path.clear();
    sc.next();
    const uint32_t query = sc.query;
    const Point from = relative(boxes_[s].centre), to = relative(boxes_[t].centre);
    const float fx = float(from.x), fy = float(from.y), tx = float(to.x), ty = float(to.y);
    const float weight = heuristicWeight_, limit = float(reach);
    auto relax = [&](uint32_t cell, float x, float y, float slack, float g, uint32_t parent) {
      CellState& st = sc.cells[cell];
      if (st.stamp != query) {
        st.stamp = query;
        const float toTarget = std::sqrt((x - tx) * (x - tx) + (y - ty) * (y - ty));
        if (toTarget + std::sqrt((x - fx) * (x - fx) + (y - fy) * (y - fy)) - slack > limit) {
          st.h = -1;
          return;
        }
        st.h = weight * toTarget;
      } else if (st.h < 0 || st.g <= g) {
        return;
      }
      st.g = g;
      st.parent = parent;
      sc.heap.push_back(heapKey(g + st.h, cell));
      std::push_heap(sc.heap.begin(), sc.heap.end(), std::greater<uint64_t>());
    };
    // Target portals lie next to the target's box: only cells that close need the lookup.
    float targetReach = 0;
    for (uint32_t i = grid_.portalBegin(t); i < grid_.portalBegin(t + 1); ++i) {
      const uint32_t c = grid_.portal(i);
      const float d = float(distance(relative(grid_.centre(c)), to));
      sc.targets.push_back({c, d});
      targetReach = std::max(targetReach, weight * d);
    }
    for (uint32_t i = grid_.portalBegin(s); i < grid_.portalBegin(s + 1); ++i) {
      const uint32_t c = grid_.portal(i);
      const Point p = relative(grid_.centre(c));
      relax(c, float(p.x), float(p.y), 0, float(distance(from, p)), UINT32_MAX);
    }
    float best = std::numeric_limits<float>::infinity();
    uint32_t bestCell = UINT32_MAX;
    while (!sc.heap.empty()) {
      std::pop_heap(sc.heap.begin(), sc.heap.end(), std::greater<uint64_t>());
      const uint64_t top = sc.heap.back();
      sc.heap.pop_back();
      const float f = keyCost(top);
      if (f >= best) break;
      const auto v = uint32_t(top);
      // The next cell to expand is known now: start loading its links meanwhile.
      if (!sc.heap.empty()) __builtin_prefetch(&arcs_[arcBegin_[uint32_t(sc.heap.front())]]);
      const CellState& st = sc.cells[v];
      const float g = st.g;
      if (f > g + st.h) continue; // superseded by a shorter way to v
      if (st.h <= targetReach)
        for (auto [c, cost] : sc.targets)
          if (c == v && g + cost < best) {
            best = g + cost;
            bestCell = v;
          }
      for (uint32_t i = arcBegin_[v]; i < arcBegin_[v + 1]; ++i) {
        const Arc& arc = arcs_[i];
        relax(arc.to, arc.x, arc.y, arc.slack, g + arc.cost, v);
      }
    }
    for (uint32_t c = bestCell; c != UINT32_MAX; c = sc.cells[c].parent)
      path.push_back(c);
    std::reverse(path.begin(), path.end());
  }

  const RoutingGrid& grid_;
  const std::vector<NodeBox>& boxes_;
  float heuristicWeight_ = 1;
  Point origin_; // coordinates in the search are relative to it, so floats keep precision
  std::vector<uint32_t> arcBegin_;
  std::vector<Arc> arcs_;
  std::vector<uint32_t> arcsOfLink_; // the two arcs of every link
};

uint32_t linkBetween(const RoutingGrid& grid, uint32_t a, uint32_t b) {
  for (uint32_t i = grid.linkBegin(a); i < grid.linkBegin(a + 1); ++i)
    if (grid.linkTarget(i) == b) return grid.linkId(i);
  return UINT32_MAX;
}

// A route: its cells, and the links between them (found on the routing thread, so that the
// cost updates between batches only count).
struct Route {
  std::vector<uint32_t> cells, links;
  bool empty() const { return cells.empty(); }
};

// Edges routed between two progress reports; a multiple of the chunk size.
constexpr size_t progressSlice = 64 * chunkSize;

// Routes the edges `list` into `paths` (one per entry of `list`) on the core's pool, in
// slices; only the calling thread talks to `progress`, between slices.
ProgressState routeAll(const RoutingGrid& grid, const Router& router,
                       const std::vector<uint32_t>& list,
                       const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                       std::vector<Route>& paths, PerThread<Scratch>& scratch, unsigned threads,
                       PluginProgress* progress, size_t doneBefore, size_t total) {
  paths.resize(list.size());
  // A stop leaves the rest unrouted, not holding the routes of an earlier list.
  for (Route& r : paths) {
    r.cells.clear();
    r.links.clear();
  }
  for (size_t from = 0; from < list.size(); from += progressSlice) {
    const size_t count = std::min(progressSlice, list.size() - from);
    parallelFor(count, chunkSize, threads, [&](size_t begin, size_t end) {
      Scratch& sc = scratch.local();
      sc.fit(grid.freeCount());
      for (size_t i = from + begin; i < from + end; ++i) {
        const uint32_t e = list[i];
        router.route(edges[e].first, edges[e].second, sc, sc.path);
        paths[i].cells = sc.path;
        paths[i].links.clear();
        for (size_t k = 1; k < sc.path.size(); ++k) {
          const uint32_t l = linkBetween(grid, sc.path[k - 1], sc.path[k]);
          if (l != UINT32_MAX) paths[i].links.push_back(l);
        }
      }
    });
    if (!progress) continue;
    const ProgressState state = progress->progress(int(doneBefore + from + count), int(total));
    if (state != KST_CONTINUE) return state;
  }
  return KST_CONTINUE;
}

// Where batch b of round r starts in the list of n long edges. The first round's batches
// double in size: while there are few roads a search spreads far, so few edges pay for it,
// and the roads they lay guide the larger batches after them. Later rounds split evenly.
size_t batchStart(unsigned r, size_t b, size_t batches, size_t n) {
  if (r > 0) return b * n / batches;
  return size_t(double(n) * double((size_t(1) << b) - 1) / double((size_t(1) << batches) - 1));
}

// Link usage by the current routes of the long edges, and the link costs it gives.
class RoadBuilder {
public:
  RoadBuilder(const RoutingGrid& grid, Router& router, double decay)
      : grid_(grid), router_(router), usage_(grid.linkCount(), 0) {
    for (uint32_t u = 0; u < factors_.size(); ++u)
      factors_[u] = std::pow(decay, std::min(maxDoublings, std::log2(1.0 + u)));
  }

  // Replaces a route, updating the usage and the cost of every link it touches.
  void replace(Route& current, Route&& next) {
    for (uint32_t l : current.links)
      --usage_[l];
    for (uint32_t l : next.links)
      ++usage_[l];
    for (uint32_t l : current.links)
      updateCost(l);
    for (uint32_t l : next.links)
      updateCost(l);
    current = std::move(next);
  }

  // The smallest cost per length of any link.
  double cheapestFactor() const {
    const uint32_t most = usage_.empty() ? 0 : *std::max_element(usage_.begin(), usage_.end());
    return factor(most);
  }

private:
  double factor(uint32_t usage) const {
    return factors_[std::min<size_t>(usage, factors_.size() - 1)];
  }
  void updateCost(uint32_t l) {
    router_.setCost(l, float(grid_.linkLength(l) * factor(usage_[l])));
  }

  const RoutingGrid& grid_;
  Router& router_;
  // Cost factor by usage; from 2^maxDoublings - 1 routes on, the floor.
  std::array<double, (1u << unsigned(maxDoublings))> factors_;
  std::vector<uint32_t> usage_;
};

// Cell centres of a route, smoothed by averaging passes anchored at the end nodes; a move
// that would put a bend, or a segment to a neighbour, into a box is not made (segments are
// probed at their quarter points).
std::vector<Point> smoothRoute(const RoutingGrid& grid, const std::vector<uint32_t>& path,
                               Point from, Point to, unsigned passes) {
  std::vector<Point> pts(path.size()), next;
  for (size_t i = 0; i < path.size(); ++i)
    pts[i] = grid.centre(path[i]);
  for (unsigned pass = 0; pass < passes; ++pass) {
    next = pts;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Point a = i == 0 ? from : pts[i - 1];
      const Point b = i + 1 == pts.size() ? to : pts[i + 1];
      const Point c{(a.x + 2 * pts[i].x + b.x) / 4, (a.y + 2 * pts[i].y + b.y) / 4};
      // Bends are stored in single precision: a margin of a few of its units keeps the
      // rounding from carrying a bend into a box.
      const double margin = 1e-6 * std::max({std::abs(c.x), std::abs(c.y), 1.0});
      // Inside the route's own cell, which is free, no box needs looking up.
      const Point home = grid.centre(path[i]);
      const double inner = grid.halfSide(path[i]) - margin;
      const bool atHome = std::abs(c.x - home.x) < inner && std::abs(c.y - home.y) < inner;
      if (atHome || !grid.insideAnyBox(c, margin)) {
        // Nor a move that cuts a box's corner with the segments to its neighbours, the
        // previous one as this pass left it.
        const Point left = i == 0 ? from : next[i - 1];
        auto cuts = [&](Point p, Point q) {
          for (double t : {0.25, 0.5, 0.75})
            if (grid.insideAnyBox({p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t})) return true;
          return false;
        };
        if (!cuts(left, c) && !cuts(c, b)) next[i] = c;
      }
    }
    pts.swap(next);
  }
  return pts;
}

// Three bends around a free corner of the node's box; none when every corner is taken.
std::vector<Point> loopBends(const RoutingGrid& grid, const NodeBox& b, double scale) {
  const double m = std::max(0.5 * std::max(b.halfW, b.halfH), 0.02 * scale);
  for (auto [sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
    const double x = b.centre.x + sx * (b.halfW + m), y = b.centre.y + sy * (b.halfH + m);
    std::vector<Point> pts{{x, b.centre.y}, {x, y}, {b.centre.x, y}};
    if (std::none_of(pts.begin(), pts.end(), [&](Point p) { return grid.insideAnyBox(p); }))
      return pts;
  }
  return {};
}

} // namespace

RoutedEdges routeEdges(const std::vector<NodeBox>& boxes,
                       const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                       const EdgeBundlingParameters& parameters, PluginProgress* progress) {
  RoutedEdges result;
  result.bends.resize(edges.size());
  if (edges.empty()) return result;

  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const NodeBox& b : boxes) {
    x0 = std::min(x0, b.centre.x - b.halfW);
    y0 = std::min(y0, b.centre.y - b.halfH);
    x1 = std::max(x1, b.centre.x + b.halfW);
    y1 = std::max(y1, b.centre.y + b.halfH);
  }
  const double diagonal = std::hypot(x1 - x0, y1 - y0);
  const double scale = diagonal > 0 ? diagonal : 1;

  const RoutingGrid grid(boxes);
  auto hasPortal = [&](uint32_t n) { return grid.portalBegin(n) < grid.portalBegin(n + 1); };
  std::vector<uint32_t> longEdges, shortEdges, loops;
  for (uint32_t e = 0; e < edges.size(); ++e) {
    const auto [s, t] = edges[e];
    if (s == t) {
      loops.push_back(e);
      continue;
    }
    const double length = distance(boxes[s].centre, boxes[t].centre);
    if (length == 0 || !hasPortal(s) || !hasPortal(t)) continue; // stays straight
    (length >= parameters.longEdgeThreshold * diagonal ? longEdges : shortEdges).push_back(e);
  }

  Router router(grid, boxes);
  const unsigned threads = threadCount(parameters.maxThreads);
  // A search state per thread that takes part, made on its first search.
  PerThread<Scratch> scratch;
  std::vector<Route> paths(edges.size()), batchPaths;
  // Longest edges first: they lay the roads that shorter ones join.
  std::stable_sort(longEdges.begin(), longEdges.end(), [&](uint32_t a, uint32_t b) {
    return distance(boxes[edges[a].first].centre, boxes[edges[a].second].centre) >
           distance(boxes[edges[b].first].centre, boxes[edges[b].second].centre);
  });
  const unsigned rounds = longEdges.empty() ? 0 : std::max(1u, parameters.iterations);
  const size_t total = size_t(rounds) * longEdges.size() + shortEdges.size();
  const size_t batches = std::min<size_t>(batchesPerRound, longEdges.size());
  RoadBuilder roads(grid, router, parameters.edgeCostDecay);
  size_t done = 0;
  ProgressState state = KST_CONTINUE;
  std::vector<uint32_t> batch;
  for (unsigned r = 0; r < rounds && state == KST_CONTINUE; ++r)
    for (size_t b = 0; b < batches && state == KST_CONTINUE; ++b) {
      batch.assign(longEdges.begin() + batchStart(r, b, batches, longEdges.size()),
                   longEdges.begin() + batchStart(r, b + 1, batches, longEdges.size()));
      router.setHeuristicWeight(float(std::max(heuristicWeight, roads.cheapestFactor())));
      state =
          routeAll(grid, router, batch, edges, batchPaths, scratch, threads, progress, done, total);
      done += batch.size();
      if (state == KST_CANCEL) break;
      for (size_t i = 0; i < batch.size(); ++i)
        if (!batchPaths[i].empty() || state == KST_CONTINUE)
          roads.replace(paths[batch[i]], std::move(batchPaths[i]));
    }
  if (state == KST_CONTINUE) {
    router.setHeuristicWeight(float(std::max(heuristicWeight, roads.cheapestFactor())));
    state = routeAll(grid, router, shortEdges, edges, batchPaths, scratch, threads, progress, done,
                     total);
    for (size_t i = 0; i < shortEdges.size(); ++i)
      paths[shortEdges[i]] = std::move(batchPaths[i]);
  }
  if (state == KST_CANCEL) {
    result.outcome = RouteOutcome::Cancelled;
    return result;
  }
  if (state == KST_STOP) result.outcome = RouteOutcome::Stopped;

  // Each edge's bends depend on its route alone: smooth them on every thread.
  parallelFor(edges.size(), 64, threads, [&](size_t begin, size_t end) {
    for (size_t e = begin; e < end; ++e)
      if (!paths[e].empty())
        result.bends[e] = smoothRoute(grid, paths[e].cells, boxes[edges[e].first].centre,
                                      boxes[edges[e].second].centre, parameters.smoothing);
  });
  for (uint32_t e : loops)
    result.bends[e] = loopBends(grid, boxes[edges[e].first], scale);
  return result;
}

} // namespace kst::bundling
