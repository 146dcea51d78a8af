/*
 * Builds small graphs with positions and box sizes, runs the bundling plug-in on them, and reads
 * the result back as polylines, midpoints or a PNG. The three generators fill plain vectors of
 * positions, sizes and index pairs, and makeDrawing turns these into a graph whose node and edge
 * handles keep the order of the vectors. bundle works on that graph in place, and polyline then
 * joins the node positions with the bends held in the layout property. Random generators take a
 * seed, so a case can be repeated.
 */
#include "bundling_fixture.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>

namespace kst::test {

Drawing makeDrawing(const std::vector<Coord>& positions, const std::vector<Size>& sizes,
                    const std::vector<std::pair<unsigned, unsigned>>& edges) {
  // The layout and size pointers are obtained from the graph and may be used only while it lives.
  // Moving a Drawing leaves them valid, because the graph stays at its heap address.
  Drawing d;
  d.graph.reset(newGraph());
  d.layout = d.graph->getProperty(ViewLayout);
  d.size = d.graph->getProperty(ViewSize);
  // Needs at least as many sizes as positions. The pairs in `edges` are indices into `positions`,
  // not node ids.
  for (size_t i = 0; i < positions.size(); ++i) {
    d.nodes.push_back(d.graph->addNode());
    d.layout->setNodeValue(d.nodes.back(), positions[i]);
    d.size->setNodeValue(d.nodes.back(), sizes[i]);
  }
  for (auto [s, t] : edges)
    d.edges.push_back(d.graph->addEdge(d.nodes[s], d.nodes[t]));
  return d;
}

bool bundle(Drawing& d, DataSet parameters, PluginProgress* progress, std::string* error) {
  std::string message;
  // The data set was taken by value, so the plug-in gets a private copy. The message is handed on
  // after success as well as after failure.
  const bool ok = d.graph->applyAlgorithm("Edge bundling", message, &parameters, progress);
  if (error) *error = message;
  return ok;
}

Drawing twoClusterStar(unsigned count) {
  std::vector<Coord> pos;
  std::vector<Size> sizes;
  std::vector<std::pair<unsigned, unsigned>> edges;
  for (unsigned i = 0; i < count; ++i) {
    pos.push_back({0, float(i) * 3});
    pos.push_back({150, float(i) * 3});
    // One size for each of the two nodes just added, so node 2i is on the left and 2i + 1 on the
    // right: i = 3 gives node 6 at (0, 9) and node 7 at (150, 9).
    sizes.insert(sizes.end(), 2, Size(1.5f, 1.5f, 1));
    edges.push_back({2 * i, 2 * i + 1});
  }
  return makeDrawing(pos, sizes, edges);
}

Drawing clusteredRandom(unsigned clusters, unsigned perCluster, unsigned edgeCount, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0, 1);
  std::vector<Coord> pos;
  std::vector<Size> sizes;
  const float radius = 100;
  for (unsigned c = 0; c < clusters; ++c) {
    const float angle = 6.2831853f * float(c) / float(clusters);
    const Coord centre(radius * std::cos(angle), radius * std::sin(angle));
    for (unsigned i = 0; i < perCluster; ++i) {
      // The square root spreads the points evenly over the disc; a plain factor would crowd them
      // at the centre. A draw of 0.25 gives r = 7.5, half the radius, which encloses a quarter of
      // the area.
      const float r = 15 * std::sqrt(unit(rng)), a = 6.2831853f * unit(rng);
      pos.push_back(centre + Coord(r * std::cos(a), r * std::sin(a)));
      sizes.push_back(Size(1, 1, 1));
    }
  }
  std::vector<std::pair<unsigned, unsigned>> edges;
  std::uniform_int_distribution<unsigned> pick(0, perCluster - 1), cluster(0, clusters - 1);
  for (unsigned e = 0; e < edgeCount; ++e) {
    const unsigned a = cluster(rng);
    // Odd edges stay in their group. Even ones move on by 1 to clusters - 1 places, so they can't
    // come back to `a`: with 6 clusters, a = 4 and a draw of 3, (4 + 1 + 3) % 6 = 2. At least two
    // clusters are needed, or the inner modulo divides by zero.
    const unsigned b = e % 2 ? a : (a + 1 + cluster(rng) % (clusters - 1)) % clusters;
    edges.push_back({a * perCluster + pick(rng), b * perCluster + pick(rng)});
  }
  return makeDrawing(pos, sizes, edges);
}

