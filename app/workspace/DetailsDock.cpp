/*
 * Fills a four-column table from an ExplorerNavigator's tree and turns the row a user picks into a
 * selection there. The navigator's signals, and the dock becoming visible, lead to fill(), which
 * empties the table and builds it again; a change of current row leads to chosen(). The two meet
 * in choosing_, which stops the selection made by chosen() from rebuilding the very table it came
 * from.
 */
#include "DetailsDock.h"

#include "ExplorerNavigator.h"

#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace kst::workspace {
namespace {

constexpr int EntryRole = Qt::UserRole + 1;

// A cell shown as `text` and sorted by `value`.
QStandardItem* cell(const QString& text, const QVariant& value) {
  auto* item = new QStandardItem(text);
  item->setData(value, Qt::UserRole);
  item->setEditable(false);
  return item;
}

} // namespace

DetailsDock::DetailsDock(QWidget* parent) : QDockWidget(tr("Details"), parent) {
  setObjectName("detailsDock");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  title_ = new QLabel(body);
  title_->setObjectName("detailsTitle");
  layout->addWidget(title_);
  table_ = new QTableView(body);
  table_->setObjectName("detailsTable");
  model_ = new QStandardItemModel(0, 4, table_);
  model_->setHorizontalHeaderLabels({tr("Name"), tr("Measure"), tr("Share"), tr("Leaves")});
  // Sorts by the raw values, as the shown text would put "10" before "9".
  model_->setSortRole(Qt::UserRole);
  table_->setModel(model_);
  table_->setSortingEnabled(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(table_);
  setWidget(body);
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) fill();
  });
  // Must come after setModel(), since the view makes a new selection model for each model it is
  // given.
  connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& index) {
            if (index.isValid()) chosen(index.row());
          });
}

void DetailsDock::follow(ExplorerNavigator* navigator) {
  if (navigator_) disconnect(navigator_, nullptr, this, nullptr);
  navigator_ = navigator;
  if (navigator) {
    connect(navigator, &ExplorerNavigator::selectionChanged, this, [this] { fill(); });
    connect(navigator, &ExplorerNavigator::drilledChanged, this, [this] { fill(); });
  }
  fill();
}

void DetailsDock::fill() {
  if (choosing_) return;
  model_->removeRows(0, model_->rowCount());
  listed_ = -1;
  title_->clear();
  // A hidden dock stays empty; the visibility connection fills it once it shows.
  if (!navigator_ || !isVisible()) return;
  const ExplorerTree& tree = navigator_->tree();
  if (tree.size() == 0) return;
  int entry = navigator_->selected() > 0 ? navigator_->selected() : navigator_->drilled();
  // A leaf has no children to list, so its siblings are shown: for leaf 5 under entry 2, the rows
  // are the children of 2.
  if (tree.children(entry).empty() && entry > ExplorerTree::root) entry = tree.parent(entry);
  listed_ = entry;
  std::vector<int> children = tree.children(entry);
  title_->setText(entry > ExplorerTree::root ? tree.path(entry).join(" / ") : tr("All"));
  if (children.size() > size_t(MaxRows)) {
    std::partial_sort(children.begin(), children.begin() + MaxRows, children.end(),
                      [&tree](int a, int b) { return tree.measure(a) > tree.measure(b); });
    title_->setText(title_->text() +
                    tr(" (the %1 largest of %2)").arg(MaxRows).arg(children.size()));
    children.resize(size_t(MaxRows));
  }
  const double whole = tree.measure(entry);
  const QLocale locale;
  table_->setSortingEnabled(false);
  for (int child : children) {
    // 30 out of 120 gives 0.25, shown as 25.0 %; a total of 0 gives 0 instead of a division by
    // zero.
    const double share = whole > 0 ? tree.measure(child) / whole : 0;
    QList<QStandardItem*> row{cell(tree.label(child), tree.label(child).toLower()),
                              cell(tree.formatMeasure(tree.measure(child)), tree.measure(child)),
                              cell(locale.toString(100 * share, 'f', 1) + " %", share),
                              cell(locale.toString(tree.leaves(child)), tree.leaves(child))};
    row[0]->setData(child, EntryRole);
    model_->appendRow(row);
  }
  // Switching this back on sorts the new rows at once by the header's current column and order.
  table_->setSortingEnabled(true);
}

void DetailsDock::chosen(int row) {
  if (!navigator_) return;
  // The view sorts the model itself, with no proxy between, so a view row is also a model row.
  const int entry = model_->item(row, 0)->data(EntryRole).toInt();
  choosing_ = true;
  navigator_->select(entry);
  navigator_->centreOn(entry);
  choosing_ = false;
}

} // namespace kst::workspace
