// Ink and intrusion figures of drawings with bends, for tests, benchmarks and `kestrin bundle`.
#include "bundling/RoutingGrid.h"

#include <kestrin/EdgeBundling.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kst {

// Each pixel counts once however many lines cross it, so edges that share a path share its ink;
// the count times the pixel side gives a length in drawing units. With lo (0,0), hi (100,50) and
// resolution 100 a pixel is 1 wide, and a line from (0,0) to (10,0) marks 11 pixels: ink 11, also
// when drawn twice.
double polylineInk(const std::vector<CoordVector>& polylines, Coord lo, Coord hi,
                   unsigned resolution) {
  resolution = std::max(1u, resolution);
  const double w = double(hi.x) - lo.x, h = double(hi.y) - lo.y;
  double side = std::max(w, h);
  // A drawing on one point has no extent; side 1 keeps the pixel size above zero. The negated test
  // also catches NaN.
  if (!(side > 0) || !std::isfinite(side)) side = 1;
  const double pixel = side / resolution;
  // A point exactly on hi falls one past the last full pixel (index 100 for width 100 and pixel
  // 1), hence more columns and rows than the quotient.
  const size_t nx = size_t(std::max(0.0, w) / pixel) + 2, ny = size_t(std::max(0.0, h) / pixel) + 2;
  std::vector<uint8_t> covered(nx * ny, 0);
  size_t count = 0;
  auto mark = [&](double x, double y) {
    const double fx = (x - lo.x) / pixel, fy = (y - lo.y) / pixel;
    // Written so that NaN fails too: such values and negative ones must not reach the casts to
    // size_t below.
    if (!(fx >= 0 && fy >= 0 && fx < double(nx) && fy < double(ny))) return;
    uint8_t& c = covered[size_t(fy) * nx + size_t(fx)];
    count += c == 0;
    c = 1;
  };
  for (const CoordVector& line : polylines) {
    for (size_t i = 0; i < line.size(); ++i) {
      const Coord& a = line[i];
      if (i == 0 || line.size() == 1) mark(a.x, a.y);
      if (i == 0) continue;
      const Coord& p = line[i - 1];
      const double len = std::hypot(double(a.x) - p.x, double(a.y) - p.y);
      if (!std::isfinite(len)) continue;
      // Samples lie at most half a pixel apart, so a segment leaves no gaps, though it may miss a
      // pixel it only clips at a corner. The start was marked by the previous step.
      const size_t steps = size_t(std::ceil(len / (0.5 * pixel))) + 1;
      for (size_t k = 1; k <= steps; ++k) {
        const double t = double(k) / double(steps);
        mark(p.x + (a.x - p.x) * t, p.y + (a.y - p.y) * t);
      }
    }
  }
  return double(count) * pixel;
}

// Intrusions count bends, not segments: a segment that crosses a box with no bend inside it goes
// unnoticed.
BundlingQuality measureBundling(const Graph& graph, const LayoutProperty& layout,
                                const SizeProperty& size, unsigned resolution) {
  BundlingQuality q;
  constexpr float inf = std::numeric_limits<float>::infinity();
  Coord lo(inf, inf), hi(-inf, -inf);
  auto grow = [&](const Coord& c) {
    lo = Coord(std::min(lo.x, c.x), std::min(lo.y, c.y));
    hi = Coord(std::max(hi.x, c.x), std::max(hi.y, c.y));
  };
  for (node n : graph.nodes())
    grow(layout.getNodeValue(n));
  for (edge e : graph.edges())
    for (const Coord& c : layout.getEdgeValue(e))
      grow(c);
  if (graph.nodes().empty()) return q;

  std::vector<CoordVector> bent, straight;
  for (edge e : graph.edges()) {
    const Coord s = layout.getNodeValue(graph.source(e)), t = layout.getNodeValue(graph.target(e));
    CoordVector line{s};
    const CoordVector& bends = layout.getEdgeValue(e);
    line.insert(line.end(), bends.begin(), bends.end());
    line.push_back(t);
    bent.push_back(std::move(line));
    straight.push_back({s, t});
  }
  // Both drawings use the same box and resolution, hence the same pixel size, or their ratio would
  // mean nothing.
  q.ink = polylineInk(bent, lo, hi, resolution);
  q.straightInk = polylineInk(straight, lo, hi, resolution);
  q.inkRatio = q.straightInk > 0 ? q.ink / q.straightInk : 1;

  // Intrusions: boxes bucketed on a uniform grid over the drawing.
  const std::vector<node>& nodes = graph.nodes();
  // About one bucket per node: 100 nodes give a 10 by 10 grid.
  const size_t g = std::max<size_t>(1, size_t(std::sqrt(double(nodes.size()))));
  const double w = std::max(1e-12, double(hi.x) - lo.x), h = std::max(1e-12, double(hi.y) - lo.y);
  auto bucket = [&](double v, double origin, double extent) {
    const double f = (v - origin) / extent * double(g);
    // Clamping puts whatever sticks out beyond the node centres and bends into the border buckets;
    // v at the far end gives g and lands in g - 1.
    return size_t(std::clamp(f, 0.0, double(g - 1)));
  };
  std::vector<bundling::NodeBox> boxes(nodes.size());
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    const Coord p = layout.getNodeValue(nodes[i]);
    const Size s = size.getNodeValue(nodes[i]);
    boxes[i] = {{p.x, p.y}, std::abs(s.w) / 2.0, std::abs(s.h) / 2.0};
  }
  // Boxes that hold others (a treemap's inner cells) are crossed by design.
  const std::vector<char> obstacle = bundling::obstacleBoxes(boxes);
  std::vector<std::vector<uint32_t>> buckets(g * g);
  for (uint32_t i = 0; i < nodes.size(); ++i) {
    if (!obstacle[i]) continue;
    const Coord p = layout.getNodeValue(nodes[i]);
    const double hw = boxes[i].halfW, hh = boxes[i].halfH;
    // A box enters every bucket it touches, so a bend needs to look only in its own.
    for (size_t by = bucket(p.y - hh, lo.y, h); by <= bucket(p.y + hh, lo.y, h); ++by)
      for (size_t bx = bucket(p.x - hw, lo.x, w); bx <= bucket(p.x + hw, lo.x, w); ++bx)
        buckets[by * g + bx].push_back(i);
  }
  for (edge e : graph.edges()) {
    const node s = graph.source(e), t = graph.target(e);
    for (const Coord& c : layout.getEdgeValue(e)) {
      for (uint32_t i : buckets[bucket(c.y, lo.y, h) * g + bucket(c.x, lo.x, w)]) {
        if (nodes[i] == s || nodes[i] == t) continue;
        const Coord p = layout.getNodeValue(nodes[i]);
        const Size sz = size.getNodeValue(nodes[i]);
        // Strict, so a bend on a box's border is no intrusion.
        if (std::abs(double(c.x) - p.x) < std::abs(sz.w) / 2.0 &&
            std::abs(double(c.y) - p.y) < std::abs(sz.h) / 2.0) {
          ++q.intrusions;
          // A bend inside several overlapping boxes counts once.
          break;
        }
      }
    }
  }
  return q;
}

} // namespace kst
