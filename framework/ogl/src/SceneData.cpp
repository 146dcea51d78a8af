#include "SceneData.h"

#include "LayoutBounds.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/Style.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace kst {

namespace {

// A graph may lack any of the properties, in which case the pointer is null and the fallback
// stands in for every node. The result has the fallback's type and is returned by value.
template <typename T, typename V> V nodeValue(const T* p, node n, const V& fallback) {
  return p ? p->getNodeValue(n) : fallback;
}
template <typename T, typename V> V edgeValue(const T* p, edge e, const V& fallback) {
  return p ? p->getEdgeValue(e) : fallback;
}

// The glyph drawn for a "viewShape" value: unknown ids draw a square.
GlyphId shapeOf(int id) {
  switch (id) {
  case CircleGlyphId:
  case WindowGlyphId:
  case PolygonGlyphId:
    return GlyphId(id);
  default:
    return SquareGlyphId;
  }
}

// Higher z above; at equal z, larger boxes below smaller ones so that a nested child is
// never hidden by its container; then graph order. Sorted as small keys whose index breaks
// ties (so an unstable sort gives the stable order), then moved once.
void sortForDrawing(std::vector<NodeItem>& nodes) {
  struct Key {
    float z;
    double area;
    uint32_t index;
  };
  std::vector<Key> keys(nodes.size());
  for (uint32_t i = 0; i < nodes.size(); ++i)
    keys[i] = {nodes[i].center.z, double(nodes[i].w) * nodes[i].h, i};
  const auto before = [](const Key& a, const Key& b) {
    if (a.z != b.z) return a.z < b.z;
    if (a.area != b.area) return a.area > b.area;
    return a.index < b.index;
  };
  // A NaN z or area makes the order no strict weak one: such scenes keep the stable sort.
  const auto unordered = [](const Key& k) { return std::isnan(k.z) || std::isnan(k.area); };
  if (std::none_of(keys.begin(), keys.end(), unordered)) {
    if (!std::is_sorted(keys.begin(), keys.end(), before))
      std::sort(keys.begin(), keys.end(), before);
  } else {
    std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
      if (a.z != b.z) return a.z < b.z;
      return a.area > b.area;
    });
  }
  // In place, cycle by cycle: position i takes the item from keys[i].index.
  for (uint32_t i = 0; i < keys.size(); ++i) {
    if (keys[i].index == i || keys[i].index == UINT32_MAX) continue;
    NodeItem held = std::move(nodes[i]);
    uint32_t at = i;
    while (keys[at].index != i) {
      const uint32_t from = keys[at].index;
      nodes[at] = std::move(nodes[from]);
      keys[at].index = UINT32_MAX;
      at = from;
    }
    nodes[at] = std::move(held);
    keys[at].index = UINT32_MAX;
  }
}

