#include "bundling/EdgeRouter.h"

#include "bundling/RegionGraph.h"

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
// Routes are searched over at most about this many hubs: each free cell is its own hub in
// small drawings; larger ones group their free cells into regions around the hubs, so that
// a search costs about the same whatever the drawing's size.
constexpr uint32_t routingHubs = 4096;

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

// Search state of one hub, packed so that a visit touches one cache line.
struct CellState {
  float g = 0, h = 0; // h < 0: outside the search area
  uint32_t stamp = 0, parent = 0;
};

// Per-thread search state, reset in O(1) per query through stamps.
struct Scratch {
  std::vector<CellState> hubs;
  std::vector<uint64_t> heap;
  std::vector<std::pair<uint32_t, float>> targets; // hubs of the target, cost to its centre
  std::vector<uint32_t> hubPath, cells;
  // Where each free cell stands in the route being untangled (when its stamp is current).
  std::vector<uint32_t> seenStamp, seenAt;
  uint32_t query = 0, untangled = 0;
  // Sized on a thread's first search of a run, so threads that find no work cost nothing.
  void fit(size_t hubCount, size_t cellCount) {
    if (hubs.size() != hubCount) {
      hubs.assign(hubCount, CellState{});
      query = 0;
    }
    if (seenStamp.size() != cellCount) {
      seenStamp.assign(cellCount, 0);
      seenAt.resize(cellCount);
      untangled = 0;
    }
  }
  void next() {
    if (++query == 0) {
      for (CellState& c : hubs)
        c.stamp = 0;
      query = 1;
    }
    heap.clear();
    targets.clear();
  }
};

// A link seen from one of its hubs: the hub at its other end, that hub's centre relative
// to the grid's origin (so a visit reads no other array) and the link's current cost.
struct Arc {
  uint32_t to;
  float cost;
  float x, y;
  float slack; // how far the hub's region reaches from its centre, for the search area
};

class Router {
public:
  Router(const RegionGraph& graph, const RoutingGrid& grid, const std::vector<NodeBox>& boxes)
      : graph_(graph), grid_(grid), boxes_(boxes) {
    const uint32_t hubs = graph.hubCount();
    origin_ = hubs ? graph.hubCentre(0) : Point{};
    arcBegin_.resize(hubs + 1);
    arcs_.resize(graph.linkBegin(hubs));
    arcsOfLink_.assign(size_t(graph.linkCount()) * 2, UINT32_MAX);
    for (uint32_t c = 0; c < hubs; ++c) {
      arcBegin_[c] = graph.linkBegin(c);
      for (uint32_t i = graph.linkBegin(c); i < graph.linkBegin(c + 1); ++i) {
        const uint32_t l = graph.linkId(i), to = graph.linkTarget(i);
        const Point p = relative(graph.hubCentre(to));
        arcs_[i] = {to, float(graph.linkLength(l)), float(p.x), float(p.y),
                    float(2 * graph.reach(to))};
        arcsOfLink_[2 * l + (arcsOfLink_[2 * l] != UINT32_MAX)] = i;
      }
    }
    arcBegin_[hubs] = uint32_t(arcs_.size());
  }

  void setHeuristicWeight(float weight) { heuristicWeight_ = weight; }

  void setCost(uint32_t link, float cost) {
    arcs_[arcsOfLink_[2 * link]].cost = cost;
    arcs_[arcsOfLink_[2 * link + 1]].cost = cost;
  }

  // Shortest way over hubs from the hub of a portal of s to the hub of a portal of t, into
  // sc.hubPath; empty when there is none.
  void route(uint32_t s, uint32_t t, Scratch& sc) const {
    const double reach = routeReach * distance(boxes_[s].centre, boxes_[t].centre) +
                         boxes_[s].halfW + boxes_[s].halfH + boxes_[t].halfW + boxes_[t].halfH;
    search(s, t, reach, sc);
    if (sc.hubPath.empty()) search(s, t, std::numeric_limits<double>::infinity(), sc);
  }

  // The portal of node n, among those in the region of `hub`, nearest n's centre by the way
  // to the hub.
  uint32_t portalTowards(uint32_t n, uint32_t hub) const {
    double best = std::numeric_limits<double>::infinity();
    uint32_t found = UINT32_MAX;
    for (uint32_t i = grid_.portalBegin(n); i < grid_.portalBegin(n + 1); ++i) {
      const uint32_t c = grid_.portal(i);
      if (graph_.region(c) != hub) continue;
      const double cost = distance(boxes_[n].centre, grid_.centre(c)) + graph_.toHub(c);
      if (cost < best) {
        best = cost;
        found = c;
      }
    }
    return found;
  }

private:
  Point relative(Point p) const { return {p.x - origin_.x, p.y - origin_.y}; }

