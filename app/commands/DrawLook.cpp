/*
 * Recognizes the shape of a laid-out graph (nested boxes, a tree, layers by depth) and fits
 * spacing, node sizes and picture size to it. drawingShape finds each node's parent, walks down
 * from the roots and tests both axes. fitDepthAxis and sizeNodesFromRoom take that shape and
 * change the graph in place, while naturalPictureSize only reads. Stretching belongs before
 * sizing, since sizes are measured from the distances in the layout. Tables per node are indexed
 * by id and sized with nodeIdBound, not with the node count.
 */
#include "DrawLook.h"

#include "../ImageSize.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <unordered_map>
#include <vector>

namespace kst::app {

namespace {

// Depth from the roots (nodes without a parent), breadth first, and the node below a root
// that each node descends from (the root itself for a root).
struct TreeWalk {
  std::vector<int> depth; // by node id; -1 when not reached
  std::vector<node> group;
  bool tree = false; // every node reached
};

TreeWalk walk(const Graph& graph, const std::vector<node>& parent) {
  TreeWalk w;
  const uint32_t bound = nodeIdBound(graph);
  w.depth.assign(bound, -1);
  w.group.assign(bound, node());
  // All children lie in one flat array, and those of node n fill the range from childBegin[n] up
  // to childBegin[n + 1]. Counts are stored one place further on, so the running sum turns them
  // into starts: child counts 2, 0, 1 give 0, 2, 2, 3.
  std::vector<uint32_t> childBegin(bound + 1, 0), children;
  for (node n : graph.nodes())
    if (n.isValid() && parent[n.id].isValid()) ++childBegin[parent[n.id].id + 1];
  for (uint32_t i = 0; i < bound; ++i)
    childBegin[i + 1] += childBegin[i];
  children.resize(childBegin[bound]);
  // A moving write position for each parent, copied so that childBegin keeps the starts.
  std::vector<uint32_t> fill(childBegin.begin(), childBegin.end() - 1);
  std::deque<node> queue;
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    if (parent[n.id].isValid()) {
      children[fill[parent[n.id].id]++] = n.id;
    } else {
      w.depth[n.id] = 0;
      w.group[n.id] = n;
      queue.push_back(n);
    }
  }
  size_t reached = queue.size();
  while (!queue.empty()) {
    const node n = queue.front();
    queue.pop_front();
    for (uint32_t k = childBegin[n.id]; k < childBegin[n.id + 1]; ++k) {
      const node m(children[k]);
      if (w.depth[m.id] >= 0) continue;
      w.depth[m.id] = w.depth[n.id] + 1;
      w.group[m.id] = w.depth[n.id] == 0 ? m : w.group[n.id];
      queue.push_back(m);
      ++reached;
    }
  }
  // Nodes on a cycle of parents have no root above them and are never queued, so the count falls
  // short. Several roots are allowed: a forest passes as a tree.
  w.tree = reached == graph.numberOfNodes();
  return w;
}

struct Box {
  double x0, y0, x1, y1;
};

// Absolute values keep x0 <= x1 and y0 <= y1 for negative sizes, which holds() and the area
// computations rely on. Without a size property each node counts as a unit square.
Box boxOf(const LayoutProperty* layout, const SizeProperty* sizes, node n) {
  const Coord c = layout ? layout->getNodeValue(n) : Coord();
  const Size s = sizes ? sizes->getNodeValue(n) : Size(1, 1, 1);
  return {c.x - std::abs(s.w) / 2.0, c.y - std::abs(s.h) / 2.0, c.x + std::abs(s.w) / 2.0,
          c.y + std::abs(s.h) / 2.0};
}

// Shared borders are allowed, but the inner area must be strictly smaller. Two equal boxes
// therefore do not hold each other, and parents chosen this way cannot form a cycle.
bool holds(const Box& outer, const Box& inner) {
  return inner.x0 >= outer.x0 && inner.x1 <= outer.x1 && inner.y0 >= outer.y0 &&
         inner.y1 <= outer.y1 &&
         (inner.x1 - inner.x0) * (inner.y1 - inner.y0) <
             (outer.x1 - outer.x0) * (outer.y1 - outer.y0);
}

// Each node's parent (by node id): in a nested drawing the smallest node joined to it by an
// edge, either way, whose box holds its box; otherwise the source of its one in-edge. False
// when a node of a drawing that is not nested has several in-edges.
bool parentsOf(const Graph& graph, bool nested, std::vector<node>& parent) {
  parent.assign(nodeIdBound(graph), node());
  if (!nested) {
    for (edge e : graph.edges()) {
      if (!e.isValid()) continue;
      node& p = parent[graph.target(e).id];
      // A second in-edge makes the parent ambiguous, so the search stops and drawingShape skips
      // the tree tests.
      if (p.isValid()) return false;
      p = graph.source(e);
    }
    return true;
  }
  const auto* layout = graph.findProperty(ViewLayout);
  const auto* sizes = graph.findProperty(ViewSize);
  std::vector<double> area(parent.size(), std::numeric_limits<double>::infinity());
  auto offer = [&](node container, node child) {
    const Box b = boxOf(layout, sizes, container);
    const double a = (b.x1 - b.x0) * (b.y1 - b.y0);
    // The smallest container wins whatever the order of the edges: with areas 100 and 25 around a
    // child, the one of 25 becomes its parent. On equal areas the first one offered stays.
    if (a < area[child.id]) area[child.id] = a, parent[child.id] = container;
  };
  for (edge e : graph.edges()) {
    if (!e.isValid()) continue;
    const node s = graph.source(e), t = graph.target(e);
    const Box bs = boxOf(layout, sizes, s), bt = boxOf(layout, sizes, t);
    if (holds(bs, bt))
      offer(s, t);
    else if (holds(bt, bs))
      offer(t, s);
  }
  return true;
}

// True when the nodes of each depth share one coordinate on the axis (`x` false: y) and
// the levels lie in increasing or decreasing order of depth.
bool layered(const Graph& graph, const TreeWalk& w, const LayoutProperty& layout, bool x) {
  std::vector<double> level;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const Coord c = layout.getNodeValue(n);
    const double v = x ? c.x : c.y;
    lo = std::min(lo, v), hi = std::max(hi, v);
    // Needs every node to have a depth of 0 or more, as -1 would become a huge index; drawingShape
    // calls this only when the walk reached all nodes.
    const size_t d = size_t(w.depth[n.id]);
    if (level.size() <= d) level.resize(d + 1, std::numeric_limits<double>::quiet_NaN());
    // NaN marks a depth not met yet. The first node found there sets the coordinate that the
    // others are compared with.
    if (std::isnan(level[d])) level[d] = v;
  }
  if (level.size() < 2 || !(hi > lo)) return false;
  // The tolerance follows the drawing's extent, so rounding in the coordinates does not matter: a
  // span of 1000 allows 0.1.
  const double tol = 1e-4 * (hi - lo);
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const Coord c = layout.getNodeValue(n);
    if (std::abs((x ? c.x : c.y) - level[size_t(w.depth[n.id])]) > tol) return false;
  }
  // The first step fixes the direction, and each later one must have the same sign. Levels 0, 10,
  // 25 pass despite uneven gaps; 0, 10, 5 fail, as do two equal levels.
  const double step = level[1] - level[0];
  for (size_t d = 1; d < level.size(); ++d)
    if ((level[d] - level[d - 1]) * step <= 0) return false;
  return true;
}

