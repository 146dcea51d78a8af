#include "SceneData.h"

#include <algorithm>
#include <cmath>

namespace kst {

namespace {

constexpr int MaxSegmentsPerSpan = 8;
constexpr float TurnPerSegment = float(M_PI) / 24;

// Angle between the directions a->b and b->c, 0 for a straight continuation.
float turn(const Coord& a, const Coord& b, const Coord& c) {
  float ux = b.x - a.x, uy = b.y - a.y, vx = c.x - b.x, vy = c.y - b.y;
  return std::abs(std::atan2(ux * vy - uy * vx, ux * vx + uy * vy));
}

float distance2d(const Coord& a, const Coord& b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

// Point of the centripetal Catmull-Rom span p1..p2 at t in [0, 1] (the pyramid of "A
// Recursive Evaluation Algorithm for a Class of Catmull-Rom Splines", 1988).
Coord catmullRom(const Coord& p0, const Coord& p1, const Coord& p2, const Coord& p3, float t) {
  auto knot = [](const Coord& a, const Coord& b) {
    return std::max(std::sqrt((b - a).norm()), 1e-4f);
  };
  float t0 = 0, t1 = t0 + knot(p0, p1), t2 = t1 + knot(p1, p2), t3 = t2 + knot(p2, p3);
  float u = t1 + (t2 - t1) * t;
  auto lerp = [](const Coord& a, const Coord& b, float ta, float tb, float x) {
    return a * ((tb - x) / (tb - ta)) + b * ((x - ta) / (tb - ta));
  };
  Coord a1 = lerp(p0, p1, t0, t1, u), a2 = lerp(p1, p2, t1, t2, u), a3 = lerp(p2, p3, t2, t3, u);
  Coord b1 = lerp(a1, a2, t0, t2, u), b2 = lerp(a2, a3, t1, t3, u);
  return lerp(b1, b2, t1, t2, u);
}

double cross(const Coord& o, const Coord& a, const Coord& b) {
  return double(a.x - o.x) * (b.y - o.y) - double(a.y - o.y) * (b.x - o.x);
}

bool inTriangle(const Coord& p, const Coord& a, const Coord& b, const Coord& c) {
  double d1 = cross(a, b, p), d2 = cross(b, c, p), d3 = cross(c, a, p);
  bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

} // namespace

void sampleEdgeLine(const std::vector<Coord>& controls, bool curved, std::vector<Coord>& out) {
  // Drop repeated points: they carry no direction and break the spline's knots.
  std::vector<Coord> pts;
  pts.reserve(controls.size());
  for (const Coord& c : controls)
    if (pts.empty() || distance2d(pts.back(), c) > 0) pts.push_back(c);
  if (pts.size() < 2) {
    if (!pts.empty()) out.push_back(pts.front());
    return;
  }
  if (!curved || pts.size() == 2) {
    out.insert(out.end(), pts.begin(), pts.end());
    return;
  }
  size_t n = pts.size();
  out.push_back(pts.front());
  for (size_t i = 0; i + 1 < n; ++i) {
    // The end spans use a mirrored neighbour, so the curve leaves along the first chord.
    Coord p0 = i == 0 ? pts[0] * 2 - pts[1] : pts[i - 1];
    Coord p3 = i + 2 < n ? pts[i + 2] : pts[n - 1] * 2 - pts[n - 2];
    // As many segments as the curve turns along the span: nearly straight spans of
    // bundled edges cost one or two.
    float bend = turn(p0, pts[i], pts[i + 1]) + turn(pts[i], pts[i + 1], p3);
    int segments = std::clamp(int(std::ceil(bend / TurnPerSegment)), 1, MaxSegmentsPerSpan);
    for (int s = 1; s <= segments; ++s) {
      if (s == segments)
        out.push_back(pts[i + 1]);
      else
        out.push_back(catmullRom(p0, pts[i], pts[i + 1], p3, float(s) / segments));
    }
  }
}

namespace {

// Strictly inside the node's glyph (an ellipse for circles, its box for squares and windows;
// polygons are not tested).
bool insideGlyph(const NodeItem& n, const Coord& p) {
  const double rx = n.w / 2.0, ry = n.h / 2.0;
  if (!(rx > 0 && ry > 0) || n.shape == PolygonGlyphId) return false;
  const double dx = (p.x - n.center.x) / rx, dy = (p.y - n.center.y) / ry;
  if (n.shape == CircleGlyphId) return dx * dx + dy * dy < 1;
  return std::abs(dx) < 1 && std::abs(dy) < 1;
}

// The point where the segment from `in` (inside) to `out` (outside) crosses the outline.
Coord crossing(const NodeItem& n, Coord in, Coord out) {
  for (int i = 0; i < 24; ++i) {
    const Coord mid = (in + out) * 0.5f;
    (insideGlyph(n, mid) ? in : out) = mid;
  }
  return out;
}

} // namespace

void trimEdgeLine(std::vector<Coord>& points, size_t first, const NodeItem* source,
                  const NodeItem* target) {
  if (points.size() < first + 2) return;
  if (source) {
    size_t k = first;
    while (k < points.size() && insideGlyph(*source, points[k]))
      ++k;
    if (k > first && k < points.size()) {
      points[k - 1] = crossing(*source, points[k - 1], points[k]);
      points.erase(points.begin() + std::ptrdiff_t(first), points.begin() + std::ptrdiff_t(k - 1));
    }
  }
  if (target && points.size() >= first + 2) {
    size_t k = points.size(); // points from k on lie inside the target
    while (k > first && insideGlyph(*target, points[k - 1]))
      --k;
    if (k < points.size() && k > first) {
      points[k] = crossing(*target, points[k], points[k - 1]);
      points.resize(k + 1);
    }
  }
}

void triangulatePolygon(const std::vector<Coord>& outline, std::vector<Coord>& out) {
  std::vector<Coord> pts;
  for (const Coord& c : outline)
    if (pts.empty() || distance2d(pts.back(), c) > 0) pts.push_back(c);
  while (pts.size() > 1 && distance2d(pts.front(), pts.back()) == 0)
    pts.pop_back();
  if (pts.size() < 3) return;
  double area = 0;
  for (size_t i = 0; i < pts.size(); ++i)
    area += cross(Coord(), pts[i], pts[(i + 1) % pts.size()]);
  if (area < 0) std::reverse(pts.begin(), pts.end());
  bool convex = true;
  for (size_t i = 0; i < pts.size() && convex; ++i)
    convex = cross(pts[i], pts[(i + 1) % pts.size()], pts[(i + 2) % pts.size()]) >= 0;
  if (convex) {
    for (size_t k = 1; k + 1 < pts.size(); ++k) {
      out.push_back(pts[0]);
      out.push_back(pts[k]);
      out.push_back(pts[k + 1]);
    }
    return;
  }
  std::vector<size_t> idx(pts.size());
  for (size_t i = 0; i < idx.size(); ++i)
    idx[i] = i;
  size_t start = 0;
  while (idx.size() > 3) {
    bool clipped = false;
    for (size_t step = 0; step < idx.size(); ++step) {
      size_t k = (start + step) % idx.size();
      size_t ip = idx[(k + idx.size() - 1) % idx.size()], ic = idx[k],
             in = idx[(k + 1) % idx.size()];
      const Coord &a = pts[ip], &b = pts[ic], &c = pts[in];
      double turn = cross(a, b, c);
      if (turn < 0) continue;
      if (turn == 0) { // collinear: drop the middle point
        idx.erase(idx.begin() + long(k));
        start = k;
        clipped = true;
        break;
      }
      bool ear = true;
      for (size_t j : idx) {
        if (j == ip || j == ic || j == in) continue;
        if (inTriangle(pts[j], a, b, c)) {
          ear = false;
          break;
        }
      }
      if (!ear) continue;
      out.push_back(a);
      out.push_back(b);
      out.push_back(c);
      idx.erase(idx.begin() + long(k));
      start = k == 0 ? 0 : k - 1;
      clipped = true;
      break;
    }
    // A self-intersecting outline may have no ear left: fill the rest as a fan.
    if (!clipped) break;
  }
  if (idx.size() >= 3) {
    for (size_t k = 1; k + 1 < idx.size(); ++k) {
      out.push_back(pts[idx[0]]);
      out.push_back(pts[idx[k]]);
      out.push_back(pts[idx[k + 1]]);
    }
  }
}

} // namespace kst