  void search(uint32_t s, uint32_t t, double reach, Scratch& sc) const {
    sc.hubPath.clear();
    sc.next();
    const uint32_t query = sc.query;
    const Point from = relative(boxes_[s].centre), to = relative(boxes_[t].centre);
    const float fx = float(from.x), fy = float(from.y), tx = float(to.x), ty = float(to.y);
    const float weight = heuristicWeight_, limit = float(reach);
    auto relax = [&](uint32_t hub, float x, float y, float slack, float g, uint32_t parent) {
      CellState& st = sc.hubs[hub];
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
      sc.heap.push_back(heapKey(g + st.h, hub));
      std::push_heap(sc.heap.begin(), sc.heap.end(), std::greater<uint64_t>());
    };
    // Target hubs lie near the target's box: only hubs that close need the lookup.
    float targetReach = 0;
    for (uint32_t i = grid_.portalBegin(t); i < grid_.portalBegin(t + 1); ++i) {
      const uint32_t c = grid_.portal(i);
      const float d = float(distance(relative(grid_.centre(c)), to) + graph_.toHub(c));
      sc.targets.push_back({graph_.region(c), d});
      targetReach = std::max(targetReach, weight * d);
    }
    for (uint32_t i = grid_.portalBegin(s); i < grid_.portalBegin(s + 1); ++i) {
      const uint32_t c = grid_.portal(i), hub = graph_.region(c);
      const Point p = relative(graph_.hubCentre(hub));
      relax(hub, float(p.x), float(p.y), 0,
            float(distance(from, relative(grid_.centre(c))) + graph_.toHub(c)), UINT32_MAX);
    }
    float best = std::numeric_limits<float>::infinity();
    uint32_t bestHub = UINT32_MAX;
    while (!sc.heap.empty()) {
      std::pop_heap(sc.heap.begin(), sc.heap.end(), std::greater<uint64_t>());
      const uint64_t top = sc.heap.back();
      sc.heap.pop_back();
      const float f = keyCost(top);
      if (f >= best) break;
      const auto v = uint32_t(top);
      // The next hub to expand is known now: start loading its links meanwhile.
      if (!sc.heap.empty()) __builtin_prefetch(&arcs_[arcBegin_[uint32_t(sc.heap.front())]]);
      const CellState& st = sc.hubs[v];
      const float g = st.g;
      if (f > g + st.h) continue; // superseded by a shorter way to v
      if (st.h <= targetReach)
        for (auto [c, cost] : sc.targets)
          if (c == v && g + cost < best) {
            best = g + cost;
            bestHub = v;
          }
      for (uint32_t i = arcBegin_[v]; i < arcBegin_[v + 1]; ++i) {
        const Arc& arc = arcs_[i];
        relax(arc.to, arc.x, arc.y, arc.slack, g + arc.cost, v);
      }
    }
    for (uint32_t c = bestHub; c != UINT32_MAX; c = sc.hubs[c].parent)
      sc.hubPath.push_back(c);
    std::reverse(sc.hubPath.begin(), sc.hubPath.end());
  }

  const RegionGraph& graph_;
  const RoutingGrid& grid_;
  const std::vector<NodeBox>& boxes_;
  float heuristicWeight_ = 1;
  Point origin_; // coordinates in the search are relative to it, so floats keep precision
  std::vector<uint32_t> arcBegin_;
  std::vector<Arc> arcs_;
  std::vector<uint32_t> arcsOfLink_; // the two arcs of every link
};

uint32_t linkBetween(const RegionGraph& graph, uint32_t a, uint32_t b) {
  for (uint32_t i = graph.linkBegin(a); i < graph.linkBegin(a + 1); ++i)
    if (graph.linkTarget(i) == b) return graph.linkId(i);
  return UINT32_MAX;
}

// A route: its free cells, and the links between its hubs (found on the routing thread, so
// that the cost updates between batches only count).
struct Route {
  std::vector<uint32_t> cells, links;
  bool empty() const { return cells.empty(); }
};

