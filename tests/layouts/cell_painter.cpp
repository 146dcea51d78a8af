/*
 * Paints the outline polygons of a graph's nodes to a PNG, taking the z of each node's layout
 * position as its depth. One pass finds the bounds and the greatest depth, a sort puts shallow
 * cells first so that deeper ones are painted over them, and a last pass draws.
 */
#include "cell_painter.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <limits>

namespace kst::test {

bool paintCells(Graph& graph, const std::string& path, int pixels) {
  auto* polygons = graph.getProperty(ViewPolygonCoords);
  auto* layout = graph.getProperty(ViewLayout);
  float minX = std::numeric_limits<float>::max(), minY = minX, maxX = -minX, maxY = -minX;
  unsigned maxDepth = 0;
  std::vector<node> order = graph.getNodes();
  for (node n : order) {
    for (const Coord& c : polygons->getNodeValue(n)) {
      minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
      minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    maxDepth = std::max(maxDepth, unsigned(layout->getNodeValue(n).z));
  }
  // The bounds are still inverted when no node has an outline; nothing is written then.
  if (minX > maxX) return false;
  std::stable_sort(order.begin(), order.end(), [&](node a, node b) {
    return layout->getNodeValue(a).z < layout->getNodeValue(b).z;
  });

  QImage image(pixels, pixels, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  const double margin = 10, span = std::max(maxX - minX, maxY - minY);
  const double scale = (pixels - 2 * margin) / (span > 0 ? span : 1);
  for (node n : order) {
    const CoordVector& outline = polygons->getNodeValue(n);
    if (outline.size() < 3) continue;
    QPolygonF polygon;
    for (const Coord& c : outline)
      polygon << QPointF(margin + (c.x - minX) * scale, pixels - margin - (c.y - minY) * scale);
    const int depth = int(layout->getNodeValue(n).z);
    // Hue from the top-level branch, so the first subdivision stays readable.
    node branch = n;
    // Climbs first parents until the next one has no parent itself. For root -> A -> B -> C, C
    // climbs to B, then A, and stops there.
    for (std::vector<node> up = graph.getInNodes(branch); !up.empty() && graph.indeg(up[0]) > 0;
         up = graph.getInNodes(branch))
      branch = up[0];
    const int hue = int(branch.id * 137 % 360);
    // The + 1 avoids dividing by zero when all cells have depth 0.
    painter.setBrush(QColor::fromHsv(hue, 60 + 150 * depth / int(maxDepth + 1), 250 - 12 * depth));
    painter.setPen(QPen(QColor(40, 40, 40), std::max(0.4, 3.0 - depth)));
    painter.drawPolygon(polygon);
  }
  painter.end();
  return image.save(QString::fromStdString(path), "PNG");
}

} // namespace kst::test
