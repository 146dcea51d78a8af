// The painter back end: draws a scene with QPainter on any device (raster image, SVG).
#include "LabelPainter.h"
#include "LevelOfDetail.h"
#include "SceneData.h"
#include "StyleOutlines.h"
#include "TextureCache.h"
#include "ViewTransform.h"

#include <kestrin/GlScene.h>
#include <kestrin/QtColor.h>
#include <kestrin/SceneImage.h>
#include <kestrin/Style.h>

#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

namespace kst {

namespace {

void paintEdge(QPainter& painter, const SceneData& d, const EdgeItem& e, const ViewTransform& v) {
  if (e.pointCount < 2) return;
  QPainterPath path(v.map(d.edgePoints[e.firstPoint]));
  for (uint32_t i = 1; i < e.pointCount; ++i)
    path.lineTo(v.map(d.edgePoints[e.firstPoint + i]));
  QPen pen(toQColor(e.color), std::max(1.0, e.width * v.zoom));
  pen.setCapStyle(Qt::RoundCap);
  pen.setJoinStyle(Qt::RoundJoin);
  painter.setPen(pen);
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(path);
}

// The edges of a dense raster picture, as the OpenGL back end draws them: those at most
// ThinEdgePixels wide as one-pixel lines thinned to what moves them by more than
// LineTolerancePixels, one polyline per edge, the pen set once for a run of one colour.
class ThinLines {
public:
  ThinLines(QPainter& painter, const SceneData& d, const ViewTransform& v)
      : painter_(painter), d_(d), v_(v) {
    const SceneRect visible(v, 2);
    size_t segments = 0;
    for (const EdgeItem& e : d.edges) {
      const double grow = e.width / 2.0;
      if (e.pointCount >= 2 &&
          visible.meets(e.minX - grow, e.minY - grow, e.maxX + grow, e.maxY + grow))
        segments += e.pointCount - 1;
    }
    dense_ = segments > LineLodSegments;
  }
  // False when the edge is not drawn as a thin line.
  bool add(const EdgeItem& e) {
    if (!dense_ || e.width * v_.zoom > ThinEdgePixels) return false;
    if (!(e.color == color_) || !penSet_) {
      QPen pen(toQColor(e.color), 1);
      pen.setCapStyle(Qt::FlatCap);
      painter_.setPen(pen);
      painter_.setBrush(Qt::NoBrush);
      color_ = e.color;
      penSet_ = true;
    }
    segments_.clear();
    appendThinnedLine(d_, e, v_, segments_);
    line_.clear();
    for (size_t k = 0; k + 1 < segments_.size(); k += 2) {
      if (line_.empty()) line_.push_back(v_.map(d_.edgePoints[segments_[k]]));
      line_.push_back(v_.map(d_.edgePoints[segments_[k + 1]]));
    }
    painter_.drawPolyline(line_.data(), int(line_.size()));
    return true;
  }
  // Another element was drawn with the painter: the pen is set again for the next line.
  void flush() { penSet_ = false; }

private:
  QPainter& painter_;
  const SceneData& d_;
  const ViewTransform& v_;
  bool dense_ = false;
  Color color_;
  bool penSet_ = false;
  std::vector<uint32_t> segments_;
  std::vector<QPointF> line_;
};

void fillTextured(QPainter& painter, const QRectF& r, const NodeItem& item, const SceneData& d,
                  bool vector) {
  painter.fillRect(r, toQColor(item.fill));
  if (item.texture < 0 || vector) return;
  const QImage& tex = textureImage(d.texturePaths[size_t(item.texture)]);
  if (tex.isNull()) return;
  // The texture modulates the fill colour, as in the OpenGL renderer.
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Multiply);
  painter.setOpacity(item.fill.a / 255.0);
  painter.drawImage(r, tex);
  painter.restore();
}

void paintNode(QPainter& painter, const SceneData& d, const NodeItem& item, const ViewTransform& v,
               bool vector) {
  QPointF c = v.map(item.center);
  double w = item.w * v.zoom, h = item.h * v.zoom;
  if (!item.nested) w = std::max(w, style::MinNodePixels), h = std::max(h, style::MinNodePixels);
  QRectF r(c.x() - w / 2, c.y() - h / 2, w, h);
  // The OpenGL back end's level of detail: a cell under a pixel or so is one pixel of its
  // fill (the topmost one drawn wins), a small one its plain fill.
  if (!vector && item.nested && item.shape != PolygonGlyphId) {
    if (w < PointNodePixels && h < PointNodePixels) {
      painter.fillRect(QRectF(std::floor(c.x()), std::floor(c.y()), 1, 1), toQColor(item.fill));
      return;
    }
    if (std::min(w, h) < FlatNodePixels) {
      painter.fillRect(r, toQColor(item.fill));
      return;
    }
  }
  float borderWidth = 0;
  Color borderColor;
  nodeBorder(item, d, v.zoom, borderWidth, borderColor);
  QPen border = borderWidth > 0 ? QPen(toQColor(borderColor), borderWidth) : QPen(Qt::NoPen);
  border.setJoinStyle(Qt::MiterJoin);
  switch (item.shape) {
  case CircleGlyphId: {
    painter.setPen(border);
    painter.setBrush(toQColor(item.fill));
    painter.drawEllipse(r);
    if (item.texture >= 0 && !vector) {
      QPainterPath clip;
      clip.addEllipse(r);
      painter.save();
      painter.setClipPath(clip, Qt::IntersectClip);
      fillTextured(painter, r, item, d, vector);
      painter.restore();
    }
    break;
  }
  case PolygonGlyphId: {
    const PolygonItem& poly = d.polygons[size_t(item.polygon)];
    QPolygonF q;
    for (const Coord& p : poly.outline)
      q << v.map(p);
    painter.setPen(border);
    painter.setBrush(toQColor(item.fill));
    painter.drawPolygon(q);
    break;
  }
  case WindowGlyphId: {
    fillTextured(painter, r, item, d, vector);
    double f = std::min(w, h) * WindowFrame, t = h * WindowTitle;
    QColor frame = toQColor(borderColor);
    painter.fillRect(QRectF(r.left(), r.top(), w, std::max(t, f)), frame);
    painter.fillRect(QRectF(r.left(), r.bottom() - f, w, f), frame);
    painter.fillRect(QRectF(r.left(), r.top(), f, h), frame);
    painter.fillRect(QRectF(r.right() - f, r.top(), f, h), frame);
    if (borderWidth > 0) {
      painter.setPen(border);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(r);
    }
    break;
  }
  case SquareGlyphId:
    fillTextured(painter, r, item, d, vector);
    if (borderWidth > 0) {
      painter.setPen(border);
      painter.setBrush(Qt::NoBrush);
      painter.drawRect(r);
    }
    break;
  }
}

// Tests the node's bounding box in scene units, y up, against the rectangle the picture shows;
// touching its border counts as visible. A polygon's box comes from its outline, which must have
// at least one point because outline[0] starts the search.
bool visible(const NodeItem& item, const SceneData& d, const ViewTransform& v) {
  if (item.polygon >= 0) {
    const auto& outline = d.polygons[size_t(item.polygon)].outline;
    float x0 = outline[0].x, x1 = x0, y0 = outline[0].y, y1 = y0;
    for (const Coord& p : outline) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y),
      y1 = std::max(y1, p.y);
    }
    return x1 >= v.left() && x0 <= v.right() && y1 >= v.bottom() && y0 <= v.top();
  }
  return item.center.x + item.w / 2 >= v.left() && item.center.x - item.w / 2 <= v.right() &&
         item.center.y + item.h / 2 >= v.bottom() && item.center.y - item.h / 2 <= v.top();
}

} // namespace

