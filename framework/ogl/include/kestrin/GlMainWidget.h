// The OpenGL widget that shows a scene and takes the user's input.
//
// Interactors install themselves as event filters on the widget and move the scene's
// camera; they draw their own marks (a zoom rectangle, ...) through an overlay, painted
// with a QPainter over the finished scene. `draw()` asks for a repaint; it never paints
// synchronously. The widget draws with OpenGL 3.3 (core profile) vertex buffers: one
// instanced draw call for the node glyphs and one for the edge segments; labels and
// overlays go through a QPainter on the same framebuffer.
//
// Image export (`createPicture`, `saveImage`) renders the scene at any size, off screen.
#pragma once

// moc cannot parse the C++20 standard headers that the core includes.
#ifndef Q_MOC_RUN
#include <kestrin/GlScene.h>
#endif

#include <QImage>
#include <QOpenGLWidget>
#include <memory>
#include <string>
#include <vector>

class QPainter;

namespace kst {

class GlMainWidget;
class GlRenderer;

// Something drawn over the scene, in screen coordinates.
class GlOverlay {
public:
  virtual ~GlOverlay() = default;
  virtual void drawOverlay(GlMainWidget* widget, QPainter& painter) = 0;
};

class GlMainWidget : public QOpenGLWidget {
  Q_OBJECT
public:
  // Shows `scene` (not owned) or, when null, a scene of its own.
  explicit GlMainWidget(QWidget* parent = nullptr, GlScene* scene = nullptr);
  ~GlMainWidget() override;

  GlScene* getScene() const { return scene_; }

  // Overlays are drawn in the order added; not owned. Removing an unknown one does nothing.
  void addOverlay(GlOverlay* overlay);
  void removeOverlay(GlOverlay* overlay);

  // The scene at `width`×`height` pixels, framed as on screen (the camera is scaled to the
  // size); a null image when it cannot be drawn.
  QImage createPicture(int width, int height);
  // Saves the current view as PNG (or any raster format Qt writes, by extension) or SVG;
  // false with a message on failure.
  bool saveImage(const std::string& path, int width, int height, std::string& error);

  // The renderer string of the widget's OpenGL context, once it has been initialised.
  std::string glRendererName() const { return glRenderer_; }

public slots:
  // Asks for a repaint.
  void draw();
  void redraw() { draw(); }
  // Fits the scene into the widget and repaints.
  void centerScene();

signals:
  // After each paint, overlays included.
  void viewDrawn(kst::GlMainWidget* widget);

protected:
  void initializeGL() override;
  void resizeGL(int width, int height) override;
  void paintGL() override;

private:
  GlScene* scene_;
  std::unique_ptr<GlScene> ownScene_;
  std::unique_ptr<GlRenderer> renderer_;
  std::vector<GlOverlay*> overlays_;
  std::string glRenderer_;
};

} // namespace kst
