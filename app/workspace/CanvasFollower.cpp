#include "CanvasFollower.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlScene.h>

#include <QApplication>
#include <QEvent>
#include <QPalette>
#include <QTimer>

namespace kst::workspace {
namespace {

constexpr Color DefaultCanvas{255, 255, 255, 255};

bool sameCamera(const Camera& a, const Camera& b) {
  return a.getCenter() == b.getCenter() && a.getZoom() == b.getZoom();
}

} // namespace

CanvasFollower::CanvasFollower(GlMainView* view, QObject* parent) : QObject(parent), view_(view) {}

void CanvasFollower::watch(QWidget* widget) {
  widget->installEventFilter(this);
}

Color CanvasFollower::canvasColour(const QPalette& palette) {
  const QColor base = palette.color(QPalette::Active, QPalette::Base);
  return Color(uint8_t(base.red()), uint8_t(base.green()), uint8_t(base.blue()), 255);
}

void CanvasFollower::followPalette() {
  GlScene* scene = view_->getScene();
  const Color now = scene->getBackgroundColor();
  if (!(now == DefaultCanvas) && !(paletteColour_ && now == *paletteColour_)) return;
  const Color colour = canvasColour(QApplication::palette());
  paletteColour_ = colour;
  if (now == colour) return;
  scene->setBackgroundColor(colour);
  view_->draw();
}

bool CanvasFollower::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ApplicationPaletteChange) followPalette();
  if (event->type() != QEvent::Resize) return QObject::eventFilter(watched, event);
  // The widget has not taken its new size yet: the scene still has the old viewport, for
  // which a fit would frame the picture as the camera does now, unless the user moved it.
  GlScene* scene = view_->getScene();
  const Camera before = scene->getCamera();
  scene->centerScene();
  const bool fitted = sameCamera(before, scene->getCamera());
  scene->getCamera() = before;
  if (fitted) QTimer::singleShot(0, view_, [view = view_] { view->centerView(); });
  return QObject::eventFilter(watched, event);
}

} // namespace kst::workspace
