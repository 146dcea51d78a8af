// Convex polygons for the power-diagram treemap: counter-clockwise vertex lists, not closed.
//
// A cell is computed by clipping its parent's polygon with one half-plane per power-diagram
// neighbour. Every edge remembers which constraint made it (its label: the neighbour's index,
// or `BoundaryLabel` for the parent's outline), so the shared edge length between two
// neighbouring cells, which the Newton step needs, is read off the clipped polygon.
#pragma once

#include <span>
#include <vector>

namespace kst::geo {

struct Point {
  double x = 0, y = 0;
};

inline constexpr int BoundaryLabel = -1;

struct LabelledPolygon {
  std::vector<Point> points;
  // labels[i] belongs to the edge from points[i] to points[i + 1] (cyclically).
  std::vector<int> labels;
  void clear() {
    points.clear();
    labels.clear();
  }
  bool empty() const { return points.size() < 3; }
};

// Area of a counter-clockwise polygon (negative for a clockwise one).
double signedArea(std::span<const Point> points);
// Area centroid; the vertex mean when the polygon has (almost) no area.
Point centroid(std::span<const Point> points);
// Writes into `out` the part of `in` where a * x + b * y <= c; edges along the line get
// `label`. False, with `out` untouched, when `in` lies in the half-plane already. `in` must
// be convex; `out` may not alias `in`.
bool clipHalfPlane(const LabelledPolygon& in, double a, double b, double c, int label,
                   LabelledPolygon& out);
// Drops vertices closer than `tolerance` to their successor and collinear middle vertices.
std::vector<Point> simplified(const std::vector<Point>& points, double tolerance);
// The same into `result`, with `kept` as work space: both keep their memory between calls.
void simplified(const std::vector<Point>& points, double tolerance, std::vector<Point>& kept,
                std::vector<Point>& result);

} // namespace kst::geo
