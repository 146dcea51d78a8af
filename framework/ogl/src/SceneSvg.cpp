/*
 * Writes a scene as an SVG document, element by element through a sink, so the markup of the nodes
 * and edges is not gathered in memory. The level of detail first selects what is worth drawing;
 * drawnEdges then puts the selected edges in z order, and writeSceneSvg merges them with the node
 * runs and the polygons, which come straight from the scene data. Later elements cover earlier
 * ones, so the order of writing is the stacking order. Outlines, labels and the overlay come last,
 * painted by Qt into a buffer and copied in as one group.
 */
#include "SceneSvg.h"

#include "LabelPainter.h"
#include "LevelOfDetail.h"
#include "SceneData.h"
#include "StyleOutlines.h"
#include "SvgStream.h"
#include "ViewTransform.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Style.h>

#include <QBuffer>
#include <QPainter>
#include <QSvgGenerator>
#include <algorithm>
#include <cassert>
#include <cmath>

namespace kst {
namespace {

// A rectangle in picture pixels; x and y are its upper left corner.
struct Box {
  double x, y, w, h;
};

void rect(SvgStream& svg, const Box& b, const Color& fill) {
  svg.open("rect").attribute("x", b.x).attribute("y", b.y).attribute("width", b.w);
  svg.attribute("height", b.h).paint("fill", fill).close();
}

// "M x y h w v h h -w z": a rectangle as path data.
void rectPath(SvgStream& svg, const Box& b) {
  svg.markup("M ");
  svg.number(b.x);
  svg.markup(" ");
  svg.number(b.y);
  svg.markup(" h ");
  svg.number(b.w);
  svg.markup(" v ");
  svg.number(b.h);
  svg.markup(" h ");
  svg.number(-b.w);
  svg.markup(" z ");
}

// Adds attributes to the element being written, so it must be called between that element's open
// and close.
void stroke(SvgStream& svg, const Color& color, double width) {
  svg.paint("stroke", color).attribute("stroke-width", width);
}

// Writes one node as its fill and, where nodeBorder gives a width above zero, its border. Polygons
// return early because they are drawn from their outline, not from a box. Circles also return
// early, as their border is a stroke on the ellipse itself.
void writeNode(SvgStream& svg, const SceneData& d, const NodeItem& item, const ViewTransform& v) {
  float borderWidth = 0;
  Color borderColor;
  nodeBorder(item, d, v.zoom, borderWidth, borderColor);
  if (item.shape == PolygonGlyphId) {
    svg.open("polygon");
    svg.markup(" points=\"");
    bool first = true;
    for (const Coord& p : d.polygons[size_t(item.polygon)].outline) {
      const QPointF q = v.map(p);
      if (!first) svg.markup(" ");
      first = false;
      svg.number(q.x());
      svg.markup(",");
      svg.number(q.y());
    }
    svg.markup("\"");
    svg.paint("fill", item.fill);
    if (borderWidth > 0) stroke(svg, borderColor, borderWidth);
    svg.close();
    return;
  }
  const QPointF c = v.map(item.center);
  double w = item.w * v.zoom, h = item.h * v.zoom;
  // Nodes that are not nested keep a minimum size, so they stay visible however far the view is
  // zoomed out. Nested ones keep their true size, since growing them would cover their neighbours.
  if (!item.nested) w = std::max(w, style::MinNodePixels), h = std::max(h, style::MinNodePixels);
  const Box box{c.x() - w / 2, c.y() - h / 2, w, h};
  // A nested node this small is its plain fill, without border, frame or title band.
  if (item.nested && std::min(w, h) < FlatNodePixels) {
    rect(svg, box, item.fill);
    return;
  }
  switch (item.shape) {
  case CircleGlyphId:
    svg.open("ellipse").attribute("cx", c.x()).attribute("cy", c.y());
    svg.attribute("rx", w / 2).attribute("ry", h / 2).paint("fill", item.fill);
    if (borderWidth > 0) stroke(svg, borderColor, borderWidth);
    svg.close();
    return;
  case WindowGlyphId: {
    rect(svg, box, item.fill);
    // The frame and title band: the box less its inside, one even-odd path.
    const double f = std::min(w, h) * WindowFrame, top = std::max(h * WindowTitle, double(f));
    // The opening left inside the frame. With a box of 100x60, a frame of 4 and a title band of
    // 10, it is 92 wide and 46 high (60 - 10 - 4). When nothing is left in either direction, the
    // inner rectangle is omitted and the frame colour fills the whole box.
    const double ix = box.x + f, iy = box.y + top, iw = w - 2 * f, ih = h - top - f;
    svg.open("path");
    svg.markup(" d=\"");
    rectPath(svg, box);
    if (iw > 0 && ih > 0) rectPath(svg, Box{ix, iy, iw, ih});
    svg.markup("\" fill-rule=\"evenodd\"");
    svg.paint("fill", borderColor).close();
    break;
  }
  default:
    rect(svg, box, item.fill);
    break;
  }
  // Windows and plain rectangles get their border as a separate unfilled rectangle, written last
  // so that the frame does not cover it.
  if (borderWidth > 0) {
    svg.open("rect").attribute("x", box.x).attribute("y", box.y).attribute("width", box.w);
    svg.attribute("height", box.h).markup(" fill=\"none\"");
    stroke(svg, borderColor, borderWidth);
    svg.close();
  }
}

// An edge's line through `points` (indices into SceneData::edgePoints).
template <typename Points>
void writeEdge(SvgStream& svg, const SceneData& d, const EdgeItem& e, const ViewTransform& v,
               const Points& points, double width) {
  svg.open("path");
  svg.markup(" d=\"");
  bool first = true;
  for (uint32_t i : points) {
    const QPointF p = v.map(d.edgePoints[i]);
    // The first point starts the path and the others extend it, so the points must come in order
    // along the edge.
    svg.markup(first ? "M " : " L ");
    first = false;
    svg.number(p.x());
    svg.markup(" ");
    svg.number(p.y());
  }
  svg.markup("\" fill=\"none\" stroke-linecap=\"round\" stroke-linejoin=\"round\"");
  stroke(svg, e.color, width);
  svg.close();
}

// Lets writeEdge loop over a full edge's consecutive point indices without building a vector:
// first 5 and count 3 give 5, 6, 7. It has just what a range-based for loop needs.
struct IndexRange {
  uint32_t first, count;
  struct Iterator {
    uint32_t i;
    uint32_t operator*() const { return i; }
    Iterator& operator++() { return ++i, *this; }
    bool operator!=(const Iterator& o) const { return i != o.i; }
  };
  Iterator begin() const { return {first}; }
  Iterator end() const { return {first + count}; }
};

// A drawn edge: a full line, or a thinned one whose kept points are `lineSegments` pairs.
struct DrawnEdge {
  uint32_t edge;
  bool thin;
  size_t firstSegment, segments; // into EdgeSelection::lineSegments, by pairs
};

// Joins full and thinned edges into one list sorted by z. The thinned lines share one flat array
// of index pairs, so each one's part is found by walking to the pair that ends at its last point.
// This needs `lines` in the same order as their segments. For lines over points 0 to 3 and 4 to 6
// with pairs (0,2) (2,3) (4,6), the first takes two pairs from 0 and the second one pair from 2.
std::vector<DrawnEdge> drawnEdges(const SceneData& d, const EdgeSelection& s) {
  std::vector<DrawnEdge> out;
  out.reserve(s.quads.size() + s.lines.size());
  for (uint32_t e : s.quads)
    out.push_back({e, false, 0, 0});
  // Each thinned line's segments follow one another from its first point to its last.
  size_t pair = 0;
  for (uint32_t e : s.lines) {
    const EdgeItem& item = d.edges[e];
    const uint32_t last = item.firstPoint + item.pointCount - 1;
    const size_t first = pair;
    while (pair * 2 < s.lineSegments.size() && s.lineSegments[pair * 2 + 1] != last)
      ++pair;
    assert(pair * 2 < s.lineSegments.size() && "a thinned line ends at its last point");
    // Steps past the closing pair, so it counts in this line's segments and the next line starts
    // after it.
    ++pair;
    out.push_back({e, true, first, pair - first});
  }
  // The sort is stable, so edges of equal z keep the list's order, the full ones before the
  // thinned ones.
  std::stable_sort(out.begin(), out.end(), [&](const DrawnEdge& a, const DrawnEdge& b) {
    return d.edges[a.edge].z < d.edges[b.edge].z;
  });
  return out;
}

// A full line keeps all its points and is at least one pixel wide; a thinned one is always exactly
// one pixel wide.
void writeDrawnEdge(SvgStream& svg, const SceneData& d, const EdgeSelection& s,
                    const DrawnEdge& drawn, const ViewTransform& v) {
  const EdgeItem& e = d.edges[drawn.edge];
  if (!drawn.thin) {
    writeEdge(svg, d, e, v, IndexRange{e.firstPoint, e.pointCount},
              std::max(1.0, e.width * v.zoom));
    return;
  }
  // Each segment starts where the one before ended, so the first start and then every end give the
  // polyline: pairs (0,2) (2,3) become 0, 2, 3.
  std::vector<uint32_t> points{s.lineSegments[drawn.firstSegment * 2]};
  for (size_t k = drawn.firstSegment; k < drawn.firstSegment + drawn.segments; ++k)
    points.push_back(s.lineSegments[k * 2 + 1]);
  writeEdge(svg, d, e, v, points, 1.0);
}

// Cells under a pixel or so, one per pixel (the topmost): one pixel of their fill each, as the
// other back ends draw them. They do not overlap, so they are written row by row, a stretch
// of neighbours of one colour as one rectangle.
void writePoints(SvgStream& svg, const SceneData& d, const ViewTransform& v, const uint32_t* points,
                 size_t count) {
  struct Pixel {
    double x, y;
    uint32_t node;
  };
  std::vector<Pixel> pixels;
  pixels.reserve(count);
  for (size_t k = 0; k < count; ++k) {
    const QPointF p = v.map(d.nodes[points[k]].center);
    pixels.push_back({std::floor(p.x()), std::floor(p.y()), points[k]});
  }
  // Sorting by row and then column puts neighbouring pixels side by side in the list, which the
  // merging below relies on. The drawing order is lost, which does no harm as long as no two share
  // a pixel.
  std::sort(pixels.begin(), pixels.end(),
            [](const Pixel& a, const Pixel& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
  for (size_t k = 0; k < pixels.size();) {
    const Color& fill = d.nodes[pixels[k].node].fill;
    // Extends the stretch while the row and colour stay the same and x grows by exactly one.
    // Pixels of one colour at x 4, 5, 6 and 8 become a rectangle 3 wide at 4 and another 1 wide at
    // 8.
    size_t end = k + 1;
    while (end < pixels.size() && pixels[end].y == pixels[k].y &&
           pixels[end].x == pixels[end - 1].x + 1 && d.nodes[pixels[end].node].fill == fill)
      ++end;
    rect(svg, Box{pixels[k].x, pixels[k].y, double(end - k), 1}, fill);
    k = end;
  }
}

// Compares the stored bounds with the view, in scene coordinates, where top is the larger y.
// Bounds that only touch the view's edge count as visible.
bool visiblePolygon(const SceneData& d, const NodeItem& item, const ViewTransform& v) {
  const PolygonItem& p = d.polygons[size_t(item.polygon)];
  return p.maxX >= v.left() && p.minX <= v.right() && p.maxY >= v.bottom() && p.minY <= v.top();
}

// The style's outlines and labels and the overlay, painted by QPainter: their count is
// bounded by the picture's area (labels never overlap and are at least the legible size;
// outlines are a few pixels across at least), so they are drawn in memory and their markup
// is written as one group.
void writePaintedLayer(SvgStream& svg, const GlScene& scene, const SceneData* d, QSize size,
                       const SceneOverlay& overlay) {
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  // Without scene data there is no style layer, so only an overlay gives a reason to go on. A
  // non-null `d` also means that the composite exists, which the call below depends on.
  if (!d && !overlay) return;
  QByteArray painted;
  {
    QBuffer buffer(&painted);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    // The painter, the generator and the buffer are destroyed in that order when the block ends,
    // which completes the document in `painted` before it is searched.
    QPainter painter(&generator);
    if (d)
      paintStyleLayer(*composite, ViewTransform::of(scene, size), scene.getBackgroundColor(),
                      painter);
    if (overlay) overlay(painter, size);
  }
  // The painted document's content, without its own root element.
  const int root = painted.indexOf("<svg");
  // The content starts after the > that ends the root's start tag, not at the first > of the
  // document, which belongs to the XML declaration.
  const int open = root < 0 ? -1 : painted.indexOf('>', root);
  const int close = painted.lastIndexOf("</svg>");
  if (open < 0 || close < open) return;
  const QByteArray body = painted.mid(open + 1, close - open - 1);
  svg.markup("<g>\n");
  svg.markup(xmlCharacters(std::string_view(body.constData(), size_t(body.size()))));
  svg.markup("</g>\n");
}

} // namespace

// Writes the root, the background, the merged elements and then the painted layer. The size is not
// checked here, so callers must do that first. Success or failure is known only from finish, at
// the end.
bool writeSceneSvg(const GlScene& scene, QSize size, const ByteSink& sink, std::string& error,
                   const SceneOverlay& overlay) {
  SvgStream svg(sink);
  svg.markup("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n");
  svg.open("svg").attribute("width", size.width()).attribute("height", size.height());
  svg.markup(" viewBox=\"0 0 ");
  svg.number(size.width());
  svg.markup(" ");
  svg.number(size.height());
  svg.markup("\" xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\"");
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  if (composite && !composite->getRenderingParametersPointer()->isAntialiased())
    svg.attribute("shape-rendering", "crispEdges");
  svg.content();
  svg.markup("\n");
  rect(svg, Box{0, 0, double(size.width()), double(size.height())}, scene.getBackgroundColor());

  // Without a composite the picture is the background and, if given, the overlay.
  const SceneData* d = composite ? &sceneDataOf(*composite) : nullptr;
  if (d) {
    const GlGraphRenderingParameters& params = *composite->getRenderingParametersPointer();
    const ViewTransform v = ViewTransform::of(scene, size);
    NodeSelection nodes;
    std::vector<uint32_t> pixelOwner;
    if (params.isDisplayNodes()) selectNodes(*d, v, nodes, pixelOwner);
    // Swapping with an empty vector gives the memory back before the edges are selected; clear()
    // would keep the capacity.
    std::vector<uint32_t>().swap(pixelOwner);
    EdgeSelection edges;
    if (params.isDisplayEdges()) selectEdges(*d, v, edges);
    const std::vector<DrawnEdge> edgeOrder = drawnEdges(*d, edges);

    // Edges and nodes in one z order; at equal z a node covers an edge. Polygons are not in
    // the selection: they are drawn where they come in the nodes' order.
    size_t nextEdge = 0;
    // Writes the waiting edges whose z is not above the given one. With edges at 0, 1 and 2, a
    // node at 1 first brings out the edges at 0 and 1, and the last one waits. The shared
    // `nextEdge` only moves forward, so no edge is written twice.
    auto edgesUpTo = [&](float z) {
      while (nextEdge < edgeOrder.size() && d->edges[edgeOrder[nextEdge].edge].z <= z)
        writeDrawnEdge(svg, *d, edges, edgeOrder[nextEdge++], v);
    };
    // Writes the visible polygons with a node index below `end`, each after the edges that belong
    // under it. `next` lives in the lambda and carries over between calls, so each node is looked
    // at once.
    auto polygonsBefore = [&, next = uint32_t(0)](uint32_t end) mutable {
      for (; next < end; ++next) {
        const NodeItem& item = d->nodes[next];
        if (item.shape != PolygonGlyphId || item.polygon < 0 || !visiblePolygon(*d, item, v))
          continue;
        edgesUpTo(item.center.z);
        writeNode(svg, *d, item, v);
      }
    };
    // A run is a stretch of one of the two selection lists, chosen by its kind, and must not be
    // empty, because its first and last entries are read at once. Polygons with an index below the
    // first node go before the run.
    for (const NodeRun& run : nodes.runs) {
      const std::vector<uint32_t>& list = run.kind == NodeRun::Quad ? nodes.quads : nodes.points;
      const uint32_t first = list[run.first], last = list[run.first + run.count - 1];
      polygonsBefore(first);
      edgesUpTo(d->nodes[first].center.z);
      // A run of points is written as a whole, since writePoints reorders it, so no edge is placed
      // between its pixels. In a run of quads the edges are brought up to each node's z in turn.
      if (run.kind == NodeRun::Point) {
        writePoints(svg, *d, v, &list[run.first], run.count);
      } else {
        for (uint32_t k = run.first; k < run.first + run.count; ++k) {
          edgesUpTo(d->nodes[list[k]].center.z);
          writeNode(svg, *d, d->nodes[list[k]], v);
        }
      }
      polygonsBefore(last + 1);
    }
    // Polygons after the last run, or all the visible ones when there are no runs. With nodes
    // switched off, none are written.
    if (params.isDisplayNodes()) polygonsBefore(uint32_t(d->nodes.size()));
    while (nextEdge < edgeOrder.size())
      writeDrawnEdge(svg, *d, edges, edgeOrder[nextEdge++], v);
  }
  // Written after everything else, so that labels and the overlay lie on top.
  writePaintedLayer(svg, scene, d, size, overlay);
  svg.end("svg");
  return svg.finish(error);
}

} // namespace kst