void buildNodes(SceneData& d, const Graph* g, bool zOrdered) {
  d.nodes.clear();
  d.polygons.clear();
  d.texturePaths.clear();
  const auto* layout = g->findProperty(ViewLayout);
  const auto* size = g->findProperty(ViewSize);
  const auto* shape = g->findProperty(ViewShape);
  const auto* color = g->findProperty(ViewColor);
  const auto* border = g->findProperty(ViewBorderColor);
  const auto* borderWidth = g->findProperty(ViewBorderWidth);
  const auto* texture = g->findProperty(ViewTexture);
  const auto* polygons = g->findProperty(ViewPolygonCoords);
  std::unordered_map<std::string, int> textureIndex;
  const std::string* lastTexture = nullptr;
  int lastTextureIndex = -1;

  const std::vector<node>& nodes = g->nodes();
  d.nodes.reserve(g->numberOfNodes());
  for (node n : nodes) {
    if (!n.isValid()) continue;
    NodeItem item;
    item.n = n;
    item.center = nodeValue(layout, n, Coord());
    Size s = nodeValue(size, n, Size(1, 1, 1));
    item.w = std::abs(s.w);
    item.h = std::abs(s.h);
    item.fill = nodeValue(color, n, NoColor);
    if (item.fill == NoColor) item.fill = style::NodeFill;
    item.border = nodeValue(border, n, NoColor);
    item.ownBorderColor = !(item.border == NoColor);
    const double width = nodeValue(borderWidth, n, NoBorderWidth);
    item.borderWidth = width == NoBorderWidth ? float(NoBorderWidth) : float(std::max(0.0, width));
    item.shape = shapeOf(nodeValue(shape, n, 0));
    if (texture) {
      const std::string& path = texture->getNodeValue(n);
      // Most textured nodes share one texture: the last path saves hashing it again.
      if (!path.empty() && lastTexture && *lastTexture == path) {
        item.texture = lastTextureIndex;
      } else if (!path.empty()) {
        auto [it, inserted] = textureIndex.try_emplace(path, int(d.texturePaths.size()));
        if (inserted) d.texturePaths.push_back(path);
        item.texture = it->second;
        lastTexture = &it->first, lastTextureIndex = it->second;
      }
    }
    if (item.shape == PolygonGlyphId) {
      const CoordVector& outline = nodeValue(polygons, n, CoordVector());
      if (outline.size() >= 3) {
        PolygonItem poly;
        poly.outline = outline;
        poly.minX = poly.maxX = outline[0].x;
        poly.minY = poly.maxY = outline[0].y;
        for (const Coord& c : outline) {
          poly.minX = std::min(poly.minX, c.x), poly.maxX = std::max(poly.maxX, c.x);
          poly.minY = std::min(poly.minY, c.y), poly.maxY = std::max(poly.maxY, c.y);
        }
        item.polygon = int(d.polygons.size());
        d.polygons.push_back(std::move(poly));
      } else {
        item.shape = SquareGlyphId;
      }
    }
    d.nodes.push_back(std::move(item));
  }

  if (zOrdered) sortForDrawing(d.nodes);

  d.nodeIndexById.clear();
  uint32_t maxId = 0;
  for (const NodeItem& item : d.nodes)
    maxId = std::max(maxId, item.n.id);
  if (!d.nodes.empty()) d.nodeIndexById.assign(size_t(maxId) + 1, INVALID_ID);
  for (uint32_t i = 0; i < d.nodes.size(); ++i)
    d.nodeIndexById[d.nodes[i].n.id] = i;
}

// Gives null for a node that has no drawn item. The pointer refers into d.nodes and is good until
// that vector changes.
const NodeItem* itemOf(const SceneData& d, node n) {
  if (n.id >= d.nodeIndexById.size() || d.nodeIndexById[n.id] == INVALID_ID) return nullptr;
  return &d.nodes[d.nodeIndexById[n.id]];
}

void buildEdges(SceneData& d, const Graph* g) {
  d.edges.clear();
  d.edgePoints.clear();
  const auto* layout = g->findProperty(ViewLayout);
  const auto* size = g->findProperty(ViewSize);
  const auto* shape = g->findProperty(ViewShape);
  const auto* color = g->findProperty(ViewColor);
  std::vector<Coord> controls;
  d.edges.reserve(g->numberOfEdges());
  const size_t edgeCount = g->numberOfEdges();
  for (edge e : g->edges()) {
    if (!e.isValid()) continue;
    controls.clear();
    controls.push_back(nodeValue(layout, g->source(e), Coord()));
    if (layout) {
      const CoordVector& bends = layout->getEdgeValue(e);
      controls.insert(controls.end(), bends.begin(), bends.end());
    }
    controls.push_back(nodeValue(layout, g->target(e), Coord()));
    EdgeItem item;
    item.e = e;
    item.color = edgeValue(color, e, NoColor);
    if (item.color == NoColor) {
      const NodeItem *from = itemOf(d, g->source(e)), *to = itemOf(d, g->target(e));
      item.color = style::edgeColor(from ? from->fill : style::NodeFill,
                                    to ? to->fill : style::NodeFill, edgeCount);
    }
    item.width = std::abs(edgeValue(size, e, Size(0.125f, 0.125f, 0.5f)).w);
    item.firstPoint = uint32_t(d.edgePoints.size());
    sampleEdgeLine(controls, edgeValue(shape, e, 0) == 4, d.edgePoints);
    trimEdgeLine(d.edgePoints, item.firstPoint, itemOf(d, g->source(e)), itemOf(d, g->target(e)));
    item.pointCount = uint32_t(d.edgePoints.size()) - item.firstPoint;
    if (item.pointCount > 0) {
      const Coord& first = d.edgePoints[item.firstPoint];
      item.minX = item.maxX = first.x;
      item.minY = item.maxY = first.y;
      for (uint32_t i = 1; i < item.pointCount; ++i) {
        const Coord& c = d.edgePoints[item.firstPoint + i];
        item.minX = std::min(item.minX, c.x), item.maxX = std::max(item.maxX, c.x);
        item.minY = std::min(item.minY, c.y), item.maxY = std::max(item.maxY, c.y);
      }
    }
    float z = controls.front().z;
    for (const Coord& c : controls)
      z = std::max(z, c.z);
    item.z = z;
    d.edges.push_back(item);
  }
}

