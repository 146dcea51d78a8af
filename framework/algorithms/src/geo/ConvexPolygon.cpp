/*
 * Measures, clips and tidies convex polygons held as vertex lists. Area and centroid sum a fan of
 * triangles from the first vertex. Clipping walks the edges once and pushes a label with each
 * point, so both lists stay equally long. Simplifying first merges close vertices, then drops
 * those nearly on the line through their neighbours; a clip or simplification that leaves fewer
 * than three corners gives an empty result.
 */
#include "geo/ConvexPolygon.h"

#include <cmath>

namespace kst::geo {

double signedArea(std::span<const Point> points) {
  const size_t n = points.size();
  if (n < 3) return 0;
  // Relative to the first vertex, which keeps the cross products small and exact-ish.
  const Point o = points[0];
  double twice = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double ax = points[i].x - o.x, ay = points[i].y - o.y;
    const double bx = points[i + 1].x - o.x, by = points[i + 1].y - o.y;
    twice += ax * by - ay * bx;
  }
  return twice / 2;
}

Point centroid(std::span<const Point> points) {
  const size_t n = points.size();
  if (n == 0) return {};
  const Point o = points[0];
  double twice = 0, cx = 0, cy = 0;
  for (size_t i = 1; i + 1 < n; ++i) {
    const double ax = points[i].x - o.x, ay = points[i].y - o.y;
    const double bx = points[i + 1].x - o.x, by = points[i + 1].y - o.y;
    const double cross = ax * by - ay * bx;
    twice += cross;
    cx += (ax + bx) * cross;
    cy += (ay + by) * cross;
  }
  double minX = o.x, maxX = o.x, minY = o.y, maxY = o.y;
  for (const Point& p : points) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  const double extent = std::max(maxX - minX, maxY - minY);
  // The limit scales with the squared extent, so it works at any drawing size. Coinciding points
  // give 0 <= 0 and take the mean, which avoids dividing by zero below.
  if (std::abs(twice) <= 1e-12 * extent * extent || !std::isfinite(twice)) {
    Point mean;
    for (const Point& p : points)
      mean.x += p.x, mean.y += p.y;
    return {mean.x / double(n), mean.y / double(n)};
  }
  // Each triangle's centroid is (0 + a + b) / 3, weighted by its cross product. For (0,0), (3,0),
  // (0,3): cross 9, cx 27, so x = 27 / (3 * 9) = 1. Clockwise input works too, as the signs
  // cancel.
  return {o.x + cx / (3 * twice), o.y + cy / (3 * twice)};
}

bool clipHalfPlane(const LabelledPolygon& in, double a, double b, double c, int label,
                   LabelledPolygon& out) {
  const size_t n = in.points.size();
  auto side = [&](const Point& p) { return a * p.x + b * p.y - c; };
  bool inside = true;
  for (size_t i = 0; i < n && inside; ++i)
    inside = side(in.points[i]) <= 0;
  if (inside) return false;
  out.clear();
  if (n < 3) return true;
  Point p = in.points[n - 1];
  double sp = side(p);
  int lp = in.labels[n - 1];
  for (size_t i = 0; i < n; ++i) {
    const Point q = in.points[i];
    const double sq = side(q);
    if (sp <= 0) {
      out.points.push_back(p);
      out.labels.push_back(lp);
    }
    if ((sp <= 0) != (sq <= 0)) {
      // The two sides differ in sign, so the divisor is never zero: sp = -1 and sq = 3 give t =
      // 0.25. A vertex exactly on the line counts as inside and may be pushed twice, leaving a
      // zero-length edge.
      const double t = sp / (sp - sq);
      out.points.push_back({p.x + t * (q.x - p.x), p.y + t * (q.y - p.y)});
      // Leaving the half-plane starts an edge on the clip line; entering it resumes the
      // original edge.
      out.labels.push_back(sp <= 0 ? label : lp);
    }
    p = q;
    sp = sq;
    lp = in.labels[i];
  }
  if (out.points.size() < 3) out.clear();
  return true;
}

std::vector<Point> simplified(const std::vector<Point>& points, double tolerance) {
  std::vector<Point> kept, result;
  simplified(points, tolerance, kept, result);
  return result;
}

void simplified(const std::vector<Point>& points, double tolerance, std::vector<Point>& kept,
                std::vector<Point>& result) {
  // Squared distances: the coordinates are far inside the range where squaring overflows.
  const double tolerance2 = tolerance * tolerance;
  auto near = [&](const Point& a, const Point& b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= tolerance2;
  };
  kept.clear();
  kept.reserve(points.size());
  for (const Point& p : points) {
    if (!kept.empty() && near(p, kept.back())) continue;
    kept.push_back(p);
  }
  while (kept.size() > 1 && near(kept.front(), kept.back()))
    kept.pop_back();
  // Collinear middle vertices: the clip leaves them where a neighbour's edge degenerated.
  // Each vertex is tested against the last one kept, so of two close corners one stays.
  result.clear();
  result.reserve(kept.size());
  const size_t n = kept.size();
  auto offLine = [&](const Point& a, const Point& b, const Point& c) {
    // cross / |c - a| is b's distance from the line; comparing squares avoids the root and the
    // division. If a and c coincide, 0 > 0 is false and b is dropped.
    const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
    const double dx = c.x - a.x, dy = c.y - a.y;
    return cross * cross > tolerance2 * (dx * dx + dy * dy);
  };
  for (size_t i = 0; i < n && n >= 3; ++i)
    if (offLine(result.empty() ? kept[n - 1] : result.back(), kept[i], kept[(i + 1) % n]))
      result.push_back(kept[i]);
  // The first vertex was tested against kept[n - 1], which may itself have been dropped since, so
  // it is tested again against the real last corner.
  if (result.size() >= 3 && !offLine(result.back(), result.front(), result[1]))
    result.erase(result.begin());
  if (result.size() < 3) result.clear();
}

} // namespace kst::geo
