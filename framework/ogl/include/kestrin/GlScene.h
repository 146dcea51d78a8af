// The scene: one graph composite seen through a 2-D camera.
//
// The camera looks at `center` (scene coordinates) with `zoom` pixels per scene unit into a
// viewport (pixels). Screen coordinates are those of the widget: origin at the top-left
// corner of the viewport, y pointing down; scene y points up. A scene is a plain object:
// it needs no OpenGL context and no widget, so a view can build, fit and query it before
// any window exists, and image export can draw it without a display.
#pragma once

#include <kestrin/Element.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/Types.h>

#include <QPointF>
#include <QRectF>
#include <functional>
#include <memory>
#include <vector>

namespace kst {

struct Viewport {
  int x = 0, y = 0, width = 800, height = 600;
  friend bool operator==(const Viewport&, const Viewport&) = default;
};

class Camera {
public:
  Coord getCenter() const { return center_; }
  void setCenter(const Coord& center) { center_ = center; }
  // Pixels per scene unit; always positive.
  double getZoom() const { return zoom_; }
  void setZoom(double pixelsPerUnit);

private:
  Coord center_;
  double zoom_ = 1;
};

class GlScene {
public:
  GlScene();
  ~GlScene();
  GlScene(const GlScene&) = delete;
  GlScene& operator=(const GlScene&) = delete;

  // --- content --------------------------------------------------------------------------
  // Null until a composite is set. The scene owns its composite; setting one deletes the
  // previous one.
  GlGraphComposite* getGlGraphComposite() const { return composite_.get(); }
  void setGlGraphComposite(std::unique_ptr<GlGraphComposite> composite);
  Graph* getGraph() const;

  Color getBackgroundColor() const { return background_; }
  void setBackgroundColor(const Color& color);

  // --- camera ---------------------------------------------------------------------------
  Camera& getCamera() { return camera_; }
  const Camera& getCamera() const { return camera_; }
  Viewport getViewport() const { return viewport_; }
  void setViewport(const Viewport& viewport);

  // Fits the composite's bounding box into the viewport with a small margin; an empty scene
  // centres on the origin at zoom 1.
  void centerScene();
  // Multiplies the zoom by `factor`, keeping the scene point under `screenAnchor` fixed.
  void zoomBy(double factor, const QPointF& screenAnchor);
  // Moves the picture by (dx, dy) pixels.
  void translateBy(double dxPixels, double dyPixels);
  // Shows the scene rectangle between the two corners as large as the viewport allows.
  void zoomToSceneRect(const Coord& a, const Coord& b);

  QPointF sceneToScreen(const Coord& scenePoint) const;
  Coord screenToScene(const QPointF& screenPoint) const;
  // The part of the scene that the viewport shows.
  void visibleSceneRect(Coord& min, Coord& max) const;

  // --- picking --------------------------------------------------------------------------
  // The topmost drawn node whose glyph covers the screen point; invalid when none.
  node pickNode(const QPointF& screenPoint) const;
  // Every drawn node whose box meets the screen rectangle, bottom to top.
  std::vector<node> pickNodes(const QRectF& screenRect) const;
  // The topmost drawn edge passing within `tolerance` pixels of the point; invalid when
  // none (or when edges are hidden).
  edge pickEdge(const QPointF& screenPoint, double tolerance = 3) const;

  // --- change notification --------------------------------------------------------------
  // Called when the content changes (graph events, parameters, background) and needs a
  // redraw; the widget showing the scene sets it.
  void setRedrawHandler(std::function<void()> handler) { redraw_ = std::move(handler); }
  void requestRedraw() const;

private:
  std::unique_ptr<GlGraphComposite> composite_;
  Camera camera_;
  Viewport viewport_;
  Color background_{255, 255, 255, 255};
  std::function<void()> redraw_;
};

} // namespace kst