// Cuts every loop out of sc.cells in place: where a cell comes again, the way between its
// two visits goes. The ways up to a hub and down from it share their ends near the hub.
void untangle(Scratch& sc) {
  if (++sc.untangled == 0) {
    std::fill(sc.seenStamp.begin(), sc.seenStamp.end(), 0);
    sc.untangled = 1;
  }
  const uint32_t stamp = sc.untangled;
  size_t kept = 0;
  for (size_t i = 0; i < sc.cells.size(); ++i) {
    const uint32_t c = sc.cells[i];
    if (sc.seenStamp[c] == stamp) {
      const size_t at = sc.seenAt[c];
      for (size_t k = at + 1; k < kept; ++k)
        sc.seenStamp[sc.cells[k]] = 0;
      kept = at + 1;
      continue;
    }
    sc.seenStamp[c] = stamp;
    sc.seenAt[c] = uint32_t(kept);
    sc.cells[kept++] = c;
  }
  sc.cells.resize(kept);
}

// Routes edge (s, t) over the hubs and turns the hubs' way into free cells, from a portal of
// s to a portal of t.
void routeEdge(const RegionGraph& graph, const Router& router, uint32_t s, uint32_t t, Scratch& sc,
               Route& out) {
  out.cells.clear();
  out.links.clear();
  router.route(s, t, sc);
  const std::vector<uint32_t>& hubs = sc.hubPath;
  if (hubs.empty()) return;
  sc.cells.clear();
  graph.appendUp(router.portalTowards(s, hubs.front()), sc.cells);
  for (size_t k = 1; k < hubs.size(); ++k) {
    const uint32_t l = linkBetween(graph, hubs[k - 1], hubs[k]);
    graph.appendLink(l, hubs[k - 1], sc.cells);
    out.links.push_back(l);
  }
  graph.appendDown(router.portalTowards(t, hubs.back()), sc.cells);
  untangle(sc);
  out.cells = sc.cells;
}

// Edges routed between two progress reports; a multiple of the chunk size.
constexpr size_t progressSlice = 64 * chunkSize;

// Routes the edges `list` into `paths` (one per entry of `list`) on the core's pool, in
// slices; only the calling thread talks to `progress`, between slices.
ProgressState routeAll(const RegionGraph& graph, const Router& router,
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
      sc.fit(graph.hubCount(), graph.cellCount());
      for (size_t i = from + begin; i < from + end; ++i)
        routeEdge(graph, router, edges[list[i]].first, edges[list[i]].second, sc, paths[i]);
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
  RoadBuilder(const RegionGraph& graph, Router& router, double decay)
      : graph_(graph), router_(router), usage_(graph.linkCount(), 0) {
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
    router_.setCost(l, float(graph_.linkLength(l) * factor(usage_[l])));
  }

  const RegionGraph& graph_;
  Router& router_;
  // Cost factor by usage; from 2^maxDoublings - 1 routes on, the floor.
  std::array<double, (1u << unsigned(maxDoublings))> factors_;
  std::vector<uint32_t> usage_;
};

// One free cell in about this many is an anchor, where routes may bend after shortcuts.
constexpr uint32_t anchorSpacing = 2;

bool isAnchor(uint32_t cell) {
  return (cell * 2654435761u) % anchorSpacing == 0;
}

// The positions in a route of the cells that stay bends: from anchor to anchor the route
// goes straight where that runs into no box, and through every cell between them where it
// would. Routes cross many small cells, most of them nearly in line; the anchors depend on
// the cell alone, so routes along one road keep the same bends there and stay one bundle.
std::vector<uint32_t> shortcutRoute(const RoutingGrid& grid, const std::vector<uint32_t>& path) {
  std::vector<uint32_t> kept;
  const size_t n = path.size();
  if (n == 0) return kept;
  kept.push_back(0);
  for (size_t k = 1, last = 0; k < n; ++k) {
    if (k + 1 < n && !isAnchor(path[k])) continue;
    if (!grid.segmentClear(grid.centre(path[last]), grid.centre(path[k])))
      for (size_t between = last + 1; between < k; ++between)
        kept.push_back(uint32_t(between));
    kept.push_back(uint32_t(k));
    last = k;
  }
  return kept;
}

