#include "StyleOutlines.h"

#include "LabelPainter.h"
#include "SceneData.h"
#include "ViewTransform.h"

#include <kestrin/DrawnTree.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/Graph.h>
#include <kestrin/Style.h>
#include <kestrin/StyleDrawing.h>

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

namespace kst {

namespace {

// Outlines below this many pixels across on screen would only darken the drawing.
constexpr double LeastOutlinePixels = 6;
// At most this many group circles in one picture, the highest groups first: a million-node
// drawing keeps its picture (and its SVG) bounded.
constexpr int MaxGroupCircles = 20000;

QColor qcolor(const Color& c) {
  return QColor(c.r, c.g, c.b, c.a);
}

// The tree's entries in breadth-first order from its top nodes, with each entry's depth
// (0 at the top) and its parent's entry (-1 at the top). Entries whose node is not drawn
// are left out, and so are their subtrees.
struct TreeOrder {
  std::vector<uint32_t> order;
  std::vector<int> depth, parent;
};

TreeOrder treeOrder(const SceneData& data, const DrawnTree& tree) {
  const size_t n = tree.nodes.size();
  TreeOrder t;
  t.depth.assign(n, -1);
  t.parent.assign(n, -1);
  auto drawn = [&](node v) {
    return v.isValid() && v.id < data.nodeIndexById.size() &&
           data.nodeIndexById[v.id] != INVALID_ID;
  };
  std::vector<int32_t> entryById;
  for (size_t i = 0; i < n; ++i)
    if (drawn(tree.nodes[i])) {
      if (entryById.size() <= tree.nodes[i].id) entryById.resize(tree.nodes[i].id + 1, -1);
      entryById[tree.nodes[i].id] = int32_t(i);
    }
  auto entryOf = [&](node v) {
    return v.isValid() && v.id < entryById.size() ? entryById[v.id] : -1;
  };
  // Children lists in one array, by parent entry.
  std::vector<uint32_t> begin(n + 1, 0), children;
  for (size_t i = 0; i < n; ++i)
    if (drawn(tree.nodes[i])) t.parent[i] = entryOf(tree.parents[i]);
  for (size_t i = 0; i < n; ++i)
    if (t.parent[i] >= 0) ++begin[size_t(t.parent[i]) + 1];
  for (size_t i = 0; i < n; ++i)
    begin[i + 1] += begin[i];
  children.resize(begin[n]);
  std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
  for (size_t i = 0; i < n; ++i)
    if (t.parent[i] >= 0) children[fill[size_t(t.parent[i])]++] = uint32_t(i);
  for (size_t i = 0; i < n; ++i)
    if (drawn(tree.nodes[i]) && t.parent[i] < 0) {
      t.depth[i] = 0;
      t.order.push_back(uint32_t(i));
    }
  for (size_t k = 0; k < t.order.size(); ++k) {
    const uint32_t v = t.order[k];
    for (uint32_t c = begin[v]; c < begin[v + 1]; ++c)
      if (t.depth[children[c]] < 0) {
        t.depth[children[c]] = t.depth[v] + 1;
        t.order.push_back(children[c]);
      }
  }
  return t;
}

struct Circle {
  double x = 0, y = 0, r = -1; // r < 0: none yet
};

// The smallest circle holding both circles.
Circle enclose(const Circle& a, const Circle& b) {
  if (a.r < 0) return b;
  if (b.r < 0) return a;
  const double d = std::hypot(b.x - a.x, b.y - a.y);
  if (d + b.r <= a.r) return a;
  if (d + a.r <= b.r) return b;
  const double r = (d + a.r + b.r) / 2, t = (r - a.r) / d;
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, r};
}

// The outlines' geometry of the last drawing seen: a frame that pans or zooms needs the same
// again. Group circles, or the container polygons (by node index) with their depths.
struct OutlineCache {
  const SceneData* data = nullptr;
  const DrawnTree* tree = nullptr;
  unsigned long long version = 0;
  size_t nodes = 0;
  bool circlesMade = false, containersMade = false;
  std::vector<GroupCircle> circles;
  std::vector<std::pair<uint32_t, int>> containers;

