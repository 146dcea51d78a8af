// Test-only tool, outside the suite: lays out a few generated trees with each tree layout,
// and the Geo Treemap of two skewed trees, and draws them to PNG files for a person to look at.
//
//   layout-pictures OUTPUT_FOLDER
#include "TestTrees.h"
#include "cell_painter.h"

#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPolygonF>

#include <algorithm>
#include <iostream>
#include <memory>

namespace kst::test {

namespace {

// Maps layout coordinates to pixels, with a margin of 10. (x0, y0) is the lower left corner of the
// drawing: for size 900, y0 lands on pixel row 890 and larger y values move up.
struct View {
  double x0, y0, scale;
  QPointF map(double x, double y, int size) const {
    return {(x - x0) * scale + 10, size - 10 - (y - y0) * scale}; // y-up to y-down
  }
};

// Steps the hue by 47 degrees a level, so neighbouring levels differ clearly; it wraps at 360,
// which gives depth 8 the hue 376 - 360 = 16.
QColor depthColor(uint32_t depth) {
  return QColor::fromHsv(int(depth * 47) % 360, 140, 230);
}

// Runs one layout on the tree and draws what it left in the graph's view properties. The drawing
// style follows the kind of layout: boxes, polygons with label paths, or lines with ellipses.
void picture(TestTree& t, const std::string& algorithm, const std::string& file) {
  constexpr int size = 900;
  DataSet params;
  params.set("metric", randomMetric(t, 4));
  std::string error;
  TreeLayoutTraits traits;
  findTreeLayout(algorithm, traits);
  const bool general = !traits.propertyAlgorithm;
  auto* layout = t.graph->getLocalProperty(ViewLayout);
  // A failed layout is reported and skipped, and main goes on to the next picture.
  const bool ok = applyTreeLayout(*t.graph, algorithm, error, &params, nullptr, layout);
  if (!ok) {
    std::cerr << algorithm << ": " << error << "\n";
    return;
  }
  TreeHierarchy h;
  TreeHierarchy::build(*t.graph, nullptr, h, error);
  auto* sizes = t.graph->getLocalProperty(ViewSize);
  auto* polygons = t.graph->getLocalProperty(ViewPolygonCoords);
  auto* paths = t.graph->getLocalProperty(ViewLabelPaths);

  // The bounds start inverted so that the first node sets them. Positions are box centres, hence
  // half the size on either side.
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (node v : h.nodes) {
    const Coord& c = layout->getNodeValue(v);
    const Size& s = sizes->getNodeValue(v);
    x0 = std::min(x0, c.x - s.w / 2.0), x1 = std::max(x1, c.x + s.w / 2.0);
    y0 = std::min(y0, c.y - s.h / 2.0), y1 = std::max(y1, c.y + s.h / 2.0);
  }
  // One scale for both axes keeps the proportions. A drawing 440 wide and 220 high gets 880 / 440
  // = 2 and fills the width only. The 1e-9 keeps a drawing without extent from dividing by zero.
  const View view{x0, y0, (size - 20) / std::max(1e-9, std::max(x1 - x0, y1 - y0))};
  QImage image(size, size, QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  if (algorithm == SquarifiedTreeMapName) {
    // The boxes are opaque and painted in the order of h.nodes, so a nested box shows only if it
    // comes after the one around it.
    for (uint32_t i = 0; i < h.size(); ++i) {
      const Coord& c = layout->getNodeValue(h.nodes[i]);
      const Size& s = sizes->getNodeValue(h.nodes[i]);
      // The upper edge in layout terms, c.y + s.h / 2, is the smaller pixel row, so a is the top
      // left corner and b the bottom right.
      QPointF a = view.map(c.x - s.w / 2.0, c.y + s.h / 2.0, size);
      QPointF b = view.map(c.x + s.w / 2.0, c.y - s.h / 2.0, size);
      painter.setPen(QPen(Qt::black, 0.5));
      painter.setBrush(depthColor(h.depth[i]));
      painter.drawRect(QRectF(a, b));
    }
  } else if (general) {
    for (uint32_t i = 0; i < h.size(); ++i) {
      QPolygonF poly;
      for (const Coord& c : polygons->getNodeValue(h.nodes[i]))
        poly << view.map(c.x, c.y, size);
      painter.setPen(QPen(Qt::black, 0.5));
      painter.setBrush(depthColor(h.depth[i]));
      painter.drawPolygon(poly);
      QPolygonF path;
      for (const Coord& c : paths->getNodeValue(h.nodes[i]))
        path << view.map(c.x, c.y, size);
      painter.setPen(QPen(QColor(200, 0, 0, 120), 0.5));
      painter.drawPolyline(path);
    }
  } else {
    // Lines go first so that the ellipses cover their ends. The loop starts at 1 because entry 0
    // is the root, which has no parent to join.
    painter.setPen(QPen(Qt::darkGray, 0.8));
    for (uint32_t i = 1; i < h.size(); ++i) {
      const Coord& a = layout->getNodeValue(h.nodes[h.parent[i]]);
      const Coord& b = layout->getNodeValue(h.nodes[i]);
      painter.drawLine(view.map(a.x, a.y, size), view.map(b.x, b.y, size));
    }
    painter.setPen(QPen(Qt::black, 0.5));
    for (uint32_t i = 0; i < h.size(); ++i) {
      const Coord& c = layout->getNodeValue(h.nodes[i]);
      const Size& s = sizes->getNodeValue(h.nodes[i]);
      painter.setBrush(depthColor(h.depth[i]));
      QPointF a = view.map(c.x - s.w / 2.0, c.y + s.h / 2.0, size);
      QPointF b = view.map(c.x + s.w / 2.0, c.y - s.h / 2.0, size);
      painter.drawEllipse(QRectF(a, b));
    }
  }
  // Painting has to be finished before the image is saved.
  painter.end();
  image.save(QString::fromStdString(file));
  std::cout << file << "\n";
}

// The Geo Treemap's cells of a generated tree, weighted by its "metric".
void geoPicture(Graph* tree, const std::string& file) {
  // Takes ownership of the raw pointer, so the tree is freed on each way out.
  std::unique_ptr<Graph> g(tree);
  DataSet parameters;
  parameters.set("metric", g->getProperty<DoubleProperty>("metric"));
  std::string error;
  if (!g->applyAlgorithm("Geo Treemap", error, &parameters)) {
    std::cerr << "Geo Treemap: " << error << "\n";
    return;
  }
  if (!paintCells(*g, file)) {
    std::cerr << file << ": not written\n";
    return;
  }
  std::cout << file << "\n";
}

} // namespace

} // namespace kst::test

int main(int argc, char** argv) {
  using namespace kst;
  using namespace kst::test;
  if (argc != 2) {
    std::cerr << "usage: layout-pictures OUTPUT_FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  for (const char* algorithm :
       {SquarifiedTreeMapName, SunBurstName, BubbleTreeName, ImprovedWalkerName, TreeRadialName}) {
    std::string stem = algorithm;
    // Spaces in a layout's name become hyphens in the file name, so "A B" gives "A-B-random.png".
    std::replace(stem.begin(), stem.end(), ' ', '-');
    {
      // Each picture gets a newly made tree, as picture writes its metric and layout results into
      // the graph.
      TestTree t = makeTree("random", randomParents(160, 21, 25));
      picture(t, algorithm, folder + "/" + stem + "-random.png");
    }
    {
      TestTree t = makeTree("complete", completeParents(3, 4));
      picture(t, algorithm, folder + "/" + stem + "-complete.png");
    }
  }
  geoPicture(randomTree(600, 8, 1, Weights::Skewed), folder + "/Geo-Treemap-random-skewed.png");
  geoPicture(starTree(300, 2, Weights::Skewed), folder + "/Geo-Treemap-star-skewed.png");
  return 0;
}
