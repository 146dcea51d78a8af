// What the OpenGL back end draws of a scene in one view, and how: the per-view level of
// detail, computed on the CPU from the drawable data and the view transform.
//
//  - Nodes and edges whose box lies outside the picture are skipped.
//  - A node smaller than PointNodePixels in both directions is drawn as a single pixel in
//    its fill colour (no border, no texture), and of all such nodes whose centres fall in
//    one pixel only the topmost is kept: the deep levels of a treemap cost at most one
//    point per pixel instead of one glyph per node.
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
inline constexpr double ThinEdgePixels = 1.5;
inline constexpr size_t LineLodSegments = 20000;
inline constexpr double LineTolerancePixels = 0.5;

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

// `pixelOwner` is scratch space kept by the caller between calls.
void selectNodes(const SceneData& data, const ViewTransform& view, NodeSelection& out,
                 std::vector<uint32_t>& pixelOwner);
void selectEdges(const SceneData& data, const ViewTransform& view, EdgeSelection& out);

} // namespace kst
