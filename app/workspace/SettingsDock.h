// The dock with the current view's configuration widgets and the "Apply" button that asks
// the view to apply them. Each view's widgets sit on a page of their own (ViewTab's settings
// page); the dock shows the current view's page and never owns the pages' lifetime: a page
// deleted by its tab leaves the dock by itself.
#pragma once

#include <QDockWidget>

class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace kst::workspace {

class SettingsDock : public QDockWidget {
  Q_OBJECT
public:
  explicit SettingsDock(QWidget* parent = nullptr);

  // Shows `page` (added on first use); null shows that no view is open.
  void showPage(QWidget* page);
  QPushButton* applyButton() const { return apply_; }

signals:
  void applyRequested();

private:
  QScrollArea* scroll_;
  QStackedWidget* pages_;
  QWidget* empty_;
  QPushButton* apply_;
};

} // namespace kst::workspace
