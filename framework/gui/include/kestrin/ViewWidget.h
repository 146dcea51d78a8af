// A view whose picture is one central widget, built lazily by `setupWidget()` the first
// time the widget is asked for.
#pragma once

#include <kestrin/View.h>

#include <QPointer>
#include <QWidget>

namespace kst {

class ViewWidget : public View {
  Q_OBJECT
public:
  explicit ViewWidget(const PluginContext* context = nullptr);
  ~ViewWidget() override;

  // The central widget, built on first call; null without a QApplication. The view owns
  // it until the framework reparents it into its workspace.
  QWidget* widget() override;
  QWidget* centralWidget() const { return centralWidget_; }

protected:
  // Builds the widgets; called once, from `widget()`.
  virtual void setupWidget() = 0;
  // Sets the central widget (the view takes ownership until it is reparented).
  void setCentralWidget(QWidget* widget);

private:
  QPointer<QWidget> centralWidget_;
  bool settingUp_ = false;
};

} // namespace kst
