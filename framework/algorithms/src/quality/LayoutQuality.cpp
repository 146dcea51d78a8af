#include "PairGrid.h"

#include <kestrin/LayoutQuality.h>
#include <kestrin/Parallel.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace kst {

namespace {

// Sibling groups up to this size are compared pair by pair.
constexpr uint32_t smallGroup = 24;

int orientation(double ax, double ay, double bx, double by, double cx, double cy) {
  const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
  return v > 0 ? 1 : v < 0 ? -1 : 0;
}

bool overlapBeyond(const QualityBox& p, const QualityBox& q, double tolerance) {
  return std::min(p.x1, q.x1) - std::max(p.x0, q.x0) > tolerance &&
         std::min(p.y1, q.y1) - std::max(p.y0, q.y0) > tolerance;
}

QualityBox boxAround(const Coord& c, double w, double h) {
  return {c.x - w / 2, c.y - h / 2, c.x + w / 2, c.y + h / 2};
}

// The 99th percentile, mean, weighted mean and maximum of (ratio, area) samples.
void summariseAspects(std::vector<double>& ratios, double weighted, double area,
                      TreemapQuality& q) {
  const size_t m = ratios.size();
  if (m == 0) return;
  double sum = 0, largest = 0;
  for (double r : ratios)
    sum += r, largest = std::max(largest, r);
  q.aspectMean = sum / double(m);
  q.aspectMeanWeighted = area > 0 ? weighted / area : 0;
  q.aspectMax = largest;
  const size_t at = std::min(m - 1, size_t(0.99 * double(m)));
  std::nth_element(ratios.begin(), ratios.begin() + ptrdiff_t(at), ratios.end());
  q.aspectP99 = ratios[at];
}

// Counts the pairs (a, b), a < b in [begin, end), of boxes that overlap for `overlaps`.
template <typename Overlaps>
size_t countGroup(const std::vector<QualityBox>& boxes, uint32_t begin, uint32_t end,
                  Overlaps&& overlaps) {
  size_t found = 0;
  if (end - begin <= smallGroup) {
    for (uint32_t a = begin; a < end; ++a)
      for (uint32_t b = a + 1; b < end; ++b)
        if (overlaps(a, b)) ++found;
    return found;
  }
  const std::vector<QualityBox> group(boxes.begin() + begin, boxes.begin() + end);
  const std::vector<uint32_t> none;
  const quality::PairGrid grid(group, none, 1);
  return *grid.count([&](uint32_t a, uint32_t b) { return overlaps(begin + a, begin + b); }, 1);
}

// Pairs of overlapping siblings, and children outside their parent, over every family.
template <typename Overlaps, typename Outside>
void checkFamilies(const TreeHierarchy& tree, const std::vector<QualityBox>& boxes,
                   unsigned threads, Overlaps&& overlaps, Outside&& outside, TreemapQuality& q) {
  std::atomic<size_t> overlapping{0}, out{0};
  parallelFor(tree.size(), 4096, threads, [&](size_t b, size_t e) {
    size_t o = 0, x = 0;
    for (size_t v = b; v < e; ++v) {
      if (v > 0 && outside(tree.parent[v], uint32_t(v))) ++x;
      if (tree.childCount(uint32_t(v)) >= 2)
        o += countGroup(boxes, tree.childBegin[v], tree.childBegin[v + 1], overlaps);
    }
    overlapping += o;
    out += x;
  });
  q.siblingOverlaps = overlapping;
  q.outsideParent = out;
}

// Area of a polygon (positive when counter-clockwise).
double signedArea(const CoordVector& p) {
  double a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Coord &u = p[i], &v = p[(i + 1) % n];
    a += double(u.x) * v.y - double(v.x) * u.y;
  }
  return a / 2;
}

double perimeter(const CoordVector& p) {
  double length = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Coord &u = p[i], &v = p[(i + 1) % n];
    length += std::hypot(double(v.x) - u.x, double(v.y) - u.y);
  }
  return length;
}

struct Point {
  double x, y;
};

