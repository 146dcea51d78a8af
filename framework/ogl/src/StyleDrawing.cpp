/*
 * Adapts a graph's layout and node sizes to the picture it will be drawn in, or derives a picture
 * size from them. The shape read from the recorded drawing attributes steers the rest: a depth
 * axis allows stretching, and nesting forbids resizing. Stretching moves the node centres from
 * which the framing zoom and the room around nodes are measured, so fitDepthAxis belongs before
 * sizeNodesFromRoom. Pixel limits are turned into scene units by dividing by that zoom.
 */
#include <kestrin/StyleDrawing.h>

#include <kestrin/Style.h>

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/TreeTest.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace kst::style {

namespace {

int pictureSide(double pixels) {
  return int(std::clamp(std::ceil(pixels), 64.0, 16384.0));
}

struct Box {
  double x0, y0, x1, y1;
};

// A missing layout puts the node at the origin and missing sizes make it a unit square; absolute
// values keep the box upright for negative sizes.
Box boxOf(const LayoutProperty* layout, const SizeProperty* sizes, node n) {
  const Coord c = layout ? layout->getNodeValue(n) : Coord();
  const Size s = sizes ? sizes->getNodeValue(n) : Size(1, 1, 1);
  return {c.x - std::abs(s.w) / 2.0, c.y - std::abs(s.h) / 2.0, c.x + std::abs(s.w) / 2.0,
          c.y + std::abs(s.h) / 2.0};
}

struct Extent {
  // Starts inside out, so the first point added sets all four sides. The initialisers read x0,
  // which must therefore stay declared first.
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

// Pixels per scene unit when the node centres are framed in the picture, as the scene frames
// a drawing.
double framingZoom(const Extent& e, QSize picture) {
  // Without any extent, as for one node or coinciding centres, there is nothing to fit, and scene
  // units count as pixels.
  if (!(e.width() > 0) && !(e.height() > 0)) return 1;
  return frame(Coord(float(e.x0), float(e.y0)), Coord(float(e.x1), float(e.y1)), picture.width(),
               picture.height())
      .zoom;
}

// Distance from each node's centre to the nearest other centre (by node id), found in a
// uniform grid of about one node per cell; nodes alone in their neighbourhood get the
// neighbourhood's size.
std::vector<double> roomAround(const Graph& graph, const LayoutProperty& layout) {
  const Extent e = centres(graph, layout);
  const size_t n = graph.numberOfNodes();
  // Indexed by node id, not by position in nodes(), hence the size; 0 means that no room was
  // measured.
  std::vector<double> room(nodeIdBound(graph), 0);
  const double span = std::max(e.width(), e.height());
  if (n < 2 || !(span > 0)) return room;
  // The lower bound serves drawings that are nearly a line: 100 nodes along 1000 units have no
  // area, but 1000 * 1000 / 100 = 10000 gives cells of side 10.
  const double area = std::max(e.width() * e.height(), span * span / double(n));
  // The floor keeps cell indices to about a million, so that each fits its 32-bit half of the key.
  const double cell = std::max(std::sqrt(area / double(n)), span * 1e-6);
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
    // Also the upper limit of the result: with cells of side 10, a node with no neighbour in the 5
    // by 5 block gets 30.
    double best = cell * (Rings + 1);
    for (int64_t y = cy - Rings; y <= cy + Rings; ++y)
      for (int64_t x = cx - Rings; x <= cx + Rings; ++x) {
        auto it = grid.find(key(x, y));
        if (it == grid.end()) continue;
        for (node u : it->second) {
          if (u == v) continue;
          const Coord d = layout.getNodeValue(u) - c;
          const double dist = std::hypot(double(d.x), double(d.y));
          // Centres on the very same point are passed over; they would leave the node no room at
          // all.
          if (dist > 0) best = std::min(best, dist);
        }
      }
    room[v.id] = best;
  }
  return room;
}

} // namespace

// The graph's own record wins over those of its direct subgraphs, of which the first with a kind
// is taken. Both strings are empty when false is returned, and the axis is empty when only a kind
// was recorded.
bool recordedDrawing(const Graph& graph, std::string& kind, std::string& depthAxis) {
  auto read = [&](const Graph& g) {
    if (!g.getAttribute(DrawingKindKey, kind)) return false;
    if (!g.getAttribute(DepthAxisKey, depthAxis)) depthAxis.clear();
    return true;
  };
  if (read(graph)) return true;
  for (const Graph* sub : graph.subGraphs())
    if (read(*sub)) return true;
  kind.clear(), depthAxis.clear();
  return false;
}

DrawingShape drawingShape(const Graph& graph) {
  DrawingShape shape;
  if (graph.numberOfNodes() == 0) return shape;
  std::string kind, axis;
  recordedDrawing(graph, kind, axis);
  shape.nested = kind == "nested" || kind == "rings";
  // A tree layout may have drawn a spanning tree of a graph with more edges.
  shape.tree = !kind.empty() || TreeTest::isTree(&graph);
  // Only layered drawings get an axis; for any other kind or axis name it stays as it was or
  // becomes 0, which fitDepthAxis takes as nothing to do.
  if (shape.tree && kind == "layered") shape.depthAxis = axis == "x" ? 'x' : axis == "y" ? 'y' : 0;
  return shape;
}

void fitDepthAxis(Graph& graph, const DrawingShape& shape, QSize picture) {
  if (!shape.depthAxis) return;
  LayoutProperty* layout = graph.getProperty(ViewLayout);
  const Extent e = centres(graph, *layout);
  const bool alongY = shape.depthAxis == 'y';
  const double breadth = alongY ? e.width() : e.height();
  const double depth = alongY ? e.height() : e.width();
  // A drawing flat in either direction has no proportion to correct, and a depth of 0 would divide
  // by zero below.
  if (!(breadth > 0 && depth > 0)) return;
  const double aspect = alongY ? double(picture.height()) / picture.width()
                               : double(picture.width()) / picture.height();
  // Gives the centres the picture's proportions by changing depth alone: breadth 200 and depth 50
  // along y in an 800 by 400 picture give 200 * 0.5 / 50 = 2, so depth becomes 100.
  const double factor = breadth * aspect / depth;
  const double middle = alongY ? (e.y0 + e.y1) / 2 : (e.x0 + e.x1) / 2;
  auto stretch = [&](Coord c) {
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
    // Bends go through the same mapping as the nodes, or edges would no longer meet the layers
    // they were routed between.
    CoordVector bends = layout->getEdgeValue(ed);
    if (bends.empty()) continue;
    for (Coord& c : bends)
      c = stretch(c);
    layout->setEdgeValue(ed, bends);
  }
}

// Nested drawings are left alone, because there the sizes are part of the layout. Otherwise
// untouched sizes are derived from the room around each node, while sizes that were set are only
// raised to the minimum. minPixels must not exceed maxPixels, as std::clamp requires.
void sizeNodesFromRoom(Graph& graph, const DrawingShape& shape, QSize picture, double minPixels,
                       double maxPixels) {
  if (shape.nested || graph.numberOfNodes() == 0) return;
  const LayoutProperty* layout = graph.getProperty(ViewLayout);
  const double zoom = framingZoom(centres(graph, *layout), picture);
  SizeProperty* sizes = graph.getProperty(ViewSize);
  // Sizes that no one set: the property's own default everywhere.
  bool uniform = sizes->getNodeDefaultValue() == Size(1, 1, 1);
  for (node n : graph.nodes())
    if (uniform && n.isValid() && sizes->hasNonDefaultNodeValue(n)) uniform = false;
  if (uniform) {
    const std::vector<double> room = roomAround(graph, *layout);
    const double fallback = std::min(picture.width(), picture.height()) / 8.0;
    for (node n : graph.nodes()) {
      if (!n.isValid()) continue;
      // A side of 0.7 times the distance leaves a gap between neighbours: room 10 at zoom 4 gives
      // 28 pixels, which, if within the limits, is 7 scene units. The minimum may still make
      // crowded nodes overlap.
      const double pixels = room[n.id] > 0 ? room[n.id] * zoom * 0.7 : fallback;
      const float side = float(std::clamp(pixels, minPixels, maxPixels) / zoom);
      sizes->setNodeValue(n, Size(side, side, 1));
    }
    return;
  }
  // With 3 pixels at zoom 0.5 this is 6 scene units. Each side is raised separately, so a thin
  // node keeps its longer side; maxPixels plays no part here.
  const float least = float(minPixels / zoom);
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const Size s = sizes->getNodeValue(n);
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
    e.add(Coord(float(b.x0), float(b.y0)));
    e.add(Coord(float(b.x1), float(b.y1)));
    sides.push_back(std::min(b.x1 - b.x0, b.y1 - b.y0));
  }
  if (sides.empty()) return QSize(640, 480);
  // Partial sorting is enough for the median, the upper one for an even count; a few huge or tiny
  // nodes hardly sway the scale.
  std::nth_element(sides.begin(), sides.begin() + sides.size() / 2, sides.end());
  const double median = sides[sides.size() / 2];
  // The scale only enlarges: a median side of 2 with nodePixels 10 gives 5, so an extent of 100
  // becomes about 100 * 5 * 1.08 = 540 pixels. A median of 0 leaves it at 1.
  const double scale = std::max(1.0, median > 0 ? nodePixels / median : 1.0);
  auto side = [&](double extent) { return pictureSide(extent * scale * 1.08); };
  return QSize(side(e.width()), side(e.height()));
}

} // namespace kst::style