// The centre and size of each node, packed: the nesting test over a graph's edges reads two
// random nodes per edge, and boxes a fraction of a NodeItem's size keep far more of them in cache.
struct Box {
  float x, y, w, h;
  explicit Box(const NodeItem& item) : x(item.center.x), y(item.center.y), w(item.w), h(item.h) {}
};

// True when inner's box lies in outer's (within a ten-thousandth of outer's size) and is
// smaller.
bool holds(const Box& outer, const Box& inner) {
  const float slack = 1e-4f * std::max(outer.w, outer.h);
  return inner.x - inner.w / 2 >= outer.x - outer.w / 2 - slack &&
         inner.x + inner.w / 2 <= outer.x + outer.w / 2 + slack &&
         inner.y - inner.h / 2 >= outer.y - outer.h / 2 - slack &&
         inner.y + inner.h / 2 <= outer.y + outer.h / 2 + slack &&
         double(inner.w) * inner.h < double(outer.w) * outer.h;
}

bool holds(const NodeItem& outer, const NodeItem& inner) {
  return holds(Box(outer), Box(inner));
}

// The highest top of the boxes inside each window, found without edges (the hierarchy view
// draws its tree without them): node centres are bucketed on a uniform grid, and a window's
// buckets are scanned from its top row down, two rows past the first that holds a box
// inside it, so a window costs a few rows of buckets. Each bucket is sorted by top, highest
// first, and searched from the window's own top down to its first box inside: a deep nest of
// windows (a long chain as a treemap) crowds into one bucket, which each window would scan
// whole otherwise. A window gives up on a bucket after CrowdedBucket boxes that are not inside
// it: a bucket is a thousandth of the drawing wide at a million nodes, far below a pixel.
constexpr size_t CrowdedBucket = 64;

