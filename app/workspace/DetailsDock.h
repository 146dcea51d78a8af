// The dock beside the map that lists the children of the selected node (of the node drilled
// into when none is selected) with their label, measure, share and leaf count, sortable by
// any column. Choosing a row selects its node and shows its cell. The largest MaxRows
// children are listed.
#pragma once

#include <QDockWidget>
#include <QPointer>

class QLabel;
class QStandardItemModel;
class QTableView;

namespace kst::workspace {

class ExplorerNavigator;

class DetailsDock : public QDockWidget {
  Q_OBJECT
public:
  static constexpr int MaxRows = 5000;

  explicit DetailsDock(QWidget* parent = nullptr);
  // Follows `navigator` (null: lists nothing).
  void follow(ExplorerNavigator* navigator);
  QTableView* table() const { return table_; }
  // The entry the list shows the children of; -1 when none.
  int listedEntry() const { return listed_; }

private:
  void fill();
  void chosen(int row);

  QPointer<ExplorerNavigator> navigator_;
  QTableView* table_;
  QStandardItemModel* model_;
  QLabel* title_;
  int listed_ = -1;
  bool choosing_ = false;
};

} // namespace kst::workspace
