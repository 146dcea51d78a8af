// Geometric checks shared by the layout tests, with the generated trees they run on.
#pragma once

#include <GeneratedTrees.h>

#include <kestrin/DataSet.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <cmath>

namespace kst::test {

inline bool finite(const Coord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

struct Segment {
  double ax, ay, bx, by;
};

// True when the segments cross at a point interior to both (shared ends do not count).
inline bool properlyCross(const Segment& s, const Segment& t) {
  auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
    return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  };
  auto same = [](double x0, double y0, double x1, double y1) {
    return std::abs(x0 - x1) < 1e-9 && std::abs(y0 - y1) < 1e-9;
  };
  if (same(s.ax, s.ay, t.ax, t.ay) || same(s.ax, s.ay, t.bx, t.by) ||
      same(s.bx, s.by, t.ax, t.ay) || same(s.bx, s.by, t.bx, t.by))
    return false;
  const double d1 = orient(t.ax, t.ay, t.bx, t.by, s.ax, s.ay);
  const double d2 = orient(t.ax, t.ay, t.bx, t.by, s.bx, s.by);
  const double d3 = orient(s.ax, s.ay, s.bx, s.by, t.ax, t.ay);
  const double d4 = orient(s.ax, s.ay, s.bx, s.by, t.bx, t.by);
  return ((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0));
}

} // namespace kst::test
