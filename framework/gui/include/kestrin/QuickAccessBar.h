// The strip of buttons under a GL view: background colour, edges and labels on/off, scaled
// labels, fit to view and image export. It acts on the view's scene and reads its state
// from it again on `reset()`, which the view calls after the scene's parameters changed.
#pragma once

#include <QWidget>

class QAbstractButton;
class QToolButton;

namespace kst {

class GlMainView;

class QuickAccessBar : public QWidget {
  Q_OBJECT
public:
  explicit QuickAccessBar(GlMainView* view, QWidget* parent = nullptr);
  ~QuickAccessBar() override;

  GlMainView* view() const { return view_; }

  // Shows the current state of the view's rendering parameters and background.
  virtual void reset();

public slots:
  void setEdgesVisible(bool visible);
  void setLabelsVisible(bool visible);
  void setLabelsScaled(bool scaled);
  void setBackgroundColor(const QColor& color);
  void chooseBackgroundColor();
  void centerView();
  void saveImage();

signals:
  void settingsChanged();

private:
  GlMainView* view_;
  QToolButton* backgroundButton_ = nullptr;
  QToolButton* edgesButton_ = nullptr;
  QToolButton* labelsButton_ = nullptr;
  QToolButton* scaledButton_ = nullptr;
  QToolButton* centerButton_ = nullptr;
  QToolButton* imageButton_ = nullptr;
  bool resetting_ = false;
};

} // namespace kst