// The part of convex polygon `subject` inside convex polygon `clip` (both counter-clockwise).
std::vector<Point> clipConvex(std::vector<Point> subject, const std::vector<Point>& clip) {
  std::vector<Point> next;
  for (size_t i = 0, n = clip.size(); i < n && !subject.empty(); ++i) {
    const Point a = clip[i], b = clip[(i + 1) % n];
    auto side = [&](Point p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    next.clear();
    for (size_t k = 0, m = subject.size(); k < m; ++k) {
      const Point p = subject[k], r = subject[(k + 1) % m];
      const double sp = side(p), sr = side(r);
      if (sp >= 0) next.push_back(p);
      if ((sp >= 0) != (sr >= 0)) {
        const double t = sp / (sp - sr);
        next.push_back({p.x + t * (r.x - p.x), p.y + t * (r.y - p.y)});
      }
    }
    subject.swap(next);
  }
  return subject;
}

double area(const std::vector<Point>& p) {
  double a = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i)
    a += p[i].x * p[(i + 1) % n].y - p[(i + 1) % n].x * p[i].y;
  return std::abs(a) / 2;
}

// Counter-clockwise points of an outline, whatever its own orientation, less the corners
// within `merge` of the last one kept: two corners that rounding left a float apart make an
// edge of arbitrary direction, and clipping by its line would cut the polygon anywhere.
void points(const CoordVector& outline, double merge, std::vector<Point>& p) {
  p.clear();
  p.reserve(outline.size());
  const double merge2 = merge * merge;
  auto near = [&](Point a, Point b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= merge2;
  };
  for (const Coord& c : outline)
    if (const Point at{c.x, c.y}; p.empty() || !near(p.back(), at)) p.push_back(at);
  while (p.size() > 1 && near(p.back(), p.front()))
    p.pop_back();
  if (signedArea(outline) < 0) std::reverse(p.begin(), p.end());
}

std::vector<Point> points(const CoordVector& outline, double merge) {
  std::vector<Point> p;
  points(outline, merge, p);
  return p;
}

// How far `w` lies on the inner side of the line through `u` along (dx, dy), times the edge's
// length; `orientation` is the sign of the polygon's area.
double inward(const Coord& u, double dx, double dy, double orientation, const Coord& w) {
  return orientation * (dx * (double(w.y) - u.y) - dy * (double(w.x) - u.x));
}

// Whether every corner of `b` lies beyond the line of one edge of `a`, or at most `slack` inside
// it. Such polygons share at most a band `slack` wide along that edge, so the exact clip can be
// skipped.
bool beyondSomeEdge(const CoordVector& a, double orientation, const CoordVector& b, double slack) {
  for (size_t i = 0, n = a.size(); i < n; ++i) {
    const Coord &u = a[i], &v = a[(i + 1) % n];
    const double dx = double(v.x) - u.x, dy = double(v.y) - u.y;
    const double limit = slack * std::sqrt(dx * dx + dy * dy);
    if (!(limit > 0)) continue;
    if (std::all_of(b.begin(), b.end(),
                    [&](const Coord& w) { return inward(u, dx, dy, orientation, w) <= limit; }))
      return true;
  }
  return false;
}

// Whether every corner of `inner` lies inside every edge line of `outer`, or at most `slack`
// beyond it.
bool withinEdges(const CoordVector& outer, double orientation, const CoordVector& inner,
                 double slack) {
  for (size_t i = 0, n = outer.size(); i < n; ++i) {
    const Coord &u = outer[i], &v = outer[(i + 1) % n];
    const double dx = double(v.x) - u.x, dy = double(v.y) - u.y;
    const double limit = -slack * std::sqrt(dx * dx + dy * dy);
    for (const Coord& w : inner)
      if (inward(u, dx, dy, orientation, w) < limit) return false;
  }
  return true;
}