  bool holds(const GlGraphComposite& composite) const {
    const SceneData& data = sceneDataOf(composite);
    return this->data == &data && tree == composite.drawnTree() && version == data.nodesVersion &&
           nodes == data.nodes.size();
  }
};

OutlineCache& cacheFor(const GlGraphComposite& composite) {
  static thread_local OutlineCache cache;
  if (!cache.holds(composite)) {
    cache = OutlineCache();
    const SceneData& data = sceneDataOf(composite);
    cache.data = &data, cache.tree = composite.drawnTree(), cache.version = data.nodesVersion;
    cache.nodes = data.nodes.size();
  }
  return cache;
}

const std::vector<GroupCircle>& cachedCircles(const GlGraphComposite& composite) {
  OutlineCache& cache = cacheFor(composite);
  if (!cache.circlesMade && cache.tree)
    cache.circles = groupCircles(sceneDataOf(composite), *cache.tree);
  cache.circlesMade = true;
  return cache.circles;
}

// The container polygons, in drawing order, each with its depth (1 when the tree is not
// known).
const std::vector<std::pair<uint32_t, int>>& cachedContainers(const GlGraphComposite& composite) {
  OutlineCache& cache = cacheFor(composite);
  if (cache.containersMade) return cache.containers;
  cache.containersMade = true;
  const SceneData& data = sceneDataOf(composite);
  std::vector<int> depthByIndex;
  for (uint32_t i = 0; i < data.nodes.size(); ++i) {
    const NodeItem& item = data.nodes[i];
    if (!item.container || item.polygon < 0) continue;
    if (depthByIndex.empty()) {
      depthByIndex.assign(data.nodes.size(), 1);
      if (cache.tree) {
        const TreeOrder t = treeOrder(data, *cache.tree);
        for (uint32_t k : t.order)
          depthByIndex[data.nodeIndexById[cache.tree->nodes[k].id]] = std::max(1, t.depth[k]);
      }
    }
    cache.containers.emplace_back(i, depthByIndex[i]);
  }
  return cache.containers;
}

bool onScreen(double x0, double y0, double x1, double y1, const ViewTransform& v) {
  return x1 >= v.left() && x0 <= v.right() && y1 >= v.bottom() && y0 <= v.top();
}

int paintGroupCircles(const GlGraphComposite& composite, const ViewTransform& v,
                      QPainter& painter) {
  int drawn = 0;
  painter.setBrush(Qt::NoBrush);
  for (const GroupCircle& c : cachedCircles(composite)) {
    if (drawn == MaxGroupCircles) break;
    const double pixels = 2 * c.radius * v.zoom;
    if (pixels < LeastOutlinePixels || !onScreen(c.center.x - c.radius, c.center.y - c.radius,
                                                 c.center.x + c.radius, c.center.y + c.radius, v))
      continue;
    // The group's own hue, darker, faint: nested groups add up without hiding their nodes.
    Color line = style::mix(style::over(c.color, style::White), style::Ink, 0.35);
    line.a = uint8_t(c.depth <= 1 ? 150 : 110);
    QPen pen(qcolor(line), c.depth <= 1 ? 1.5 : 1.0);
    painter.setPen(pen);
    const QPointF centre = v.map(c.center);
    painter.drawEllipse(centre, c.radius * v.zoom, c.radius * v.zoom);
    ++drawn;
  }
  return drawn;
}

// Container polygons' outlines over their cells: 3 pixels at the top level, thinner below.
int paintContainerOutlines(const GlGraphComposite& composite, const ViewTransform& v,
                           QPainter& painter) {
  const SceneData& data = sceneDataOf(composite);
  int drawn = 0;
  painter.setBrush(Qt::NoBrush);
  for (const auto& [index, depth] : cachedContainers(composite)) {
    const NodeItem& item = data.nodes[index];
    if (!item.container || item.polygon < 0) continue; // a cache of a drawing gone
    const PolygonItem& poly = data.polygons[size_t(item.polygon)];
    const double pixels = std::min(poly.maxX - poly.minX, poly.maxY - poly.minY) * v.zoom;
    if (pixels < 2 * LeastOutlinePixels || poly.outline.size() < 3 ||
        !onScreen(poly.minX, poly.minY, poly.maxX, poly.maxY, v))
      continue;
    float width = 0;
    Color color;
    nodeBorder(item, data, v.zoom, width, color);
    if (!item.ownBorderColor) color = style::White;
    const double pen = std::max(1.0, 3.0 - 0.75 * (depth - 1));
    QPen outline(qcolor(style::over(color, style::White)), pen);
    outline.setJoinStyle(Qt::RoundJoin);
    painter.setPen(outline);
    QPolygonF q;
    for (const Coord& p : poly.outline)
      q << v.map(p);
    painter.drawPolygon(q);
    ++drawn;
  }
  return drawn;
}

} // namespace

std::vector<GroupCircle> groupCircles(const SceneData& data, const DrawnTree& tree) {
  const TreeOrder t = treeOrder(data, tree);
  std::vector<Circle> circle(tree.nodes.size());
  std::vector<bool> inner(tree.nodes.size(), false);
  for (uint32_t i : t.order) {
    const NodeItem& item = data.nodes[data.nodeIndexById[tree.nodes[i].id]];
    circle[i] = {item.center.x, item.center.y, std::max(item.w, item.h) / 2.0};
  }
  // Deepest first: every child's circle is complete before its parent takes it in.
  for (size_t k = t.order.size(); k-- > 0;) {
    const uint32_t v = t.order[k];
    if (t.parent[v] < 0) continue;
    const size_t p = size_t(t.parent[v]);
    circle[p] = enclose(circle[p], circle[v]);
    inner[p] = true;
  }
  std::vector<GroupCircle> out;
  for (uint32_t i : t.order) {
    if (!inner[i] || t.depth[i] < 1) continue;
    const NodeItem& item = data.nodes[data.nodeIndexById[tree.nodes[i].id]];
    out.push_back(
        {Coord(float(circle[i].x), float(circle[i].y)), circle[i].r, t.depth[i], item.fill});
  }
  return out;
}

int paintOutlines(const GlGraphComposite& composite, const ViewTransform& view, QPainter& painter) {
  const Graph* graph = composite.getGraph();
  if (!graph || !composite.getRenderingParametersPointer()->isDisplayNodes()) return 0;
  std::string kind, axis;
  style::recordedDrawing(*graph, kind, axis);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  const int drawn = kind == "free"     ? paintGroupCircles(composite, view, painter)
                    : kind == "nested" ? paintContainerOutlines(composite, view, painter)
                                       : 0;
  painter.restore();
  return drawn;
}

int paintStyleLayer(const GlGraphComposite& composite, const ViewTransform& view,
                    const Color& background, QPainter& painter) {
  paintOutlines(composite, view, painter);
  const SceneData& data = sceneDataOf(composite);
  return paintLabels(data, data.labelWidths, *composite.getRenderingParametersPointer(), view,
                     background, painter);
}

} // namespace kst