// The centres of the route's cells at `kept`, smoothed by averaging passes anchored at the
// end nodes; a move that would put a bend, or a segment to a neighbour, into a box is not
// made (segments are probed at their quarter points).
std::vector<Point> smoothRoute(const RoutingGrid& grid, const std::vector<uint32_t>& path,
                               const std::vector<uint32_t>& kept, Point from, Point to,
                               unsigned passes) {
  std::vector<Point> pts(kept.size()), next;
  for (size_t i = 0; i < kept.size(); ++i)
    pts[i] = grid.centre(path[kept[i]]);
  for (unsigned pass = 0; pass < passes; ++pass) {
    next = pts;
    for (size_t i = 0; i < pts.size(); ++i) {
      const Point a = i == 0 ? from : pts[i - 1];
      const Point b = i + 1 == pts.size() ? to : pts[i + 1];
      const Point c{(a.x + 2 * pts[i].x + b.x) / 4, (a.y + 2 * pts[i].y + b.y) / 4};
      // Bends are stored in single precision: a margin of a few of its units keeps the
      // rounding from carrying a bend into a box.
      const double margin = 1e-6 * std::max({std::abs(c.x), std::abs(c.y), 1.0});
      if (!grid.insideAnyBox(c, margin)) {
        // Nor a move that cuts a box's corner with the segments to its neighbours, the
        // previous one as this pass left it.
        const Point left = i == 0 ? from : next[i - 1];
        auto cuts = [&](Point p, Point q) { return !grid.segmentClear(p, q); };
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

// The edges by how they are routed: long ones (longest first: they lay the roads that
// shorter ones join), short ones, and loops; edges whose ends share a position or that have
// no portal at an end are in none and stay straight.
struct EdgeKinds {
  std::vector<uint32_t> longEdges, shortEdges, loops;
};

EdgeKinds sortEdges(const RoutingGrid& grid, const std::vector<NodeBox>& boxes,
                    const std::vector<std::pair<uint32_t, uint32_t>>& edges, double longLength) {
  EdgeKinds kinds;
  auto hasPortal = [&](uint32_t n) { return grid.portalBegin(n) < grid.portalBegin(n + 1); };
  for (uint32_t e = 0; e < edges.size(); ++e) {
    const auto [s, t] = edges[e];
    if (s == t) {
      kinds.loops.push_back(e);
      continue;
    }
    const double length = distance(boxes[s].centre, boxes[t].centre);
    if (length == 0 || !hasPortal(s) || !hasPortal(t)) continue;
    (length >= longLength ? kinds.longEdges : kinds.shortEdges).push_back(e);
  }
  std::stable_sort(kinds.longEdges.begin(), kinds.longEdges.end(), [&](uint32_t a, uint32_t b) {
    return distance(boxes[edges[a].first].centre, boxes[edges[a].second].centre) >
           distance(boxes[edges[b].first].centre, boxes[edges[b].second].centre);
  });
  return kinds;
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
  const auto [longEdges, shortEdges, loops] =
      sortEdges(grid, boxes, edges, parameters.longEdgeThreshold * diagonal);
  const RegionGraph regions(grid, (grid.freeCount() + routingHubs - 1) / routingHubs);
  Router router(regions, grid, boxes);
  const unsigned threads = threadCount(parameters.maxThreads);
  // A search state per thread that takes part, made on its first search.
  PerThread<Scratch> scratch;
  std::vector<Route> paths(edges.size()), batchPaths;
  const unsigned rounds = longEdges.empty() ? 0 : std::max(1u, parameters.iterations);
  const size_t total = size_t(rounds) * longEdges.size() + shortEdges.size();
  const size_t batches = std::min<size_t>(batchesPerRound, longEdges.size());
  RoadBuilder roads(regions, router, parameters.edgeCostDecay);
  size_t done = 0;
  ProgressState state = KST_CONTINUE;
  std::vector<uint32_t> batch;
  for (unsigned r = 0; r < rounds && state == KST_CONTINUE; ++r)
    for (size_t b = 0; b < batches && state == KST_CONTINUE; ++b) {
      batch.assign(longEdges.begin() + batchStart(r, b, batches, longEdges.size()),
                   longEdges.begin() + batchStart(r, b + 1, batches, longEdges.size()));
      router.setHeuristicWeight(float(std::max(heuristicWeight, roads.cheapestFactor())));
      state = routeAll(regions, router, batch, edges, batchPaths, scratch, threads, progress, done,
                       total);
      done += batch.size();
      if (state == KST_CANCEL) break;
      for (size_t i = 0; i < batch.size(); ++i)
        if (!batchPaths[i].empty() || state == KST_CONTINUE)
          roads.replace(paths[batch[i]], std::move(batchPaths[i]));
    }
  if (state == KST_CONTINUE) {
    router.setHeuristicWeight(float(std::max(heuristicWeight, roads.cheapestFactor())));
    state = routeAll(regions, router, shortEdges, edges, batchPaths, scratch, threads, progress,
                     done, total);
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
        result.bends[e] = smoothRoute(grid, paths[e].cells, shortcutRoute(grid, paths[e].cells),
                                      boxes[edges[e].first].centre, boxes[edges[e].second].centre,
                                      parameters.smoothing);
  });
  for (uint32_t e : loops)
    result.bends[e] = loopBends(grid, boxes[edges[e].first], scale);
  return result;
}

} // namespace kst::bundling
