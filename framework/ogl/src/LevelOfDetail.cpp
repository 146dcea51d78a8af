#include "LevelOfDetail.h"

#include <kestrin/Style.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>

namespace kst {

namespace {

constexpr uint32_t NoOwner = std::numeric_limits<uint32_t>::max();
constexpr size_t DenseOwnerCells = size_t(1) << 23;

// Squared distance in pixels from p to the segment a-b, all in pixels.
double distance2(double px, double py, double ax, double ay, double bx, double by) {
  double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0, 1.0) : 0.0;
  double ex = ax + t * dx - px, ey = ay + t * dy - py;
  return ex * ex + ey * ey;
}

void append(std::vector<NodeRun>& runs, NodeRun::Kind kind, std::vector<uint32_t>& list,
            uint32_t node) {
  if (runs.empty() || runs.back().kind != kind)
    runs.push_back(NodeRun{kind, uint32_t(list.size()), 0});
  ++runs.back().count;
  list.push_back(node);
}

} // namespace

// A greedy pass that extends each segment while the points it skips stay close to it.
void appendThinnedLine(const SceneData& d, const EdgeItem& e, const ViewTransform& v,
                       std::vector<uint32_t>& out) {
  const double tolerance2 = LineTolerancePixels * LineTolerancePixels;
  auto sx = [&](uint32_t i) { return (d.edgePoints[e.firstPoint + i].x - v.cx) * v.zoom; };
  auto sy = [&](uint32_t i) { return (d.edgePoints[e.firstPoint + i].y - v.cy) * v.zoom; };
  uint32_t kept = 0;
  for (uint32_t next = 2; next <= e.pointCount; ++next) {
    bool last = next == e.pointCount;
    bool fits = !last;
    for (uint32_t k = kept + 1; fits && k < next; ++k)
      fits = distance2(sx(k), sy(k), sx(kept), sy(kept), sx(next), sy(next)) <= tolerance2;
    if (fits) continue;
    out.push_back(e.firstPoint + kept);
    out.push_back(e.firstPoint + next - 1);
    kept = next - 1;
  }
}

void crowdedNodeLinkNodes(const SceneData& d, const ViewTransform& v, std::vector<uint8_t>& out) {
  out.clear();
  const size_t width = size_t(v.width), height = size_t(v.height);
  if (width * height > DenseOwnerCells) return;
  // Node-link nodes below their least size are all drawn at that size, so of those whose
  // centres fall in one cell of that size only the topmost is kept: a million-node drawing
  // costs at most one glyph per cell, not one per node.
  const double least = style::MinNodePixels / v.zoom;
  auto isSmall = [&](const NodeItem& item) {
    return !item.nested && item.shape != PolygonGlyphId && item.w < least && item.h < least &&
           item.w > 0 && item.h > 0;
  };
  const size_t cellPixels = size_t(style::MinNodePixels);
  const size_t columns = width / cellPixels + 1, rows = height / cellPixels + 1;
  constexpr size_t Outside = std::numeric_limits<size_t>::max();
  auto cellOf = [&](const NodeItem& item) {
    const double x = std::floor(v.width / 2.0 + (item.center.x - v.cx) * v.zoom);
    const double y = std::floor(v.height / 2.0 - (item.center.y - v.cy) * v.zoom);
    if (!(x >= 0 && y >= 0 && x < v.width && y < v.height)) return Outside;
    return size_t(y) / cellPixels * columns + size_t(x) / cellPixels;
  };
  std::vector<uint32_t> owner(columns * rows, NoOwner);
  bool any = false;
  for (uint32_t i = 0; i < d.nodes.size(); ++i)
    if (isSmall(d.nodes[i])) {
      const size_t c = cellOf(d.nodes[i]);
      if (c != Outside) owner[c] = i, any = true;
    }
  if (!any) return;
  out.assign(d.nodes.size(), 0);
  for (uint32_t i = 0; i < d.nodes.size(); ++i)
    if (isSmall(d.nodes[i])) {
      const size_t c = cellOf(d.nodes[i]);
      out[i] = c != Outside && owner[c] != i;
    }
}