void windowChildTops(const SceneData& d, std::vector<float>& childTop) {
  const size_t n = d.nodes.size();
  if (std::none_of(d.nodes.begin(), d.nodes.end(),
                   [](const NodeItem& item) { return item.shape == WindowGlyphId; }))
    return;
  float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const NodeItem& item : d.nodes) {
    x0 = std::min(x0, item.center.x), x1 = std::max(x1, item.center.x);
    y0 = std::min(y0, item.center.y), y1 = std::max(y1, item.center.y);
  }
  const size_t side = std::max<size_t>(1, size_t(std::sqrt(double(n))));
  const double w = std::max(double(x1) - x0, 1e-9), h = std::max(double(y1) - y0, 1e-9);
  auto column = [&](double x) { return size_t(std::clamp((x - x0) / w * side, 0.0, side - 1.0)); };
  auto row = [&](double y) { return size_t(std::clamp((y - y0) / h * side, 0.0, side - 1.0)); };
  std::vector<uint32_t> begin(side * side + 1, 0), members(n);
  for (const NodeItem& item : d.nodes)
    ++begin[row(item.center.y) * side + column(item.center.x) + 1];
  for (size_t k = 0; k < side * side; ++k)
    begin[k + 1] += begin[k];
  std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
  for (uint32_t i = 0; i < n; ++i)
    members[fill[row(d.nodes[i].center.y) * side + column(d.nodes[i].center.x)]++] = i;
  // A box without a number for its top is inside nothing (see holds): it sorts last.
  std::vector<float> tops(n);
  for (uint32_t i = 0; i < n; ++i) {
    tops[i] = d.nodes[i].center.y + d.nodes[i].h / 2;
    if (std::isnan(tops[i])) tops[i] = -std::numeric_limits<float>::infinity();
  }
  const auto higher = [&tops](uint32_t a, uint32_t b) { return tops[a] > tops[b]; };
  for (size_t k = 0; k < side * side; ++k)
    std::sort(members.begin() + begin[k], members.begin() + begin[k + 1], higher);
  for (uint32_t i = 0; i < n; ++i) {
    const NodeItem& win = d.nodes[i];
    if (win.shape != WindowGlyphId) continue;
    const size_t c0 = column(win.center.x - win.w / 2), c1 = column(win.center.x + win.w / 2);
    const size_t top = row(win.center.y + win.h / 2), bottom = row(win.center.y - win.h / 2);
    // No box above this top is inside (see holds).
    const float highest = tops[i] + 1e-4f * std::max(win.w, win.h);
    int rowsLeft = -1; // rows still to scan once a box inside was found
    for (size_t r = top + 1; r-- > bottom && rowsLeft != 0;) {
      if (rowsLeft > 0) --rowsLeft;
      for (size_t c = c0; c <= c1; ++c) {
        const auto first = members.begin() + begin[r * side + c];
        const auto last = members.begin() + begin[r * side + c + 1];
        auto k = std::partition_point(first, last, [&](uint32_t m) { return tops[m] > highest; });
        for (const auto end = k + std::min<long>(last - k, CrowdedBucket); k != end; ++k) {
          if (*k == i || !holds(win, d.nodes[*k])) continue;
          childTop[i] = std::max(childTop[i], tops[*k]);
          if (rowsLeft < 0) rowsLeft = 2;
          break; // the highest of this bucket
        }
      }
    }
  }
}

// The highest top of the children inside each window, from the drawn tree's parent links:
// what windowChildTops finds by geometry, at the cost of one look-up per node.
void treeWindowChildTops(const SceneData& d, const DrawnTree& tree, const std::vector<Box>& boxes,
                         std::vector<float>& childTop) {
  auto indexOf = [&](node n) {
    return n.id < d.nodeIndexById.size() ? d.nodeIndexById[n.id] : INVALID_ID;
  };
  for (size_t k = 0; k < tree.nodes.size() && k < tree.parents.size(); ++k) {
    const uint32_t parent = indexOf(tree.parents[k]), child = indexOf(tree.nodes[k]);
    if (parent == INVALID_ID || child == INVALID_ID || parent == child) continue;
    if (d.nodes[parent].shape != WindowGlyphId || !holds(boxes[parent], boxes[child])) continue;
    childTop[parent] = std::max(childTop[parent], boxes[child].y + boxes[child].h / 2);
  }
}