// Longer over shorter side of the smallest-area rectangle around a convex polygon: one of
// its sides lies along an edge of the polygon.
double polygonAspect(const std::vector<Point>& p) {
  double best = HUGE_VAL, ratio = 0;
  for (size_t i = 0, n = p.size(); i < n; ++i) {
    const Point a = p[i], b = p[(i + 1) % n];
    const double len = std::sqrt((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    if (!(len > 0)) continue;
    const double ux = (b.x - a.x) / len, uy = (b.y - a.y) / len;
    double lo = HUGE_VAL, hi = -HUGE_VAL, top = 0;
    for (const Point& c : p) {
      const double along = (c.x - a.x) * ux + (c.y - a.y) * uy;
      const double across = std::abs((c.x - a.x) * uy - (c.y - a.y) * ux);
      lo = std::min(lo, along), hi = std::max(hi, along), top = std::max(top, across);
    }
    const double w = hi - lo;
    if (w > 0 && top > 0 && w * top < best) best = w * top, ratio = std::max(w / top, top / w);
  }
  return ratio;
}

// Crossings among `count` segments, segment(i) giving the i-th; `boxes` is the room for their
// bounding boxes (a caller done with its own boxes lends them, which spares the memory).
template <typename Segment>
std::optional<size_t> countCrossings(size_t count, Segment&& segment,
                                     std::vector<QualityBox>& boxes, unsigned threads,
                                     uint64_t maxTests) {
  boxes.resize(count);
  std::vector<uint32_t> groups(count);
  parallelFor(count, 1 << 14, threads, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
      const QualitySegment& s = segment(i);
      boxes[i] = {std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1),
                  std::max(s.y0, s.y1)};
      groups[i] = s.from;
    }
  });
  const quality::PairGrid grid(boxes, groups, threads);
  return grid.count(
      [&](uint32_t a, uint32_t b) {
        const QualitySegment s = segment(a), t = segment(b);
        if (s.from == t.from || s.from == t.to || s.to == t.from || s.to == t.to) return false;
        return segmentsCross(s, t);
      },
      threads, maxTests);
}

} // namespace

bool segmentsCross(const QualitySegment& s, const QualitySegment& t) {
  if (std::max(s.x0, s.x1) < std::min(t.x0, t.x1) || std::max(t.x0, t.x1) < std::min(s.x0, s.x1) ||
      std::max(s.y0, s.y1) < std::min(t.y0, t.y1) || std::max(t.y0, t.y1) < std::min(s.y0, s.y1))
    return false;
  const int d1 = orientation(t.x0, t.y0, t.x1, t.y1, s.x0, s.y0);
  const int d2 = orientation(t.x0, t.y0, t.x1, t.y1, s.x1, s.y1);
  const int d3 = orientation(s.x0, s.y0, s.x1, s.y1, t.x0, t.y0);
  const int d4 = orientation(s.x0, s.y0, s.x1, s.y1, t.x1, t.y1);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

std::optional<size_t> countBoxOverlaps(const std::vector<QualityBox>& boxes, double tolerance,
                                       unsigned threads, uint64_t maxTests) {
  const std::vector<uint32_t> none;
  const quality::PairGrid grid(boxes, none, threads);
  return grid.count(
      [&](uint32_t a, uint32_t b) { return overlapBeyond(boxes[a], boxes[b], tolerance); }, threads,
      maxTests);
}

std::optional<size_t> countSegmentCrossings(const std::vector<QualitySegment>& segments,
                                            unsigned threads, uint64_t maxTests) {
  std::vector<QualityBox> boxes;
  return countCrossings(
      segments.size(), [&](size_t i) -> const QualitySegment& { return segments[i]; }, boxes,
      threads, maxTests);
}

TreemapQuality measureTreemap(const TreeHierarchy& tree, const LayoutProperty& layout,
                              const SizeProperty& sizes, unsigned threads) {
  TreemapQuality q;
  const size_t n = tree.size();
  if (n == 0) return q;
  std::vector<QualityBox> boxes(n);
  parallelFor(n, 1 << 14, threads, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
      const Size& s = sizes.getNodeValue(tree.nodes[i]);
      boxes[i] = boxAround(layout.getNodeValue(tree.nodes[i]), s.w, s.h);
    }
  });
  std::vector<double> ratios;
  double weighted = 0, areaSum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!tree.isLeaf(i)) continue;
    const double w = boxes[i].x1 - boxes[i].x0, h = boxes[i].y1 - boxes[i].y0;
    if (!(w > 0 && h > 0)) continue;
    const double r = std::max(w / h, h / w);
    ratios.push_back(r);
    weighted += r * w * h;
    areaSum += w * h;
  }
  summariseAspects(ratios, weighted, areaSum, q);
  const double tol = 1e-6 * std::max(boxes[0].x1 - boxes[0].x0, boxes[0].y1 - boxes[0].y0);
  checkFamilies(
      tree, boxes, threads,
      [&](uint32_t a, uint32_t b) { return overlapBeyond(boxes[a], boxes[b], tol); },
      [&](uint32_t p, uint32_t c) {
        const QualityBox &u = boxes[p], &v = boxes[c];
        return v.x0 < u.x0 - tol || v.y0 < u.y0 - tol || v.x1 > u.x1 + tol || v.y1 > u.y1 + tol;
      },
      q);
  return q;
}