void selectNodes(const SceneData& d, const ViewTransform& v, NodeSelection& out,
                 std::vector<uint32_t>& pixelOwner) {
  std::vector<uint8_t> crowded;
  out.quads.clear();
  out.points.clear();
  out.runs.clear();
  // One pixel of slack: the anti-aliasing ramp reaches half a pixel beyond the outline.
  const SceneRect visible(v, 1);
  const double pointSize = PointNodePixels / v.zoom;
  const size_t width = size_t(v.width), height = size_t(v.height);
  const size_t cells = width * height;
  auto pixelOf = [&](const NodeItem& item) -> size_t {
    double x = std::floor(v.width / 2.0 + (item.center.x - v.cx) * v.zoom);
    double y = std::floor(v.height / 2.0 - (item.center.y - v.cy) * v.zoom);
    if (!(x >= 0 && y >= 0 && x < v.width && y < v.height)) return cells;
    return size_t(y) * width + size_t(x);
  };
  auto isPoint = [&](const NodeItem& item) {
    // Nodes of node-link drawings keep their least size (style::MinNodePixels).
    return item.nested && item.shape != PolygonGlyphId && item.w < pointSize &&
           item.h < pointSize && item.w > 0 && item.h > 0;
  };

  // First pass: the topmost point-sized node of each pixel owns it. A full grid for
  // pictures of screen size; a map for huge exports, where a grid would be too large.
  std::unordered_map<size_t, uint32_t> sparseOwner;
  const bool dense = cells <= DenseOwnerCells;
  if (dense) pixelOwner.assign(cells, NoOwner);
  for (uint32_t i = 0; i < d.nodes.size(); ++i) {
    if (!isPoint(d.nodes[i])) continue;
    size_t p = pixelOf(d.nodes[i]);
    if (p == cells) continue;
    if (dense)
      pixelOwner[p] = i;
    else
      sparseOwner[p] = i;
  }
  auto owns = [&](size_t p, uint32_t i) {
    if (p == cells) return false;
    if (dense) return pixelOwner[p] == i;
    auto it = sparseOwner.find(p);
    return it != sparseOwner.end() && it->second == i;
  };
  crowdedNodeLinkNodes(d, v, crowded);
  for (uint32_t i = 0; i < d.nodes.size(); ++i) {
    const NodeItem& item = d.nodes[i];
    if (item.shape == PolygonGlyphId || !(item.w > 0 && item.h > 0)) continue;
    if (!crowded.empty() && crowded[i]) continue;
    if (isPoint(item)) {
      if (owns(pixelOf(item), i)) append(out.runs, NodeRun::Point, out.points, i);
      continue;
    }
    double hw = item.w / 2.0, hh = item.h / 2.0;
    if (!item.nested) hw = std::max(hw, pointSize), hh = std::max(hh, pointSize);
    if (!visible.meets(item.center.x - hw, item.center.y - hh, item.center.x + hw,
                       item.center.y + hh))
      continue;
    append(out.runs, NodeRun::Quad, out.quads, i);
  }
}

void selectEdges(const SceneData& d, const ViewTransform& v, EdgeSelection& out) {
  out.quads.clear();
  out.lines.clear();
  out.lineSegments.clear();
  const SceneRect visible(v, 2);
  size_t segments = 0;
  for (uint32_t i = 0; i < d.edges.size(); ++i) {
    const EdgeItem& e = d.edges[i];
    if (e.pointCount < 2) continue;
    // Edges are at least one pixel wide, so half a pixel plus the ramp covers any width
    // below a few pixels; wider edges grow the box by their own half width.
    double grow = e.width / 2.0;
    if (!visible.meets(e.minX - grow, e.minY - grow, e.maxX + grow, e.maxY + grow)) continue;
    out.quads.push_back(i);
    segments += e.pointCount - 1;
  }
  if (segments <= LineLodSegments) return;
  const double thin = ThinEdgePixels / v.zoom;
  std::vector<uint32_t> wide;
  for (uint32_t i : out.quads)
    (d.edges[i].width <= thin ? out.lines : wide).push_back(i);
  out.quads = std::move(wide);
  for (uint32_t i : out.lines)
    appendThinnedLine(d, d.edges[i], v, out.lineSegments);
}

} // namespace kst