void paintScene(const GlScene& scene, QPainter& painter, QSize size) {
  ViewTransform v = ViewTransform::of(scene, size);
  Color bg = scene.getBackgroundColor();
  painter.fillRect(QRectF(0, 0, size.width(), size.height()), toQColor(bg));
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  if (!composite) return;
  const SceneData& d = sceneDataOf(*composite);
  const GlGraphRenderingParameters& params = *composite->getRenderingParametersPointer();
  bool vector = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::SVG;
  painter.setRenderHint(QPainter::Antialiasing, params.isAntialiased());

  // Edges and nodes in one z order; at equal z a node covers an edge.
  std::vector<uint32_t> edgeOrder;
  if (params.isDisplayEdges()) {
    edgeOrder.resize(d.edges.size());
    std::iota(edgeOrder.begin(), edgeOrder.end(), 0u);
    std::stable_sort(edgeOrder.begin(), edgeOrder.end(),
                     [&](uint32_t a, uint32_t b) { return d.edges[a].z < d.edges[b].z; });
  }
  // A raster picture has the OpenGL back end's level of detail (see LevelOfDetail.h); a vector
  // one keeps every element.
  std::vector<uint8_t> crowded;
  if (!vector) crowdedNodeLinkNodes(d, v, crowded);
  {
    std::optional<ThinLines> thin;
    if (!vector && !edgeOrder.empty()) thin.emplace(painter, d, v);
    auto edgeAt = [&](size_t k) {
      const EdgeItem& e = d.edges[edgeOrder[k]];
      if (!thin || !thin->add(e)) paintEdge(painter, d, e, v);
    };
    size_t nextEdge = 0;
    if (params.isDisplayNodes()) {
      for (uint32_t i = 0; i < d.nodes.size(); ++i) {
        const NodeItem& item = d.nodes[i];
        while (nextEdge < edgeOrder.size() && d.edges[edgeOrder[nextEdge]].z <= item.center.z)
          edgeAt(nextEdge++);
        if ((!crowded.empty() && crowded[i]) || !visible(item, d, v)) continue;
        if (thin) thin->flush();
        paintNode(painter, d, item, v, vector);
      }
    }
    while (nextEdge < edgeOrder.size())
      edgeAt(nextEdge++);
  }
  paintStyleLayer(*composite, v, bg, painter);
}

} // namespace kst