Drawing obstacleGrid(unsigned side, unsigned edgeCount, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Coord> pos;
  std::vector<Size> sizes;
  for (unsigned y = 0; y < side; ++y)
    for (unsigned x = 0; x < side; ++x) {
      pos.push_back({float(x) * 10, float(y) * 10});
      sizes.push_back(Size(6, 6, 1));
    }
  std::uniform_int_distribution<unsigned> pick(0, side * side - 1);
  std::vector<std::pair<unsigned, unsigned>> edges;
  // Loops are drawn again, while parallel edges may occur. `side` must be at least 2 if edges are
  // wanted, since a single node would never give a valid pair.
  while (edges.size() < edgeCount) {
    const unsigned a = pick(rng), b = pick(rng);
    if (a != b) edges.push_back({a, b});
  }
  return makeDrawing(pos, sizes, edges);
}

CoordVector polyline(const Drawing& d, edge e) {
  CoordVector line{d.layout->getNodeValue(d.graph->source(e))};
  const CoordVector& bends = d.layout->getEdgeValue(e);
  line.insert(line.end(), bends.begin(), bends.end());
  line.push_back(d.layout->getNodeValue(d.graph->target(e)));
  return line;
}

Coord midPoint(const CoordVector& line) {
  double total = 0;
  for (size_t i = 1; i < line.size(); ++i)
    total += (line[i] - line[i - 1]).norm();
  // Walks along the line until half its length is used up. For (0,0), (4,0), (4,6) the half is 5:
  // the first segment takes 4, and the remaining 1 of 6 gives (4, 1).
  double left = total / 2;
  for (size_t i = 1; i < line.size(); ++i) {
    const double len = (line[i] - line[i - 1]).norm();
    // The test for a positive length avoids dividing zero by zero when points coincide. A line
    // without any length ends at the fallback, its first point, so `line` must not be empty.
    if (len >= left && len > 0) return line[i - 1] + (line[i] - line[i - 1]) * float(left / len);
    left -= len;
  }
  return line.front();
}

void writePng(const Drawing& d, const std::string& name) {
  const char* dir = std::getenv("KESTRIN_TEST_PNG_DIR");
  if (!dir || !*dir) return;
  const auto [lo, hi] = d.layout->getBoundingBox();
  // One scale for both axes keeps the proportions. The tiny lower bound avoids a division by zero
  // when everything lies on one point.
  const double side = std::max({double(hi.x - lo.x), double(hi.y - lo.y), 1e-9});
  const int pixels = 900, margin = 30;
  const double scale = (pixels - 2 * margin) / side;
  QImage image(pixels, pixels, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  auto map = [&](const Coord& c) {
    // Image rows grow downwards, so y is flipped: the lower left corner of the bounding box lands
    // on pixel (30, 870).
    return QPointF(margin + (c.x - lo.x) * scale, pixels - margin - (c.y - lo.y) * scale);
  };
  painter.setPen(QPen(QColor(200, 30, 30, 60), 1.2));
  for (edge e : d.edges) {
    const CoordVector line = polyline(d, e);
    QPainterPath path(map(line.front()));
    for (size_t i = 1; i < line.size(); ++i)
      path.lineTo(map(line[i]));
    painter.drawPath(path);
  }
  painter.setPen(QPen(Qt::black, 0.8));
  painter.setBrush(QColor(120, 160, 220, 160));
  // Boxes come after the edges and are partly transparent, so a line running through a box still
  // shows.
  for (node n : d.nodes) {
    const Coord c = d.layout->getNodeValue(n);
    const Size s = d.size->getNodeValue(n);
    const QPointF p = map(c);
    painter.drawRect(
        QRectF(p.x() - s.w * scale / 2, p.y() - s.h * scale / 2, s.w * scale, s.h * scale));
  }
  painter.end();
  image.save(QString::fromStdString(std::string(dir) + "/" + name + ".png"));
}

} // namespace kst::test
