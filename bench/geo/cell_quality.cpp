/*
 * Compares the areas of a treemap's cells with the shares their weights call for. It lists the
 * nodes from the source down, sums the leaf weights upwards, then goes through the list twice
 * more, for the area errors and for the proportions of the leaf cells.
 */
#include "cell_quality.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace kst::bench {

namespace {
// Shoelace formula: the modulo closes the outline, the absolute value makes its direction
// irrelevant, and an empty outline gives 0.
double area(const CoordVector& outline) {
  double twice = 0;
  for (size_t i = 0; i < outline.size(); ++i) {
    const Coord& p = outline[i];
    const Coord& q = outline[(i + 1) % outline.size()];
    twice += double(p.x) * q.y - double(q.x) * p.y;
  }
  return std::abs(twice) / 2;
}
} // namespace

CellQuality measureCells(Graph& graph, const DoubleProperty& metric) {
  std::vector<node> order{graph.findSourceNode()};
  // The list grows while it is walked, which puts parents before their children. This needs a
  // tree: a cycle would never end.
  for (size_t i = 0; i < order.size(); ++i)
    graph.forEachOutEdge(order[i], [&](edge e) { order.push_back(graph.target(e)); });
  std::vector<double> weight(graph.getRoot()->numberOfNodes() + order.size(), 0);
  // Backwards, so that a node's sum is complete before it is added to its parent's.
  for (size_t i = order.size(); i-- > 0;) {
    const node n = order[i];
    if (graph.outdeg(n) == 0) {
      const double v = metric.getNodeValue(n);
      weight[n.id] = std::isfinite(v) && v > 0 ? v : 0;
    }
    graph.forEachInEdge(n, [&](edge e) { weight[graph.source(e).id] += weight[n.id]; });
  }
  auto* polygons = graph.getProperty(ViewPolygonCoords);
  CellQuality q;
  double sum = 0, absolute = 0, shares = 0;
  size_t count = 0;
  for (node p : order) {
    if (graph.outdeg(p) < 2 || weight[p.id] <= 0) continue;
    const double parentArea = area(polygons->getNodeValue(p));
    graph.forEachOutEdge(p, [&](edge e) {
      const node c = graph.target(e);
      if (weight[c.id] <= 0) return;
      // In a parent of area 100, weights 3 and 1 call for 75 and 25; a first cell of 70 is off by
      // 5, a relative error of 0.067.
      const double share = parentArea * weight[c.id] / weight[p.id];
      const double error = std::abs(area(polygons->getNodeValue(c)) - share);
      q.maxError = std::max(q.maxError, error / share);
      sum += error / share;
      absolute += error;
      shares += share;
      ++count;
    });
  }
  double aspects = 0;
  size_t leaves = 0;
  for (node n : order) {
    const CoordVector& outline = polygons->getNodeValue(n);
    if (graph.outdeg(n) != 0 || outline.size() < 3) continue;
    float minX = outline[0].x, maxX = minX, minY = outline[0].y, maxY = minY;
    for (const Coord& c : outline) {
      minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
      minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    const double w = maxX - minX, h = maxY - minY;
    if (w <= 0 || h <= 0) continue;
    aspects += std::max(w / h, h / w);
    ++leaves;
  }
  q.aspectMean = leaves ? aspects / double(leaves) : 0;
  q.meanError = count ? sum / double(count) : 0;
  q.totalError = shares > 0 ? absolute / shares : 0;
  return q;
}

} // namespace kst::bench