// Which nodes are containers and which are nested, from the edges that join a node to a
// smaller node inside its box, either way (a treemap's parent-child edges); windows are containers
// by their shape. A container's band runs from the top of its box down to the highest child.
// Polygons are cells of a space-filling drawing: nested. A window without children carries
// its label centred, as a leaf does.
void markNesting(SceneData& d, const Graph* g, const DrawnTree* tree) {
  std::vector<float> childTop(d.nodes.size(), -std::numeric_limits<float>::infinity());
  auto indexOf = [&](node n) {
    return n.id < d.nodeIndexById.size() ? d.nodeIndexById[n.id] : INVALID_ID;
  };
  for (NodeItem& item : d.nodes) {
    item.nested = item.shape == PolygonGlyphId || item.shape == WindowGlyphId;
    item.band = 0;
    item.container = false;
  }
  std::vector<Box> boxes;
  boxes.reserve(d.nodes.size());
  for (const NodeItem& item : d.nodes)
    boxes.emplace_back(item);
  for (edge e : g->edges()) {
    if (!e.isValid()) continue;
    const uint32_t a = indexOf(g->source(e)), b = indexOf(g->target(e));
    if (a == INVALID_ID || b == INVALID_ID || a == b) continue;
    // Either end may be the container: a spanning tree's edges need not point downwards.
    uint32_t outer = a, inner = b;
    if (!holds(boxes[outer], boxes[inner])) std::swap(outer, inner);
    if (!holds(boxes[outer], boxes[inner]) || d.nodes[outer].shape == PolygonGlyphId) continue;
    const Box& child = boxes[inner];
    childTop[outer] = std::max(childTop[outer], child.y + child.h / 2);
    d.nodes[outer].nested = d.nodes[inner].nested = true;
  }
  if (tree)
    treeWindowChildTops(d, *tree, boxes, childTop);
  else
    windowChildTops(d, childTop);
  for (uint32_t i = 0; i < d.nodes.size(); ++i) {
    NodeItem& item = d.nodes[i];
    if (!std::isfinite(childTop[i])) {
      // Polygons carry no edges to their children in a drawing: an outline coloured for the
      // drawing's depth with no width of its own marks an inner cell.
      item.container = item.shape == PolygonGlyphId && item.ownBorderColor && item.borderWidth < 0;
      continue;
    }
    item.container = true;
    const float top = item.center.y + item.h / 2;
    item.band = std::max(0.0f, top - childTop[i]);
    // A window's band is its title band, or less where the children come closer to the top.
    if (item.shape == WindowGlyphId) item.band = std::min(item.band, item.h * WindowTitle);
  }
}

void buildLabels(SceneData& d, const Graph* g) {
  d.labels.clear();
  d.labelPaths.clear();
  const auto* label = g->findProperty(ViewLabel);
  const auto* labelColor = g->findProperty(ViewLabelColor);
  const auto* fontSize = g->findProperty(ViewFontSize);
  const auto* paths = g->findProperty(ViewLabelPaths);
  const auto* pathSizes = g->findProperty(ViewLabelPathsSize);
  const PropertyInterface* source = style::hasLabels(*g) ? nullptr : style::labelSource(*g);
  if (!label && !source) return;
  // A layout that places labels on paths (a sunburst's sectors) gives none to cells too small
  // for one: their label would spill over the neighbours'. Cells of other space-filling
  // drawings carry theirs inside their outline.
  bool anyPath = false;
  if (paths)
    for (const NodeItem& item : d.nodes)
      if (paths->getNodeValue(item.n).size() >= 2) {
        anyPath = true;
        break;
      }
  std::string shown;
  for (uint32_t i = 0; i < d.nodes.size(); ++i) {
    const NodeItem& item = d.nodes[i];
    if (source) shown = source->getNodeStringValue(item.n);
    const std::string& text = source ? shown : label->getNodeValue(item.n);
    if (text.empty()) continue;
    LabelItem l;
    l.band = item.band;
    l.fitted = item.nested;
    l.nodeIndex = i;
    l.text = QString::fromStdString(text);
    l.color = nodeValue(labelColor, item.n, NoColor);
    l.ownColor = !(l.color == NoColor);
    int fs = nodeValue(fontSize, item.n, 0);
    l.fontSize = fs > 0 ? fs : 12;
    if (paths) {
      const CoordVector& path = paths->getNodeValue(item.n);
      if (path.size() < 2 && item.shape == PolygonGlyphId && anyPath) continue;
      if (path.size() >= 2) {
        l.path = int(d.labelPaths.size());
        d.labelPaths.push_back(path);
        const DoubleVector sizes = pathSizes ? pathSizes->getNodeValue(item.n) : DoubleVector();
        // The room along the path and across it; a single value is the height across.
        const double across = sizes.size() >= 2 ? sizes[1] : sizes.empty() ? 0 : sizes[0];
        if (across > 0) l.pathHeight = float(across);
        if (sizes.size() >= 2 && sizes[0] > 0) l.pathLength = float(sizes[0]);
      }
    }
    l.priority = double(item.w) * item.h;
    d.labels.push_back(std::move(l));
  }
  // Labels of large nodes are placed first; among equals, the upper node first. Sorted as
  // small keys (node indices are unique, so the order is total), then moved once.
  struct Key {
    double priority;
    uint32_t nodeIndex, label;
  };
  std::vector<Key> keys(d.labels.size());
  for (uint32_t i = 0; i < d.labels.size(); ++i)
    keys[i] = {d.labels[i].priority, d.labels[i].nodeIndex, i};
  const auto before = [](const Key& a, const Key& b) {
    if (a.priority != b.priority) return a.priority > b.priority;
    return a.nodeIndex > b.nodeIndex;
  };
  if (std::any_of(keys.begin(), keys.end(), [](const Key& k) { return std::isnan(k.priority); }))
    std::stable_sort(keys.begin(), keys.end(), before); // no total order: as it always was
  else if (!std::is_sorted(keys.begin(), keys.end(), before))
    std::sort(keys.begin(), keys.end(), before);
  std::vector<LabelItem> sorted;
  sorted.reserve(keys.size());
  for (const Key& k : keys)
    sorted.push_back(std::move(d.labels[k.label]));
  d.labels = std::move(sorted);
}