NodeLinkQuality measureNodeLink(const TreeHierarchy& tree, const LayoutProperty& layout,
                                const SizeProperty* sizes, unsigned threads) {
  NodeLinkQuality q;
  const size_t n = tree.size();
  if (n == 0) return q;
  std::vector<QualityBox> boxes(n);
  std::vector<Coord> at(n);
  parallelFor(n, 1 << 14, threads, [&](size_t b, size_t e) {
    for (size_t i = b; i < e; ++i) {
      at[i] = layout.getNodeValue(tree.nodes[i]);
      const Size s = sizes ? sizes->getNodeValue(tree.nodes[i]) : Size(1, 1, 1);
      boxes[i] = boxAround(at[i], s.w, s.h);
    }
  });
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (const QualityBox& b : boxes)
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0), x1 = std::max(x1, b.x1),
    y1 = std::max(y1, b.y1);
  q.extent = {x1 - x0, y1 - y0};
  // A few hundred tests per element at most: a drawing too crowded for the grids is left
  // unmeasured rather than measured for minutes.
  const uint64_t budget = 256 * uint64_t(n) + (uint64_t(1) << 24);
  q.nodeOverlaps = countBoxOverlaps(boxes, 1e-6, threads, budget);
  // Edge i joins node i + 1 to its parent; the node boxes' memory holds the edges' boxes.
  auto edge = [&](size_t i) {
    const uint32_t child = uint32_t(i + 1), parent = tree.parent[child];
    const Coord &p = at[parent], &c = at[child];
    return QualitySegment{p.x, p.y, c.x, c.y, parent, child};
  };
  q.edgeCrossings = countCrossings(n - 1, edge, boxes, threads, budget);
  return q;
}

DrawingExtent measureExtent(const TreeHierarchy& tree, const LayoutProperty& layout,
                            const SizeProperty& sizes) {
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (node v : tree.nodes) {
    const Coord& c = layout.getNodeValue(v);
    const Size& s = sizes.getNodeValue(v);
    x0 = std::min(x0, c.x - s.w / 2.0), x1 = std::max(x1, c.x + s.w / 2.0);
    y0 = std::min(y0, c.y - s.h / 2.0), y1 = std::max(y1, c.y + s.h / 2.0);
  }
  if (tree.size() == 0) return {};
  return {x1 - x0, y1 - y0};
}

namespace {

// The aspect figures of the cells whose aspect is known (above zero), weighted by area.
// Summed in chunks of a fixed size, added in chunk order: the same figures on any number of
// threads.
void summariseLeafAspects(const std::vector<double>& aspects, const std::vector<double>& areas,
                          unsigned threads, TreemapQuality& q) {
  const size_t n = aspects.size();
  constexpr size_t Chunk = size_t(1) << 16;
  const size_t chunks = (n + Chunk - 1) / Chunk;
  std::vector<double> chunkWeighted(chunks), chunkArea(chunks);
  std::vector<size_t> chunkStart(chunks + 1, 0);
  parallelFor(chunks, 1, threads, [&](size_t b, size_t e) {
    for (size_t c = b; c < e; ++c) {
      double w = 0, a = 0;
      size_t count = 0;
      for (size_t i = c * Chunk, end = std::min(n, i + Chunk); i < end; ++i)
        if (const double r = aspects[i]; r > 0) w += r * areas[i], a += areas[i], ++count;
      chunkWeighted[c] = w, chunkArea[c] = a, chunkStart[c + 1] = count;
    }
  });
  double weighted = 0, areaSum = 0;
  for (size_t c = 0; c < chunks; ++c)
    weighted += chunkWeighted[c], areaSum += chunkArea[c], chunkStart[c + 1] += chunkStart[c];
  std::vector<double> ratios(chunkStart[chunks]);
  parallelFor(chunks, 1, threads, [&](size_t b, size_t e) {
    for (size_t c = b; c < e; ++c) {
      size_t at = chunkStart[c];
      for (size_t i = c * Chunk, end = std::min(n, i + Chunk); i < end; ++i)
        if (aspects[i] > 0) ratios[at++] = aspects[i];
    }
  });
  summariseAspects(ratios, weighted, areaSum, q);
}

} // namespace

