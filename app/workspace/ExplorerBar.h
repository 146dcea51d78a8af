// The explorer's tool bar: the breadcrumb of the node drilled into (each crumb goes back to
// its level) and the search box (Ctrl+F): a label substring, case-insensitive, or a regular
// expression when "Regex" is ticked; every match is outlined, the count shown, and Enter
// centres the next match.
#pragma once

#include <QPointer>
#include <QToolBar>

class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;

namespace kst::workspace {

class ExplorerNavigator;

class ExplorerBar : public QToolBar {
  Q_OBJECT
public:
  // Matches outlined at most; the count tells them all.
  static constexpr size_t MaxHighlighted = 100000;

  explicit ExplorerBar(QWidget* parent = nullptr);
  void follow(ExplorerNavigator* navigator);
  QLineEdit* searchField() const { return search_; }
  QCheckBox* regexBox() const { return regex_; }
  QLabel* countLabel() const { return count_; }
  QWidget* breadcrumb() const { return crumbs_; }
  // Gives the search box the keyboard.
  void startSearch();

private:
  void fillBreadcrumb();
  void search();

  QPointer<ExplorerNavigator> navigator_;
  QWidget* crumbs_;
  QHBoxLayout* crumbLayout_;
  QLineEdit* search_;
  QCheckBox* regex_;
  QLabel* count_;
};

} // namespace kst::workspace
