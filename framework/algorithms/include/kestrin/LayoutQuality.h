// Quality figures of tree layouts: overlapping boxes, crossing edges, aspect ratios and the
// drawing's extent, each found in about O(n log n) (a hierarchy of grids, see PairGrid.h).
//
// The figures read the positions and sizes the layout stored (floats), so they tell what a
// reader of the graph gets, rounding included.
#pragma once

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/TreeHierarchy.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace kst {

// An axis-aligned box: lower-left and upper-right corners.
struct QualityBox {
  double x0, y0, x1, y1;
};

// A straight edge between two nodes, numbered by the caller; edges that share a node number
// never count as crossing.
struct QualitySegment {
  double x0, y0, x1, y1;
  uint32_t from, to;
};

// Pairs of boxes whose intersection is wider and taller than `tolerance`. Empty when counting
// would take more than about `maxTests` tests of a pair of boxes (boxes piled up so densely
// that the grids' cells hold many of them each).
std::optional<size_t> countBoxOverlaps(const std::vector<QualityBox>& boxes, double tolerance,
                                       unsigned threads = 0, uint64_t maxTests = UINT64_MAX);

// Pairs of segments that cross at a point interior to both (touching, collinear overlaps
// and shared ends do not count); empty past `maxTests` tests, as above (long edges crowded
// over a dense drawing, such as the outer rings of a radial tree of millions of nodes).
std::optional<size_t> countSegmentCrossings(const std::vector<QualitySegment>& segments,
                                            unsigned threads = 0, uint64_t maxTests = UINT64_MAX);

// Whether two segments cross at a point interior to both, by exact orientation signs of
// their doubles' products (no tolerance).
bool segmentsCross(const QualitySegment& s, const QualitySegment& t);

struct DrawingExtent {
  double width = 0, height = 0;
};

// Nested rectangles: aspect ratios of the leaves with an area (mean, area-weighted mean,
// 99th percentile, maximum), pairs of overlapping siblings, children sticking out of their
// parent (both to a millionth of the root's side).
struct TreemapQuality {
  double aspectMean = 0, aspectMeanWeighted = 0, aspectP99 = 0, aspectMax = 0;
  size_t siblingOverlaps = 0, outsideParent = 0;
};
TreemapQuality measureTreemap(const TreeHierarchy& tree, const LayoutProperty& layout,
                              const SizeProperty& sizes, unsigned threads = 0);

// Node boxes (from `sizes`, 1 x 1 without) and straight parent-child edges; a count is
// empty when the drawing is too crowded to count it in a few hundred tests per node.
struct NodeLinkQuality {
  std::optional<size_t> nodeOverlaps = 0, edgeCrossings = 0;
  DrawingExtent extent;
};
NodeLinkQuality measureNodeLink(const TreeHierarchy& tree, const LayoutProperty& layout,
                                const SizeProperty* sizes, unsigned threads = 0);

// The box around every node's box.
DrawingExtent measureExtent(const TreeHierarchy& tree, const LayoutProperty& layout,
                            const SizeProperty& sizes);

// Convex polygon cells (outlines as the Geo Treemap writes them): a leaf's aspect ratio is
// that of its smallest-area enclosing rectangle (a rectangle's own ratio); siblings overlap
// when they share more than a millionth of the smaller cell's area, and a child is outside
// its parent when more than that part of it lies outside.
TreemapQuality measurePolygonTreemap(const TreeHierarchy& tree, const CoordVectorProperty& polygons,
                                     unsigned threads = 0);

} // namespace kst
