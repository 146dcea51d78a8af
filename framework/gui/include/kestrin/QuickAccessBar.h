// The strip of buttons under a GL widget: background colour, edges and labels on/off, scaled
// labels, fit to view and image export. It acts on the widget's scene, redraws the widget
// and reads its state from the scene again on `reset()`, which the owner calls after the
// scene's parameters changed. Fitting is the owner's: the bar asks for it with
// `centerRequested()`.
#pragma once

#include <QWidget>

class QAbstractButton;
class QToolButton;

namespace kst {

class GlMainWidget;

class QuickAccessBar : public QWidget {
  Q_OBJECT
public:
  explicit QuickAccessBar(GlMainWidget* glWidget, QWidget* parent = nullptr);
  ~QuickAccessBar() override;

  GlMainWidget* glMainWidget() const { return glWidget_; }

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
  void centerRequested();

private:
  GlMainWidget* glWidget_;
  QToolButton* backgroundButton_ = nullptr;
  QToolButton* edgesButton_ = nullptr;
  QToolButton* labelsButton_ = nullptr;
  QToolButton* scaledButton_ = nullptr;
  QToolButton* centerButton_ = nullptr;
  QToolButton* imageButton_ = nullptr;
  bool resetting_ = false;
};

} // namespace kst
