// Keeps a GL view's canvas in step with its window:
//  - the picture is fitted again whenever the widget changes size while it is fitted: until
//    the user moves or zooms the camera (a wheel step, a drag, a drill) elsewhere than a fit
//    puts it; the user's framing is then kept, until the picture is fitted again;
//  - the background follows the application's palette while it is the default white or the
//    colour the palette gave it: a dark palette gives a dark canvas; a colour of the user's
//    own (a saved view's, the quick access bar's) is kept.
#pragma once

#ifndef Q_MOC_RUN
#include <kestrin/Types.h>
#endif

#include <QObject>
#include <optional>

class QPalette;
class QWidget;

namespace kst {
class GlMainView;
}

namespace kst::workspace {

class CanvasFollower : public QObject {
public:
  explicit CanvasFollower(GlMainView* view, QObject* parent = nullptr);

  // Follows the view's GL widget, once it is built.
  void watch(QWidget* widget);
  // The palette's canvas colour: its base colour.
  static Color canvasColour(const QPalette& palette);
  // Gives the canvas the application palette's colour unless it has a colour of its own.
  void followPalette();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  GlMainView* view_;
  std::optional<Color> paletteColour_;
};

} // namespace kst::workspace
