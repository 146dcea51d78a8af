// The mapping from scene to image pixels used while drawing one picture: the scene's camera
// scaled uniformly to the picture's size.
#pragma once

#include <kestrin/GlScene.h>

#include <QPointF>
#include <QSize>
#include <algorithm>

namespace kst {

struct ViewTransform {
  double cx = 0, cy = 0, zoom = 1; // scene centre, pixels per scene unit
  int width = 1, height = 1;       // picture size in pixels

  static ViewTransform of(const GlScene& scene, QSize size) {
    ViewTransform t;
    Viewport vp = scene.getViewport();
    t.width = std::max(1, size.width());
    t.height = std::max(1, size.height());
    double scale = std::min(double(t.width) / vp.width, double(t.height) / vp.height);
    t.cx = scene.getCamera().getCenter().x;
    t.cy = scene.getCamera().getCenter().y;
    t.zoom = scene.getCamera().getZoom() * scale;
    return t;
  }
  QPointF map(double x, double y) const {
    return QPointF(width / 2.0 + (x - cx) * zoom, height / 2.0 - (y - cy) * zoom);
  }
  QPointF map(const Coord& c) const { return map(c.x, c.y); }
  // Scene rectangle shown by the picture.
  double left() const { return cx - width / 2.0 / zoom; }
  double right() const { return cx + width / 2.0 / zoom; }
  double bottom() const { return cy - height / 2.0 / zoom; }
  double top() const { return cy + height / 2.0 / zoom; }
};

} // namespace kst
