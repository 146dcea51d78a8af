/*
 * Keeps the view state over one composite of drawable data and answers which nodes and edges lie
 * under a screen position. Screen points are pixels with y growing downwards, scene points are
 * units with y growing upwards, and sceneToScreen and screenToScene convert between them for
 * navigation and picking. The navigation methods change the camera and then ask for a redraw,
 * which Camera::setZoom alone does not do. Without a composite, picking finds nothing and centring
 * falls back to the origin at zoom 1.
 */
#include "kestrin/GlScene.h"

#include "SceneData.h"

#include <kestrin/Graph.h>
#include <kestrin/Style.h>

#include <algorithm>
#include <cassert>
#include <cmath>

namespace kst {

// A NaN, infinite, zero or negative value leaves the old zoom in place, because the coordinate
// conversions divide by it.
void Camera::setZoom(double pixelsPerUnit) {
  if (std::isfinite(pixelsPerUnit) && pixelsPerUnit > 0)
    zoom_ = std::clamp(pixelsPerUnit, 1e-12, 1e12);
}

GlScene::GlScene() = default;
GlScene::~GlScene() = default;

void GlScene::setGlGraphComposite(std::unique_ptr<GlGraphComposite> composite) {
  composite_ = std::move(composite);
  // The handler captures this scene's address, while the scene owns the composite that holds the
  // handler.
  if (composite_) composite_->setChangeHandler([this] { requestRedraw(); });
  requestRedraw();
}

Graph* GlScene::getGraph() const {
  return composite_ ? composite_->getGraph() : nullptr;
}

void GlScene::setBackgroundColor(const Color& color) {
  background_ = color;
  requestRedraw();
}

void GlScene::setViewport(const Viewport& viewport) {
  viewport_ = viewport;
  // With a side of 0, zoomToSceneRect could compute a zoom of 0, which setZoom would ignore.
  viewport_.width = std::max(1, viewport_.width);
  viewport_.height = std::max(1, viewport_.height);
}

void GlScene::centerScene() {
  Coord min, max;
  if (!composite_ || !composite_->getBoundingBox(min, max)) {
    camera_.setCenter(Coord());
    camera_.setZoom(1);
    requestRedraw();
    return;
  }
  // Room for unscaled labels, whose size in pixels does not follow the zoom: half the
  // widest label on each side (estimated without fonts), at most a fifth of the view.
  double padX = 0, padY = 0;
  const GlGraphRenderingParameters& p = *composite_->getRenderingParametersPointer();
  if (p.isDisplayLabels() && !p.isLabelScaled()) {
    // Half a label is taken as 0.6 of the font size per character: 20 characters at size 10 ask
    // for 120 pixels, which a view 400 wide cuts to 80. Fitted labels and labels on a path are
    // left out.
    for (const LabelItem& l : sceneDataOf(*composite_).labels) {
      if (l.path >= 0 || l.fitted) continue;
      padX = std::max(padX, 0.6 * l.fontSize * l.text.size());
      padY = std::max(padY, 0.6 * l.fontSize);
    }
  }
  padX = std::min(padX, viewport_.width / 5.0);
  padY = std::min(padY, viewport_.height / 5.0);
  const style::Framing f = style::frame(min, max, viewport_.width, viewport_.height, padX, padY);
  camera_.setCenter(f.center);
  camera_.setZoom(f.zoom);
  requestRedraw();
}

void GlScene::zoomBy(double factor, const QPointF& anchor) {
  if (!(factor > 0) || !std::isfinite(factor)) return;
  // Measures the scene point under the anchor before and after zooming, then moves the centre by
  // the difference so that the point stays put. With centre 0, zoom 1 and an anchor 100 pixels
  // right of the middle, factor 2 changes the point from 100 to 50, so the centre moves to 50.
  // Reading the camera again also keeps this right when setZoom clamps.
  Coord before = screenToScene(anchor);
  camera_.setZoom(camera_.getZoom() * factor);
  Coord after = screenToScene(anchor);
  Coord c = camera_.getCenter();
  camera_.setCenter(Coord(c.x + before.x - after.x, c.y + before.y - after.y, c.z));
  requestRedraw();
}

void GlScene::translateBy(double dx, double dy) {
  Coord c = camera_.getCenter();
  double z = camera_.getZoom();
  // The content follows the drag, so the centre moves against it; y has the opposite sign because
  // the axes differ. At zoom 2, dy = 10 raises the centre by 5 units.
  camera_.setCenter(Coord(float(c.x - dx / z), float(c.y + dy / z), c.z));
  requestRedraw();
}

void GlScene::zoomToSceneRect(const Coord& a, const Coord& b) {
  double w = std::abs(double(a.x) - b.x), h = std::abs(double(a.y) - b.y);
  camera_.setCenter(Coord((a.x + b.x) / 2, (a.y + b.y) / 2, 0));
  if (w > 0 || h > 0) {
    // A side without extent gets a huge zoom so that the other side decides. A 100 by 50 rectangle
    // in an 800 by 600 view gives 8 and 12, and the smaller one shows it whole. If both sides are
    // 0, only the centre changes.
    double zx = w > 0 ? viewport_.width / w : 1e300, zy = h > 0 ? viewport_.height / h : 1e300;
    camera_.setZoom(std::min(zx, zy));
  }
  requestRedraw();
}

QPointF GlScene::sceneToScreen(const Coord& p) const {
  double z = camera_.getZoom();
  Coord c = camera_.getCenter();
  return QPointF(viewport_.width / 2.0 + (double(p.x) - c.x) * z,
                 viewport_.height / 2.0 - (double(p.y) - c.y) * z);
}

Coord GlScene::screenToScene(const QPointF& s) const {
  double z = camera_.getZoom();
  Coord c = camera_.getCenter();
  return Coord(float(c.x + (s.x() - viewport_.width / 2.0) / z),
               float(c.y - (s.y() - viewport_.height / 2.0) / z), 0);
}

void GlScene::visibleSceneRect(Coord& min, Coord& max) const {
  // The bottom-left of the screen is the scene's minimum corner, since y is flipped.
  Coord a = screenToScene(QPointF(0, viewport_.height)),
        b = screenToScene(QPointF(viewport_.width, 0));
  min = Coord(a.x, a.y, 0);
  max = Coord(b.x, b.y, 0);
}

namespace {

// Even-odd test: each outline side crossed by a ray towards larger x toggles the result. The first
// condition also rules out horizontal sides, so the division never sees a zero height.
bool insidePolygon(const std::vector<Coord>& poly, float x, float y) {
  bool in = false;
  for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const Coord &a = poly[i], &b = poly[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

bool covers(const SceneData& d, const NodeItem& item, const Coord& p, double slack) {
  double dx = p.x - item.center.x, dy = p.y - item.center.y;
  double hw = item.w / 2 + slack, hh = item.h / 2 + slack;
  switch (item.shape) {
  case CircleGlyphId:
    return hw > 0 && hh > 0 && (dx * dx) / (hw * hw) + (dy * dy) / (hh * hh) <= 1;
  case PolygonGlyphId:
    return insidePolygon(d.polygons[size_t(item.polygon)].outline, p.x, p.y);
  default:
    return std::abs(dx) <= hw && std::abs(dy) <= hh;
  }
}

// Projects p onto the line and clamps to the ends: for a = (0,0), b = (10,0), p = (13,4), t is cut
// from 1.3 to 1 and the distance is 5. A segment of zero length counts as the point a.
double segmentDistance(const QPointF& p, const QPointF& a, const QPointF& b) {
  QPointF ab = b - a, ap = p - a;
  double len2 = ab.x() * ab.x() + ab.y() * ab.y();
  double t = len2 > 0 ? std::clamp((ap.x() * ab.x() + ap.y() * ab.y()) / len2, 0.0, 1.0) : 0.0;
  QPointF q = a + ab * t - p;
  return std::hypot(q.x(), q.y());
}

} // namespace

node GlScene::pickNode(const QPointF& screenPoint) const {
  if (!composite_ || !composite_->getRenderingParameters().isDisplayNodes()) return node();
  const SceneData& d = sceneDataOf(*composite_);
  Coord p = screenToScene(screenPoint);
  // Half a pixel of slack, so tiny nodes can still be hit.
  double slack = 0.5 / camera_.getZoom();
  // Nodes are stored in drawing order, so searching backwards finds the topmost one first.
  for (auto it = d.nodes.rbegin(); it != d.nodes.rend(); ++it)
    if (covers(d, *it, p, slack)) return it->n;
  return node();
}

std::vector<node> GlScene::pickNodes(const QRectF& screenRect) const {
  std::vector<node> result;
  if (!composite_ || !composite_->getRenderingParameters().isDisplayNodes()) return result;
  const SceneData& d = sceneDataOf(*composite_);
  // Normalizing accepts a rectangle dragged in any direction. The test below compares bounding
  // boxes, so a node counts when its box merely touches the rectangle, whatever its shape.
  QRectF r = screenRect.normalized();
  Coord a = screenToScene(r.bottomLeft()), b = screenToScene(r.topRight());
  for (const NodeItem& item : d.nodes) {
    if (item.center.x + item.w / 2 < a.x || item.center.x - item.w / 2 > b.x) continue;
    if (item.center.y + item.h / 2 < a.y || item.center.y - item.h / 2 > b.y) continue;
    result.push_back(item.n);
  }
  return result;
}

edge GlScene::pickEdge(const QPointF& screenPoint, double tolerance) const {
  if (!composite_ || !composite_->getRenderingParameters().isDisplayEdges()) return edge();
  const SceneData& d = sceneDataOf(*composite_);
  const Coord p = screenToScene(screenPoint);
  for (auto it = d.edges.rbegin(); it != d.edges.rend(); ++it) {
    double halfWidth = std::max(0.5, it->width * camera_.getZoom() / 2);
    // The box of the line first: most edges are far from the point.
    double reach = (tolerance + halfWidth + 1) / camera_.getZoom();
    if (p.x < it->minX - reach || p.x > it->maxX + reach || p.y < it->minY - reach ||
        p.y > it->maxY + reach)
      continue;
    for (uint32_t i = 1; i < it->pointCount; ++i) {
      // Distances are taken in screen pixels, so the tolerance feels the same at every zoom.
      QPointF a = sceneToScreen(d.edgePoints[it->firstPoint + i - 1]),
              b = sceneToScreen(d.edgePoints[it->firstPoint + i]);
      if (segmentDistance(screenPoint, a, b) <= tolerance + halfWidth) return it->e;
    }
  }
  return edge();
}

void GlScene::requestRedraw() const {
  if (redraw_) redraw_();
}

} // namespace kst