void computeBounds(SceneData& d) {
  BoundsBox box;
  for (const NodeItem& item : d.nodes) {
    if (item.polygon >= 0) {
      for (const Coord& c : d.polygons[size_t(item.polygon)].outline)
        box.extend(c);
    } else {
      box.extend(Coord(item.center.x - item.w / 2, item.center.y - item.h / 2, item.center.z));
      box.extend(Coord(item.center.x + item.w / 2, item.center.y + item.h / 2, item.center.z));
    }
  }
  for (const Coord& c : d.edgePoints)
    box.extend(c);
  d.hasBounds = box.any;
  if (box.any) d.min = box.min, d.max = box.max;
}

} // namespace

void SceneData::update(const Graph* graph, bool zOrdered, bool withEdges, bool withLabels,
                       const DrawnTree* tree) {
  if (!nodesStale && !(edgesStale && withEdges) && !(labelsStale && withLabels)) return;
  if (!graph) {
    nodes.clear();
    polygons.clear();
    texturePaths.clear();
    edges.clear();
    edgePoints.clear();
    labels.clear();
    labelPaths.clear();
    nodeIndexById.clear();
    hasBounds = false;
    ++nodesVersion;
    ++edgesVersion;
    ++labelsVersion;
    nodesStale = edgesStale = labelsStale = false;
    return;
  }
  bool nodesRebuilt = nodesStale;
  if (nodesStale) {
    buildNodes(*this, graph, zOrdered);
    markNesting(*this, graph, tree);
    ++nodesVersion;
    nodesStale = false;
  }
  bool edgesRebuilt = edgesStale;
  if (edgesStale && withEdges) {
    buildEdges(*this, graph);
    ++edgesVersion;
    edgesStale = false;
  } else if (edgesStale && !edges.empty()) {
    edges.clear(); // hidden and out of date: no stale bends in the bounds
    edgePoints.clear();
    ++edgesVersion;
  } else {
    edgesRebuilt = false;
  }
  if (labelsStale || nodesRebuilt || edgesRebuilt) {
    labelsStale = !withLabels;
    if (withLabels) {
      buildLabels(*this, graph);
      ++labelsVersion;
    }
  }
  if (nodesRebuilt || edgesRebuilt) computeBounds(*this);
}

} // namespace kst

namespace kst {

void nodeBorder(const NodeItem& item, const SceneData& d, double zoom, float& width, Color& color) {
  if (item.ownBorderColor && item.borderWidth >= 0) {
    width = item.borderWidth, color = item.border;
    return;
  }
  double w = item.w, h = item.h;
  if (item.polygon >= 0) {
    const PolygonItem& p = d.polygons[size_t(item.polygon)];
    w = double(p.maxX) - p.minX, h = double(p.maxY) - p.minY;
  }
  const style::Border b = style::cellBorder(item.fill, std::min(w, h) * zoom, item.container);
  width = item.borderWidth >= 0 ? item.borderWidth : b.width;
  color = item.ownBorderColor ? item.border : b.color;
}

} // namespace kst
