// "InteractorRectangleZoom": zooming onto a rectangle dragged with the mouse.
//
// Installed on a GlMainWidget (other targets are ignored):
//  - drag with the left button: the rectangle is drawn while dragging; on release the view
//    shows the rectangle's scene area as large as the viewport allows, keeping its aspect
//    (the rectangle's centre becomes the view's centre). A drag shorter than
//    `MinimumDragPixels` in both directions is a click and changes nothing.
//  - Escape during the drag cancels it.
//  - right click or Backspace: back to the camera before the last zoom (a history of up to
//    `MaxHistory` steps; the oldest steps are dropped). The right button does not open the
//    widget's context menu while this interactor is installed.
// The history is the interactor's own: uninstalling keeps it; `undoIsDone()` and installing
// on a widget that shows another scene clear it.
#pragma once

#include <kestrin/GlMainWidget.h>
#include <kestrin/Interactor.h>
#include <kestrin/Types.h>

#include <QPoint>
#include <QRect>

#include <vector>

class QEvent;

namespace kst {

class GlScene;

class InteractorRectangleZoom : public Interactor, private GlOverlay {
  Q_OBJECT
public:
  explicit InteractorRectangleZoom(const PluginContext* context = nullptr);
  ~InteractorRectangleZoom() override;

  KST_PLUGIN_INFORMATION("InteractorRectangleZoom", "Kestrin Team", "20/12/2026",
                         "Zoom onto a dragged rectangle; right click goes back", "1.0",
                         "Navigation")

  bool isCompatible(const std::string& viewName) const override;
  void install(QObject* target) override;
  void uninstall() override;
  void undoIsDone() override;

  static constexpr int MinimumDragPixels = 4;
  static constexpr size_t MaxHistory = 100;

  // Zoom steps that right click can undo.
  size_t historySize() const { return history_.size(); }
  bool dragging() const { return dragging_; }
  // The rectangle being dragged, in widget pixels (normalised); empty when not dragging.
  QRect dragRectangle() const;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct CameraState {
    Coord center;
    double zoom;
  };

  void drawOverlay(GlMainWidget* widget, QPainter& painter) override;
  void finishDrag(GlMainWidget* widget);
  void cancelDrag(GlMainWidget* widget);
  void back(GlMainWidget* widget);
  // Right button and Backspace: the drag in progress is dropped, else the zoom goes back.
  void cancelDragOrGoBack(GlMainWidget* widget);

  bool dragging_ = false;
  QPoint start_, current_;
  std::vector<CameraState> history_;
  const GlScene* historyScene_ = nullptr;
};

} // namespace kst
