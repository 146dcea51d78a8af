/*
 * Hosts a scene in a Qt OpenGL widget. Scene and overlay changes ask for an update; paintGL then
 * sets the viewport, renders nodes and edges, paints labels and overlays with a QPainter and emits
 * viewDrawn. When the renderer cannot be initialised, the same paint path falls back to painting
 * the whole scene.
 */
#include "kestrin/GlMainWidget.h"

#include "GlRenderer.h"

#include <kestrin/SceneImage.h>

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPainter>
#include <QSurfaceFormat>
#include <algorithm>
#include <iostream>

namespace kst {

GlMainWidget::GlMainWidget(QWidget* parent, GlScene* scene) : QOpenGLWidget(parent), scene_(scene) {
  if (!scene_) {
    ownScene_ = std::make_unique<GlScene>();
    scene_ = ownScene_.get();
  }
  // The format must be set before Qt creates the widget's context.
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  format.setSamples(4);
  setFormat(format);
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(64, 64);
  scene_->setRedrawHandler([this] { update(); });
}

GlMainWidget::~GlMainWidget() {
  // The handler captures this widget, and a scene passed in by the caller may live longer.
  scene_->setRedrawHandler(nullptr);
  if (renderer_) {
    // Deleting OpenGL objects needs their context to be current.
    makeCurrent();
    renderer_.reset();
    doneCurrent();
  }
}

void GlMainWidget::addOverlay(GlOverlay* overlay) {
  if (overlay && std::find(overlays_.begin(), overlays_.end(), overlay) == overlays_.end())
    overlays_.push_back(overlay);
  update();
}

void GlMainWidget::removeOverlay(GlOverlay* overlay) {
  overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), overlay), overlays_.end());
  update();
}

void GlMainWidget::draw() {
  update();
}

void GlMainWidget::centerScene() {
  scene_->centerScene();
  update();
}

void GlMainWidget::initializeGL() {
  const char* name =
      reinterpret_cast<const char*>(context()->functions()->glGetString(GL_RENDERER));
  glRenderer_ = name ? name : "";
  renderer_ = std::make_unique<GlRenderer>();
  if (!renderer_->initialize()) {
    std::cerr << "kestrin: OpenGL drawing unavailable: " << renderer_->error() << std::endl;
    renderer_.reset();
  }
}

void GlMainWidget::resizeGL(int width, int height) {
  // At least one pixel each way, so a collapsed widget gives no zero-sized viewport.
  scene_->setViewport(Viewport{0, 0, std::max(1, width), std::max(1, height)});
}

void GlMainWidget::paintGL() {
  QSize size(width(), height());
  scene_->setViewport(Viewport{0, 0, std::max(1, size.width()), std::max(1, size.height())});
  // The viewport is in logical pixels, the framebuffer in device pixels: 400x300 at ratio 2
  // renders at 800x600.
  QSize pixels = size * devicePixelRatioF();
  if (renderer_) renderer_->render(*scene_, pixels);
  QPainter painter(this);
  if (!renderer_)
    paintScene(*scene_, painter, size);
  else
    paintSceneLabels(*scene_, painter, size);
  for (GlOverlay* overlay : overlays_) {
    // Keeps one overlay's pen, transform or clip from reaching the next.
    painter.save();
    overlay->drawOverlay(this, painter);
    painter.restore();
  }
  // Ended before the signal, so listeners find the frame finished.
  painter.end();
  emit viewDrawn(this);
}

QImage GlMainWidget::createPicture(int width, int height) {
  return renderSceneImage(*scene_, QSize(width, height), RenderBackend::Auto);
}

bool GlMainWidget::saveImage(const std::string& path, int width, int height, std::string& error) {
  return saveSceneImage(*scene_, path, QSize(width, height), error);
}

} // namespace kst
