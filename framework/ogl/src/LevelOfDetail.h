// What the OpenGL back end draws of a scene in one view, and how: the per-view level of
// detail, computed on the CPU from the drawable data and the view transform.
//
//  - Nodes and edges whose box lies outside the picture are skipped.
//  - A node smaller than PointNodePixels in both directions is drawn as a single pixel in
//    its fill colour (no border, no texture), and of all such nodes whose centres fall in
//    one pixel only the topmost is kept: the deep levels of a treemap cost at most one
//    point per pixel instead of one glyph per node.
//  - A nested cell less than FlatNodePixels across is drawn as a plain square of its fill,
//    without texture, frame or border.
//  - Node-link nodes keep a least size on screen (style::MinNodePixels); of those drawn at
//    that size, only the topmost of each cell of that size is kept.
//  - When a view holds more than LineLodSegments edge segments, edges at most
//    ThinEdgePixels wide are drawn as one-pixel lines (one vertex per sampled point)
//    instead of anti-aliased quads (four vertices per segment), and their sampled curves
//    are thinned to the points that move the line by more than LineTolerancePixels.
//    Small scenes keep the anti-aliased look; dense ones, where single edges cannot be
//    told apart, stay fast.
//
// Polygon glyphs are not selected here: the renderer keeps their triangles in a buffer of
// their own. Selections keep the drawing order of the data.
#pragma once

#include "SceneData.h"
#include "ViewTransform.h"

#include <cstdint>
#include <vector>

namespace kst {

inline constexpr double PointNodePixels = 1.5;
// Below this many pixels across, a nested cell (not a polygon) is its plain fill: its
// texture, frame and border would not show.
inline constexpr double FlatNodePixels = 4;
inline constexpr double ThinEdgePixels = 1.5;
inline constexpr size_t LineLodSegments = 20000;
inline constexpr double LineTolerancePixels = 0.5;

// The visible scene rectangle grown by `pixels` on each side.
struct SceneRect {
  double left, right, bottom, top;
  SceneRect(const ViewTransform& v, double pixels)
      : left(v.left() - pixels / v.zoom), right(v.right() + pixels / v.zoom),
        bottom(v.bottom() - pixels / v.zoom), top(v.top() + pixels / v.zoom) {}
  bool meets(double x0, double y0, double x1, double y1) const {
    return x1 >= left && x0 <= right && y1 >= bottom && y0 <= top;
  }
};

// A stretch of the drawing order drawn by one call: `count` entries from `first` of
// NodeSelection::quads or NodeSelection::points, by kind.
struct NodeRun {
  enum Kind { Quad, Point };
  Kind kind = Quad;
  uint32_t first = 0, count = 0;
};

// Indices into SceneData::nodes.
struct NodeSelection {
  std::vector<uint32_t> quads;  // glyphs drawn as quads
  std::vector<uint32_t> points; // single pixels
  std::vector<NodeRun> runs;    // in drawing order
};

struct EdgeSelection {
  std::vector<uint32_t> quads; // indices into SceneData::edges, anti-aliased quads
  std::vector<uint32_t> lines; // indices into SceneData::edges, one-pixel lines
  // The lines' segments: pairs of indices into SceneData::edgePoints.
  std::vector<uint32_t> lineSegments;
};

// Marks (1) the node-link nodes below their least size whose cell of that size holds a node
// drawn later, so drawn over them: both back ends leave them out. Empty when none is, and for
// pictures too large for a grid of cells.
void crowdedNodeLinkNodes(const SceneData& data, const ViewTransform& view,
                          std::vector<uint8_t>& out);

// Appends the segments of the edge's sampled line as pairs of indices into
// SceneData::edgePoints, leaving out every point whose removal moves the line by at most
// LineTolerancePixels.
void appendThinnedLine(const SceneData& data, const EdgeItem& edge, const ViewTransform& view,
                       std::vector<uint32_t>& out);

// `pixelOwner` is scratch space kept by the caller between calls.
void selectNodes(const SceneData& data, const ViewTransform& view, NodeSelection& out,
                 std::vector<uint32_t>& pixelOwner);
void selectEdges(const SceneData& data, const ViewTransform& view, EdgeSelection& out);

} // namespace kst