TreemapQuality measurePolygonTreemap(const TreeHierarchy& tree, const CoordVectorProperty& polygons,
                                     unsigned threads) {
  TreemapQuality q;
  const size_t n = tree.size();
  if (n == 0) return q;
  std::vector<QualityBox> boxes(n);
  std::vector<double> areas(n), aspects(n, 0.0); // aspects of leaves of some area
  std::vector<int8_t> orientations(n);
  parallelFor(n, 1 << 12, threads, [&](size_t b, size_t e) {
    std::vector<Point> corners;
    for (size_t i = b; i < e; ++i) {
      const CoordVector& p = polygons.getNodeValue(tree.nodes[i]);
      QualityBox box{HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
      for (const Coord& c : p)
        box = {std::min(box.x0, double(c.x)), std::min(box.y0, double(c.y)),
               std::max(box.x1, double(c.x)), std::max(box.y1, double(c.y))};
      boxes[i] = p.size() >= 3 ? box : QualityBox{NAN, NAN, NAN, NAN};
      const double oriented = p.size() >= 3 ? signedArea(p) : 0.0;
      areas[i] = std::abs(oriented);
      orientations[i] = oriented < 0 ? -1 : 1;
      if (tree.isLeaf(uint32_t(i)) && areas[i] > 0) {
        points(p, 0, corners);
        aspects[i] = polygonAspect(corners);
      }
    }
  });
  summariseLeafAspects(aspects, areas, threads, q);
  // Outlines meet within the same tolerance as boxes do, a millionth of the drawing: the
  // area a cell may share with a neighbour, or have outside its parent, is a band that wide
  // along its outline. A share of the cell's own area would count the float rounding of
  // every small cell's corners.
  const QualityBox& all = boxes[0];
  const double tol = std::isnan(all.x0) ? 0 : 1e-6 * std::max(all.x1 - all.x0, all.y1 - all.y0);
  auto outline = [&](uint32_t i) -> const CoordVector& {
    return polygons.getNodeValue(tree.nodes[i]);
  };
  auto shared = [&](uint32_t a, uint32_t b) {
    return area(clipConvex(points(outline(a), tol), points(outline(b), tol)));
  };
  auto band = [&](uint32_t i) { return tol * perimeter(outline(i)); };
  // Most cells pass a quick test against edge lines: neighbours meet along an edge, and a child
  // keeps to its parent's edges. Siblings within a tenth of the tolerance of an edge line share
  // at most a twentieth of the band; a child is allowed that much beyond each of its parent's
  // k edges divided by k, so that all of them together stay within the band too.
  const double slack = tol / 10;
  checkFamilies(
      tree, boxes, threads,
      [&](uint32_t a, uint32_t b) {
        if (!(std::min(areas[a], areas[b]) > 0) || !overlapBeyond(boxes[a], boxes[b], tol))
          return false;
        if (beyondSomeEdge(outline(a), orientations[a], outline(b), slack) ||
            beyondSomeEdge(outline(b), orientations[b], outline(a), slack))
          return false;
        return shared(a, b) > std::min(band(a), band(b));
      },
      [&](uint32_t p, uint32_t c) {
        if (!(areas[c] > 0)) return false;
        const CoordVector& parent = outline(p);
        if (areas[p] > 0 &&
            withinEdges(parent, orientations[p], outline(c), slack / double(parent.size())))
          return false;
        return areas[c] - shared(c, p) > band(c);
      },
      q);
  return q;
}

} // namespace kst