struct Extent {
  // Starts inside out, so the first point sets all four bounds. width() and height() turn the
  // empty case into 0 instead of a negative infinity.
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  void add(const Coord& c) {
    x0 = std::min(x0, double(c.x)), x1 = std::max(x1, double(c.x));
    y0 = std::min(y0, double(c.y)), y1 = std::max(y1, double(c.y));
  }
  double width() const { return x1 > x0 ? x1 - x0 : 0; }
  double height() const { return y1 > y0 ? y1 - y0 : 0; }
};

Extent centres(const Graph& graph, const LayoutProperty& layout) {
  Extent e;
  for (node n : graph.nodes())
    if (n.isValid()) e.add(layout.getNodeValue(n));
  return e;
}

// Pixels per scene unit when the node centres are framed in the picture.
double framingZoom(const Extent& e, QSize picture) {
  // The factor 0.9 leaves a margin: 800 pixels over a width of 400 units give 1.8. An axis without
  // extent sets no limit, and if neither has one the zoom is 1, so callers can divide by it.
  const double zx = e.width() > 0 ? picture.width() * 0.9 / e.width() : 1e300;
  const double zy = e.height() > 0 ? picture.height() * 0.9 / e.height() : 1e300;
  const double z = std::min(zx, zy);
  return z < 1e300 ? z : 1;
}

