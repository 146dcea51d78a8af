/*
 * Zooms onto a rectangle dragged with the left button and can step back through earlier zooms. A
 * press starts the drag, moves stretch it and the release runs finishDrag(), which saves the
 * camera in history_ before zooming; back() restores the latest entry. While dragging_ is set,
 * drawOverlay() paints the rectangle on the widget that install() registered with. The history
 * belongs to one scene.
 */
#include "kestrin/InteractorRectangleZoom.h"

#include "InteractorSupport.h"

#include <kestrin/GlScene.h>
#include <kestrin/PluginLister.h>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cstdlib>

namespace kst {

InteractorRectangleZoom::InteractorRectangleZoom(const PluginContext*) {
  setActionText(tr("Zoom on a rectangle"),
                tr("Rectangle zoom: drag a rectangle to zoom onto it (Escape cancels); right "
                   "click or Backspace goes back to the previous zoom"));
  setActionIconPath(":/kestrin/gui/icons/32/interactor_zoom.png");
  setPriority(4);
  setCursorShape(Qt::CrossCursor);
}

// Called here so that this class's uninstall() runs and removes the overlay; the base destructor
// would run only its own.
InteractorRectangleZoom::~InteractorRectangleZoom() {
  uninstall();
}

bool InteractorRectangleZoom::isCompatible(const std::string& viewName) const {
  return isGlViewName(viewName);
}

void InteractorRectangleZoom::install(QObject* target) {
  Interactor::install(target);
  if (auto* widget = qobject_cast<GlMainWidget*>(target)) {
    // Saved cameras make sense only for the scene they came from, so another scene empties the
    // history, while returning to the same one keeps it.
    if (widget->getScene() != historyScene_) history_.clear();
    historyScene_ = widget->getScene();
    widget->addOverlay(this);
  }
}

// The overlay must go before the base call, which clears target() and with it the way to the
// widget.
void InteractorRectangleZoom::uninstall() {
  if (auto* widget = qobject_cast<GlMainWidget*>(target())) {
    if (dragging_) cancelDrag(widget);
    widget->removeOverlay(this);
  }
  dragging_ = false;
  Interactor::uninstall();
}

// Drops the saved cameras along with any drag in progress, so back() cannot return to a view from
// before the undo.
void InteractorRectangleZoom::undoIsDone() {
  history_.clear();
  if (auto* widget = qobject_cast<GlMainWidget*>(target()); widget && dragging_) cancelDrag(widget);
}

QRect InteractorRectangleZoom::dragRectangle() const {
  if (!dragging_) return QRect();
  return QRect(start_, current_).normalized();
}

bool InteractorRectangleZoom::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<GlMainWidget*>(watched);
  if (!widget || watched != target()) return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  // Qt delivers the second press of a quick pair as a double-click; handling it as a press lets a
  // fast second drag start.
  case QEvent::MouseButtonDblClick: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      dragging_ = true;
      start_ = current_ = mouse->pos();
      return true;
    }
    if (mouse->button() == Qt::RightButton) {
      cancelDragOrGoBack(widget);
      return true;
    }
    return false;
  }
  case QEvent::MouseMove: {
    if (!dragging_) return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (!(mouse->buttons() & Qt::LeftButton)) {
      // The button is up although no release arrived, so the drag is dropped without zooming.
      cancelDrag(widget);
      return false;
    }
    current_ = mouse->pos();
    widget->draw();
    return true;
  }
  case QEvent::MouseButtonRelease: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::RightButton) return true;
    if (mouse->button() != Qt::LeftButton || !dragging_) return false;
    current_ = mouse->pos();
    finishDrag(widget);
    return true;
  }
  case QEvent::ContextMenu:
    // The right button means cancel or back here, so its context menu request is swallowed.
    return true;
  case QEvent::KeyPress: {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape && dragging_) {
      cancelDrag(widget);
      return true;
    }
    if (key->key() == Qt::Key_Backspace) {
      cancelDragOrGoBack(widget);
      return true;
    }
    return false;
  }
  default:
    return false;
  }
}

void InteractorRectangleZoom::finishDrag(GlMainWidget* widget) {
  // Read before dragging_ is cleared, because dragRectangle() is empty without a drag.
  const QRect rect = dragRectangle();
  dragging_ = false;
  // Counts as a click only if short on both axes; a long thin drag still zooms. The redraw removes
  // the painted rectangle.
  if (std::abs(current_.x() - start_.x()) < MinimumDragPixels &&
      std::abs(current_.y() - start_.y()) < MinimumDragPixels) {
    widget->draw();
    return;
  }
  GlScene* scene = widget->getScene();
  // A full history loses its oldest entry, so the newest MaxHistory views remain.
  if (history_.size() == MaxHistory) history_.erase(history_.begin());
  history_.push_back({scene->getCamera().getCenter(), scene->getCamera().getZoom()});
  // Pixel edges: the rectangle from start_ to current_ covers both end pixels.
  const Coord a = scene->screenToScene(QPointF(rect.left(), rect.top()));
  // QRect's right and bottom are the last pixels inside, hence the 1. A drag from (10, 20) to
  // (109, 69) ends at edge (110, 70), spanning 100 by 50 pixels.
  const Coord b = scene->screenToScene(QPointF(rect.right() + 1, rect.bottom() + 1));
  scene->zoomToSceneRect(a, b);
  widget->draw();
}

// A drag takes precedence: the first right click or Backspace only cancels it, and the next one
// goes back.
void InteractorRectangleZoom::cancelDragOrGoBack(GlMainWidget* widget) {
  if (dragging_)
    cancelDrag(widget);
  else
    back(widget);
}

void InteractorRectangleZoom::cancelDrag(GlMainWidget* widget) {
  dragging_ = false;
  widget->draw();
}

void InteractorRectangleZoom::back(GlMainWidget* widget) {
  if (history_.empty()) return;
  const CameraState state = history_.back();
  // The entry is removed and the view being left is not saved, so there is no step forward again.
  history_.pop_back();
  Camera& camera = widget->getScene()->getCamera();
  camera.setCenter(state.center);
  camera.setZoom(state.zoom);
  widget->draw();
}

void InteractorRectangleZoom::drawOverlay(GlMainWidget*, QPainter& painter) {
  if (!dragging_) return;
  const QRect rect = dragRectangle();
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setBrush(QColor(51, 128, 204, 48));
  painter.setPen(QPen(QColor(25, 80, 160, 220), 1, Qt::DashLine));
  // A one-pixel outline reaches a pixel past the given width and height; shrinking by 1 keeps it
  // within the rectangle.
  painter.drawRect(rect.adjusted(0, 0, -1, -1));
  painter.restore();
}

KST_PLUGIN(InteractorRectangleZoom)

} // namespace kst