// Distance from each node's centre to the nearest other centre (by node id), found in a
// uniform grid of about one node per cell; nodes alone in their neighbourhood get the
// neighbourhood's size.
std::vector<double> roomAround(const Graph& graph, const LayoutProperty& layout) {
  const Extent e = centres(graph, layout);
  const size_t n = graph.numberOfNodes();
  std::vector<double> room(nodeIdBound(graph), 0);
  const double span = std::max(e.width(), e.height());
  // With fewer than two nodes, or all in one spot, the room stays 0, which sizeNodesFromRoom reads
  // as unknown.
  if (n < 2 || !(span > 0)) return room;
  const double area = std::max(e.width() * e.height(), span * span / double(n));
  // The lower bound limits cell numbers to about a million along an axis, which fits the 32 bits
  // that key() gives each.
  const double cell = std::max(std::sqrt(area / double(n)), span * 1e-6);
  // The mask matters for negative cy, which occurs when searching around the border: without it
  // the sign bits would spill into the half that holds cx.
  auto key = [&](int64_t cx, int64_t cy) { return (cx << 32) ^ (cy & 0xffffffff); };
  std::unordered_map<int64_t, std::vector<node>> grid;
  for (node v : graph.nodes()) {
    if (!v.isValid()) continue;
    const Coord c = layout.getNodeValue(v);
    grid[key(int64_t((c.x - e.x0) / cell), int64_t((c.y - e.y0) / cell))].push_back(v);
  }
  constexpr int Rings = 2;
  for (node v : graph.nodes()) {
    if (!v.isValid()) continue;
    const Coord c = layout.getNodeValue(v);
    const int64_t cx = int64_t((c.x - e.x0) / cell), cy = int64_t((c.y - e.y0) / cell);
    // Two rings make a block of 5 by 5 cells. Three cell widths is the starting value and so the
    // most room a node can get.
    double best = cell * (Rings + 1);
    for (int64_t y = cy - Rings; y <= cy + Rings; ++y)
      for (int64_t x = cx - Rings; x <= cx + Rings; ++x) {
        auto it = grid.find(key(x, y));
        if (it == grid.end()) continue;
        for (node u : it->second) {
          if (u == v) continue;
          const Coord d = layout.getNodeValue(u) - c;
          const double dist = std::hypot(double(d.x), double(d.y));
          // Nodes at the same spot are passed over, as a distance of 0 would look like unknown
          // room to the caller.
          if (dist > 0) best = std::min(best, dist);
        }
      }
    room[v.id] = best;
  }
  return room;
}

} // namespace

DrawingShape drawingShape(const Graph& graph) {
  DrawingShape shape;
  if (graph.numberOfNodes() == 0) return shape;
  const auto* layout = graph.findProperty(ViewLayout);
  const auto* sizes = graph.findProperty(ViewSize);
  size_t holding = 0, edges = 0;
  for (edge e : graph.edges()) {
    if (!e.isValid()) continue;
    ++edges;
    const Box s = boxOf(layout, sizes, graph.source(e)), t = boxOf(layout, sizes, graph.target(e));
    if (holds(s, t) || holds(t, s)) ++holding;
  }
  // Most edges join a cell to one inside it; a spanning tree's layout leaves the others.
  shape.nested = edges > 0 && holding * 2 >= edges;
  std::vector<node> parent;
  if (!parentsOf(graph, shape.nested, parent)) return shape;
  const TreeWalk w = walk(graph, parent);
  shape.tree = w.tree;
  // y is tried first, so a drawing layered along both axes, such as a diagonal chain, gets 'y'. A
  // nested drawing shows depth by containment and gets no axis.
  if (shape.tree && !shape.nested && layout)
    shape.depthAxis = layered(graph, w, *layout, false)  ? 'y'
                      : layered(graph, w, *layout, true) ? 'x'
                                                         : 0;
  return shape;
}

void fitDepthAxis(Graph& graph, const DrawingShape& shape, QSize picture) {
  if (!shape.depthAxis) return;
  LayoutProperty* layout = graph.getProperty(ViewLayout);
  const Extent e = centres(graph, *layout);
  const bool alongY = shape.depthAxis == 'y';
  const double breadth = alongY ? e.width() : e.height();
  const double depth = alongY ? e.height() : e.width();
  // A drawing without extent on either axis has no proportion to fit, and a depth of 0 would be a
  // division by zero.
  if (!(breadth > 0 && depth > 0)) return;
  const double aspect = alongY ? double(picture.height()) / picture.width()
                               : double(picture.width()) / picture.height();
  // Gives the centres the picture's proportions: breadth 200 and depth 50 along y in an 800 by 400
  // picture give 200 * 0.5 / 50 = 2, so the depth becomes 100.
  const double factor = breadth * aspect / depth;
  const double middle = alongY ? (e.y0 + e.y1) / 2 : (e.x0 + e.x1) / 2;
  auto stretch = [&](Coord c) {
    // Refers to the by-value parameter, so only the copy changes until it is stored back.
    float& v = alongY ? c.y : c.x;
    v = float(middle + (v - middle) * factor);
    return c;
  };
  std::vector<std::pair<node, Coord>> moved;
  for (node n : graph.nodes())
    if (n.isValid()) moved.emplace_back(n, stretch(layout->getNodeValue(n)));
  for (const auto& [n, c] : moved)
    layout->setNodeValue(n, c);
  for (edge ed : graph.edges()) {
    if (!ed.isValid()) continue;
    // Bends get the same stretch about the same middle, or the edges would no longer follow their
    // moved nodes.
    CoordVector bends = layout->getEdgeValue(ed);
    if (bends.empty()) continue;
    for (Coord& c : bends)
      c = stretch(c);
    layout->setEdgeValue(ed, bends);
  }
}

void sizeNodesFromRoom(Graph& graph, const DrawingShape& shape, QSize picture, double minPixels,
                       double maxPixels) {
  // In a nested drawing the sizes are what shows containment, so they are left alone.
  if (shape.nested || graph.numberOfNodes() == 0) return;
  const LayoutProperty* layout = graph.getProperty(ViewLayout);
  const double zoom = framingZoom(centres(graph, *layout), picture);
  SizeProperty* sizes = graph.getProperty(ViewSize);
  // Sizes that no one set: the property's own default everywhere.
  bool uniform = sizes->getNodeDefaultValue() == Size(1, 1, 1);
  // One node with a size of its own is enough to keep all existing sizes, which are then only
  // raised to the minimum below.
  for (node n : graph.nodes())
    if (uniform && n.isValid() && sizes->hasNonDefaultNodeValue(n)) uniform = false;
  if (uniform) {
    const std::vector<double> room = roomAround(graph, *layout);
    // Used where no distance is known, as for a single node: an eighth of the shorter side, so 60
    // pixels in an 800 by 480 picture.
    const double fallback = std::min(picture.width(), picture.height()) / 8.0;
    for (node n : graph.nodes()) {
      if (!n.isValid()) continue;
      // Taking 0.7 of the distance leaves a gap between neighbours. Limits apply in pixels, then
      // the zoom converts back: room 10 at zoom 2 is 14 pixels, and with a maximum of 12 the side
      // becomes 6 units.
      const double pixels = room[n.id] > 0 ? room[n.id] * zoom * 0.7 : fallback;
      const float side = float(std::clamp(pixels, minPixels, maxPixels) / zoom);
      sizes->setNodeValue(n, Size(side, side, 1));
    }
    return;
  }
  const float least = float(minPixels / zoom);
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const Size s = sizes->getNodeValue(n);
    // Each side is raised separately, so a long thin node keeps its length and only its thin side
    // grows.
    if (std::abs(s.w) < least || std::abs(s.h) < least)
      sizes->setNodeValue(
          n, Size(std::max(std::abs(s.w), least), std::max(std::abs(s.h), least), s.d));
  }
}

QSize naturalPictureSize(const Graph& graph, double nodePixels) {
  const auto* layout = graph.findProperty(ViewLayout);
  const auto* sizes = graph.findProperty(ViewSize);
  Extent e;
  std::vector<double> sides;
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const Box b = boxOf(layout, sizes, n);
    // Both corners of the box are added, so the extent covers whole nodes and not just their
    // centres.
    e.add(Coord(float(b.x0), float(b.y0)));
    e.add(Coord(float(b.x1), float(b.y1)));
    sides.push_back(std::min(b.x1 - b.x0, b.y1 - b.y0));
  }
  if (sides.empty()) return QSize(640, 480);
  // Only the middle element has to be in place, so a full sort is not needed. For an even count
  // this is the upper of the two middle values.
  std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
  const double median = sides[sides.size() / 2];
  // Scales so that the median node's shorter side gets nodePixels, but never below one pixel per
  // unit. Median 2 and nodePixels 10 give 5, so an extent of 100 needs about 540 pixels with the 8
  // percent margin.
  const double scale = std::max(1.0, median > 0 ? nodePixels / median : 1.0);
  auto side = [&](double extent) { return automaticPictureSide(extent * scale * 1.08); };
  return QSize(side(e.width()), side(e.height()));
}

} // namespace kst::app
