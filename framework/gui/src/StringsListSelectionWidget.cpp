/*
 * Lets the user choose and order names, either in one list with check boxes or by moving them
 * between an offered and a chosen list. The list items themselves hold the state: getters read it
 * from the lists of the current mode, and setters work out the new contents and have fill()
 * rebuild them. Changes end in reportIfChanged(), which emits selectionChanged() only if the
 * chosen names or their order differ from the last report. While updating_ is set, the slots
 * ignore changes the widget makes itself.
 */
#include "kestrin/StringsListSelectionWidget.h"

#include <QAbstractItemModel>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_set>

namespace kst {

namespace {

// An item's name as it was given, byte for byte: its text shows names that are no UTF-8 with
// replacement characters, so two such names may read alike.
std::string nameOf(const QListWidgetItem* item) {
  const QVariant bytes = item->data(Qt::UserRole);
  if (bytes.type() == QVariant::ByteArray) return bytes.toByteArray().toStdString();
  return item->text().toStdString();
}

// With wantChecked 1 only checked names are returned, with 0 only unchecked ones. Rows hidden by
// the filter are included, so filtering never alters what the getters return.
std::vector<std::string> names(const QListWidget* list, int wantChecked /* -1: all */) {
  std::vector<std::string> result;
  for (int i = 0; i < list->count(); ++i) {
    const QListWidgetItem* item = list->item(i);
    if (wantChecked >= 0 && (item->checkState() == Qt::Checked) != bool(wantChecked)) continue;
    result.push_back(nameOf(item));
  }
  return result;
}

// Keeps the first of equal names in its place: b, a, b becomes b, a.
std::vector<std::string> uniqueNames(const std::vector<std::string>& list) {
  std::vector<std::string> result;
  std::unordered_set<std::string> seen;
  for (const std::string& name : list)
    if (seen.insert(name).second) result.push_back(name);
  return result;
}

} // namespace

StringsListSelectionWidget::StringsListSelectionWidget(QWidget* parent, ListType listType,
                                                       unsigned int maxSelectedStringsListSize)
    : QWidget(parent), listType_(listType), maxSelected_(maxSelectedStringsListSize) {
  buildUi();
}

StringsListSelectionWidget::StringsListSelectionWidget(
    const std::vector<std::string>& unselectedStringsList, QWidget* parent, ListType listType,
    unsigned int maxSelectedStringsListSize)
    : StringsListSelectionWidget(parent, listType, maxSelectedStringsListSize) {
  // The delegated constructor has already built the lists that this fills.
  setUnselectedStringsList(unselectedStringsList);
}

void StringsListSelectionWidget::buildUi() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  filterEdit_ = new QLineEdit(this);
  filterEdit_->setObjectName("filterEdit");
  filterEdit_->setPlaceholderText(tr("Filter"));
  filterEdit_->setClearButtonEnabled(true);
  layout->addWidget(filterEdit_);

  pages_ = new QStackedWidget(this);
  layout->addWidget(pages_, 1);
  // The single list must be page 0 and the pair page 1, as the setCurrentIndex() calls here and in
  // setListType() count on it.
  pages_->addWidget(buildSimplePage());
  pages_->addWidget(buildDoublePage());
  layout->addLayout(buildOrderRow());
  pages_->setCurrentIndex(listType_ == SIMPLE_LIST ? 0 : 1);

  // Both calls use widgets from every part built above, so they have to come last.
  connectSignals();
  updateButtons();
}

QWidget* StringsListSelectionWidget::buildSimplePage() {
  auto* simplePage = new QWidget(pages_);
  auto* simpleLayout = new QVBoxLayout(simplePage);
  simpleLayout->setContentsMargins(0, 0, 0, 0);
  simpleList_ = new QListWidget(simplePage);
  simpleList_->setObjectName("stringsList");
  simpleList_->setDragDropMode(QAbstractItemView::InternalMove);
  simpleList_->setSelectionMode(QAbstractItemView::SingleSelection);
  simpleLayout->addWidget(simpleList_);
  return simplePage;
}

QWidget* StringsListSelectionWidget::buildDoublePage() {
  auto* doublePage = new QWidget(pages_);
  auto* grid = new QGridLayout(doublePage);
  grid->setContentsMargins(0, 0, 0, 0);
  unselectedLabel_ = new QLabel(tr("Offered"), doublePage);
  selectedLabel_ = new QLabel(tr("Chosen"), doublePage);
  unselectedList_ = new QListWidget(doublePage);
  unselectedList_->setObjectName("unselectedList");
  unselectedList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  unselectedList_->setSortingEnabled(false);
  selectedList_ = new QListWidget(doublePage);
  selectedList_->setObjectName("selectedList");
  selectedList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  selectedList_->setDragDropMode(QAbstractItemView::InternalMove);
  addButton_ = new QPushButton(tr("Add"), doublePage);
  addButton_->setObjectName("addButton");
  addButton_->setToolTip(tr("Choose the marked names"));
  removeButton_ = new QPushButton(tr("Remove"), doublePage);
  removeButton_->setObjectName("removeButton");
  removeButton_->setToolTip(tr("Offer the marked names again"));
  auto* middle = new QVBoxLayout();
  middle->addStretch(1);
  middle->addWidget(addButton_);
  middle->addWidget(removeButton_);
  middle->addStretch(1);
  grid->addWidget(unselectedLabel_, 0, 0);
  grid->addWidget(selectedLabel_, 0, 2);
  grid->addWidget(unselectedList_, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(selectedList_, 1, 2);
  return doublePage;
}

// The order buttons are shared by both pages.
QLayout* StringsListSelectionWidget::buildOrderRow() {
  auto* orderRow = new QHBoxLayout();
  upButton_ = new QPushButton(tr("Up"), this);
  upButton_->setObjectName("upButton");
  upButton_->setToolTip(tr("Move the current name up"));
  downButton_ = new QPushButton(tr("Down"), this);
  downButton_->setObjectName("downButton");
  downButton_->setToolTip(tr("Move the current name down"));
  orderRow->addStretch(1);
  orderRow->addWidget(upButton_);
  orderRow->addWidget(downButton_);
  return orderRow;
}

void StringsListSelectionWidget::connectSignals() {
  connect(filterEdit_, SIGNAL(textChanged(QString)), this, SLOT(applyFilter()));
  connect(addButton_, SIGNAL(clicked()), this, SLOT(addSelected()));
  connect(removeButton_, SIGNAL(clicked()), this, SLOT(removeSelected()));
  connect(upButton_, SIGNAL(clicked()), this, SLOT(moveUp()));
  connect(downButton_, SIGNAL(clicked()), this, SLOT(moveDown()));
  // Only the single list has check boxes, so only its item changes can alter the choice.
  connect(simpleList_, SIGNAL(itemChanged(QListWidgetItem*)), this,
          SLOT(simpleItemChanged(QListWidgetItem*)));
  connect(unselectedList_, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this,
          SLOT(itemDoubleClicked(QListWidgetItem*)));
  connect(selectedList_, SIGNAL(itemDoubleClicked(QListWidgetItem*)), this,
          SLOT(itemDoubleClicked(QListWidgetItem*)));
  // The offered list is left out because its order is not part of what gets reported.
  for (QListWidget* list : {simpleList_, selectedList_}) {
    connect(list->model(), SIGNAL(rowsMoved(QModelIndex, int, int, QModelIndex, int)), this,
            SLOT(rowsMoved()));
    // Drag and drop moves a row by inserting a copy and removing the original.
    connect(list->model(), SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(rowsMoved()));
    connect(list->model(), SIGNAL(rowsRemoved(QModelIndex, int, int)), this, SLOT(rowsMoved()));
  }
  for (QListWidget* list : {simpleList_, unselectedList_, selectedList_}) {
    connect(list, SIGNAL(itemSelectionChanged()), this, SLOT(updateButtons()));
    connect(list, SIGNAL(currentItemChanged(QListWidgetItem*, QListWidgetItem*)), this,
            SLOT(updateButtons()));
  }
}

QListWidgetItem* StringsListSelectionWidget::newItem(const std::string& bytes, bool checkable,
                                                     bool checked) const {
  const QString name = QString::fromStdString(bytes);
  auto* item = new QListWidgetItem(name);
  // The original bytes travel with the item, so nameOf() can return them even where the conversion
  // to QString lost something.
  item->setData(Qt::UserRole, QByteArray::fromStdString(bytes));
  // There is no drop flag, so a dragged row lands between other rows and not on top of one.
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
  if (checkable) {
    flags |= Qt::ItemIsUserCheckable;
    // A check box appears once an item has a check state, so the items of the two-list mode are
    // given none.
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
  }
  item->setFlags(flags);
  const QString filter = filterEdit_->text();
  item->setHidden(!filter.isEmpty() && !name.contains(filter, Qt::CaseInsensitive));
  return item;
}

QListWidgetItem* StringsListSelectionWidget::findItem(QListWidget* list,
                                                      const QString& name) const {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->text() == name) return list->item(i);
  return nullptr;
}

// The single list uses only chosen and order, the pair only offered and chosen, which is why
// callers pass {} for the rest. In the single list a chosen name that is missing from order would
// be lost. Reporting is left to the caller.
void StringsListSelectionWidget::fill(const std::vector<std::string>& offered,
                                      const std::vector<std::string>& chosen,
                                      const std::vector<std::string>& order) {
  // Each row added would otherwise queue a check through rowsMoved().
  updating_ = true;
  simpleList_->clear();
  unselectedList_->clear();
  selectedList_->clear();
  if (listType_ == SIMPLE_LIST) {
    std::unordered_set<std::string> chosenSet(chosen.begin(), chosen.end());
    for (const std::string& name : order)
      simpleList_->addItem(newItem(name, true, chosenSet.count(name)));
  } else {
    for (const std::string& name : offered)
      unselectedList_->addItem(newItem(name, false, false));
    for (const std::string& name : chosen)
      selectedList_->addItem(newItem(name, false, false));
  }
  updating_ = false;
  updateButtons();
}

void StringsListSelectionWidget::setListType(ListType listType) {
  if (listType == listType_) return;
  // The getters go by listType_, so both lists have to be read before it changes.
  const std::vector<std::string> chosen = getSelectedStringsList();
  const std::vector<std::string> offered = getUnselectedStringsList();
  // Chosen names go first: with c, a chosen and b offered, the single list becomes c, a, b with c
  // and a checked. The chosen names and their order stay the same, so there is nothing to report.
  std::vector<std::string> order = chosen;
  order.insert(order.end(), offered.begin(), offered.end());
  listType_ = listType;
  pages_->setCurrentIndex(listType_ == SIMPLE_LIST ? 0 : 1);
  fill(offered, chosen, order);
}

// Replaces the offered names only. A requested name that is already chosen stays chosen and is not
// offered a second time.
void StringsListSelectionWidget::setUnselectedStringsList(
    const std::vector<std::string>& unselectedStringsList) {
  const std::vector<std::string> before = getSelectedStringsList();
  const std::vector<std::string> wanted = uniqueNames(unselectedStringsList);
  if (listType_ == SIMPLE_LIST) {
    // Chosen names keep their places; the places of offered names that stay offered take
    // those names in the requested order; new names are appended.
    const std::unordered_set<std::string> wantedSet(wanted.begin(), wanted.end());
    // Take the rows a, b, c, d, e with a and d checked, and the request c, x, b. The loop gives
    // order a, b, c, d and places 1 and 2; e is dropped, being neither checked nor wanted.
    std::vector<std::string> order;
    std::vector<size_t> places;
    std::unordered_set<std::string> listed;
    for (int i = 0; i < simpleList_->count(); ++i) {
      const QListWidgetItem* item = simpleList_->item(i);
      const std::string name = nameOf(item);
      if (item->checkState() == Qt::Checked) {
        order.push_back(name);
        listed.insert(name);
      } else if (wantedSet.count(name)) {
        places.push_back(order.size());
        order.push_back(name);
      }
    }
    // Collected before the next loop overwrites these slots, after which order no longer tells
    // which names were there.
    std::unordered_set<std::string> kept;
    for (size_t slot : places)
      kept.insert(order[slot]);
    size_t next = 0;
    // In the example c takes place 1, x is appended and b takes place 2, giving a, c, b, d, x.
    for (const std::string& n : wanted) {
      if (listed.count(n)) continue;
      if (kept.count(n))
        order[places[next++]] = n;
      else
        order.push_back(n);
      listed.insert(n);
    }
    fill({}, before, order);
  } else {
    std::unordered_set<std::string> chosenSet(before.begin(), before.end());
    std::vector<std::string> offered;
    for (const std::string& name : wanted)
      if (!chosenSet.count(name)) offered.push_back(name);
    fill(offered, before, {});
  }
  reportIfChanged();
}

// Makes the given names the chosen ones, in the given order. Names chosen before and not requested
// now become offered again rather than being removed.
void StringsListSelectionWidget::setSelectedStringsList(
    const std::vector<std::string>& selectedStringsList) {
  const std::vector<std::string> before = getSelectedStringsList();
  std::vector<std::string> chosen;
  std::vector<std::string> overflow;
  // A limit of 0 means no limit. With a limit of 2, the request a, b, c chooses a and b, while c
  // goes to overflow and ends up offered.
  for (const std::string& name : uniqueNames(selectedStringsList)) {
    if (maxSelected_ == 0 || chosen.size() < maxSelected_)
      chosen.push_back(name);
    else
      overflow.push_back(name);
  }
  std::unordered_set<std::string> chosenSet(chosen.begin(), chosen.end());

  if (listType_ == SIMPLE_LIST) {
    // The places of the listed requested names take the requested names in order; the last
    // place takes all the rest, so names that were not listed join the others there.
    const std::vector<std::string> old = getCompleteStringsList();
    // Take the rows a, b, c, d and the request d, x, b: b and d are listed, so the places are 1
    // and 3.
    std::vector<size_t> places;
    for (size_t i = 0; i < old.size(); ++i)
      if (chosenSet.count(old[i])) places.push_back(i);
    std::vector<std::string> order;
    order.reserve(old.size() + chosen.size());
    size_t next = 0, place = 0;
    // In the example a stays, place 1 takes d, c stays and the last place takes both x and b,
    // giving a, d, c, x, b. Read from top to bottom, the chosen names then stand in the requested
    // order.
    for (size_t i = 0; i < old.size(); ++i) {
      if (place < places.size() && places[place] == i) {
        if (++place < places.size())
          order.push_back(chosen[next++]);
        else
          while (next < chosen.size())
            order.push_back(chosen[next++]);
      } else {
        order.push_back(old[i]);
      }
    }
    // Names are left here only if none of the requested ones was listed; they all go to the end.
    while (next < chosen.size())
      order.push_back(chosen[next++]);
    // Overflow names that were already listed kept their rows in the loop above, so only new ones
    // are appended, unchecked.
    std::unordered_set<std::string> listed(old.begin(), old.end());
    for (const std::string& name : overflow)
      if (!listed.count(name)) order.push_back(name);
    fill({}, chosen, order);
  } else {
    std::vector<std::string> offered;
    std::unordered_set<std::string> seen;
    // Skips chosen names and those already offered, since an overflow name may also be in one of
    // the earlier lists.
    auto offer = [&](const std::string& name) {
      if (!chosenSet.count(name) && seen.insert(name).second) offered.push_back(name);
    };
    // The order of these loops is the resulting order: names still offered, then names no longer
    // chosen, then overflow. With a, b offered and c chosen, requesting b leaves a, c offered.
    for (const std::string& name : getUnselectedStringsList())
      offer(name);
    for (const std::string& name : before)
      offer(name);
    for (const std::string& name : overflow)
      offer(name);
    fill(offered, chosen, {});
  }
  reportIfChanged();
}

void StringsListSelectionWidget::clearUnselectedStringsList() {
  // In the single list this removes the unchecked rows; checked ones stay.
  setUnselectedStringsList({});
}

// Removes the chosen names from the widget altogether, whereas unselectAllStrings() turns them
// back into offered ones.
void StringsListSelectionWidget::clearSelectedStringsList() {
  if (listType_ == SIMPLE_LIST) {
    std::vector<std::string> order = getUnselectedStringsList();
    fill({}, {}, order);
  } else {
    fill(getUnselectedStringsList(), {}, {});
  }
  reportIfChanged();
}

void StringsListSelectionWidget::selectAllStrings() {
  // Names already chosen go first, so that a limit cuts off offered names before them: with a
  // limit of 3, c chosen and a, b, d offered, the result is c, a, b.
  std::vector<std::string> all = getSelectedStringsList();
  const std::vector<std::string> offered = getUnselectedStringsList();
  all.insert(all.end(), offered.begin(), offered.end());
  setSelectedStringsList(all);
}

void StringsListSelectionWidget::unselectAllStrings() {
  setSelectedStringsList({});
}

void StringsListSelectionWidget::setMaxSelectedStringsListSize(unsigned int max) {
  maxSelected_ = max;
  // Setting the current choice again applies the new limit: with a, b, c chosen and a limit of 2,
  // c becomes an offered name.
  if (max > 0 && chosenCount() > max) setSelectedStringsList(getSelectedStringsList());
  updateButtons();
}

void StringsListSelectionWidget::setUnselectedStringsListLabel(const QString& text) {
  unselectedLabel_->setText(text);
}

void StringsListSelectionWidget::setSelectedStringsListLabel(const QString& text) {
  selectedLabel_->setText(text);
}

std::vector<std::string> StringsListSelectionWidget::getSelectedStringsList() const {
  return listType_ == SIMPLE_LIST ? names(simpleList_, 1) : names(selectedList_, -1);
}

std::vector<std::string> StringsListSelectionWidget::getUnselectedStringsList() const {
  return listType_ == SIMPLE_LIST ? names(simpleList_, 0) : names(unselectedList_, -1);
}

std::vector<std::string> StringsListSelectionWidget::getCompleteStringsList() const {
  // The single list gives its names in row order, checked or not; the pair gives the offered names
  // before the chosen ones.
  if (listType_ == SIMPLE_LIST) return names(simpleList_, -1);
  std::vector<std::string> all = names(unselectedList_, -1);
  const std::vector<std::string> chosen = names(selectedList_, -1);
  all.insert(all.end(), chosen.begin(), chosen.end());
  return all;
}

unsigned int StringsListSelectionWidget::chosenCount() const {
  return unsigned(getSelectedStringsList().size());
}

void StringsListSelectionWidget::setFilterText(const QString& text) {
  // If the text differs, the edit's textChanged() signal runs applyFilter(), so no direct call is
  // needed.
  filterEdit_->setText(text);
}

QString StringsListSelectionWidget::filterText() const {
  return filterEdit_->text();
}

// Hides the rows whose text does not contain the filter, ignoring case: "ab" keeps "Cab". An empty
// filter shows every row again.
void StringsListSelectionWidget::applyFilter() {
  const QString filter = filterEdit_->text();
  for (QListWidget* list : {simpleList_, unselectedList_, selectedList_})
    for (int i = 0; i < list->count(); ++i) {
      QListWidgetItem* item = list->item(i);
      item->setHidden(!filter.isEmpty() && !item->text().contains(filter, Qt::CaseInsensitive));
    }
  // The current row may just have been hidden or shown, which decides whether it can be moved.
  updateButtons();
}

void StringsListSelectionWidget::addSelected() {
  // Moved in list order, not in the order the user marked them.
  for (int i = 0; i < unselectedList_->count();) {
    QListWidgetItem* item = unselectedList_->item(i);
    // Worked out again for each row, as every move uses up room. With a limit of 2 and one name
    // chosen, marking three names moves only the first.
    bool room = maxSelected_ == 0 || unsigned(selectedList_->count()) < maxSelected_;
    if (item->isSelected() && !item->isHidden() && room) {
      // takeItem() gives up ownership of the item and addItem() passes it to the other list. The
      // next row slides into index i, so i only advances when nothing is taken.
      unselectedList_->takeItem(i);
      item->setSelected(false);
      selectedList_->addItem(item);
    } else {
      ++i;
    }
  }
  updateButtons();
  reportIfChanged();
}

// The reverse of addSelected(), without a limit check because the offered list has none. Names
// join the end of the offered list, and marked names hidden by the filter stay chosen.
void StringsListSelectionWidget::removeSelected() {
  for (int i = 0; i < selectedList_->count();) {
    QListWidgetItem* item = selectedList_->item(i);
    if (item->isSelected() && !item->isHidden()) {
      selectedList_->takeItem(i);
      item->setSelected(false);
      unselectedList_->addItem(item);
    } else {
      ++i;
    }
  }
  updateButtons();
  reportIfChanged();
}

void StringsListSelectionWidget::itemDoubleClicked(QListWidgetItem* item) {
  // One slot serves both lists, so the item's own list tells which way it goes.
  QListWidget* from = item->listWidget();
  QListWidget* to = from == unselectedList_ ? selectedList_ : unselectedList_;
  if (to == selectedList_ && maxSelected_ > 0 && unsigned(selectedList_->count()) >= maxSelected_)
    return;
  // The item has to leave its list before the other one can take it over.
  from->takeItem(from->row(item));
  to->addItem(item);
  updateButtons();
  reportIfChanged();
}

void StringsListSelectionWidget::simpleItemChanged(QListWidgetItem* item) {
  if (updating_) return;
  // The signal comes after the box has changed, so the count already includes this item: with a
  // limit of 2, checking a third name gives 3 and is undone.
  if (item->checkState() == Qt::Checked && maxSelected_ > 0 && chosenCount() > maxSelected_) {
    // Unchecking emits itemChanged() again, which must not come back in here. The choice is then
    // what it was before the click, so nothing is reported.
    updating_ = true;
    item->setCheckState(Qt::Unchecked);
    updating_ = false;
    return;
  }
  reportIfChanged();
}

void StringsListSelectionWidget::rowsMoved() {
  // Moves by addSelected() and the like also arrive here with updating_ unset. Their delayed check
  // finds the choice already reported and emits nothing.
  if (updating_) return;
  // A drop inserts the moved row before it removes the old one: look once both are done.
  QTimer::singleShot(0, this, [this] {
    updateButtons();
    reportIfChanged();
  });
}

QListWidget* StringsListSelectionWidget::reorderList() const {
  return listType_ == SIMPLE_LIST ? simpleList_ : selectedList_;
}

// Moves the current name one visible row, with direction -1 for up and 1 for down.
void StringsListSelectionWidget::moveCurrent(int direction) {
  QListWidget* list = reorderList();
  QListWidgetItem* item = list->currentItem();
  if (!item || item->isHidden()) return;
  const int row = list->row(item);
  int target = row + direction;
  // Hidden rows are jumped over, or the move would seem to do nothing. With the rows a, b, c and b
  // hidden, moving c up goes to row 0 and gives c, a, b.
  while (target >= 0 && target < list->count() && list->item(target)->isHidden())
    target += direction;
  // No visible row lies in that direction, so the name stays where it is.
  if (target < 0 || target >= list->count()) return;
  updating_ = true;
  list->takeItem(row);
  // The target needs no correction for the row just taken out: moving a down past a hidden b and c
  // takes row 0 and inserts at 2, giving b, c, a.
  list->insertItem(target, item);
  // Taking the item out made another row current; setting it back lets repeated clicks move the
  // same name.
  list->setCurrentItem(item);
  updating_ = false;
  updateButtons();
  reportIfChanged();
}

void StringsListSelectionWidget::moveUp() {
  moveCurrent(-1);
}

void StringsListSelectionWidget::moveDown() {
  moveCurrent(1);
}

void StringsListSelectionWidget::updateButtons() {
  // In single-list mode fill() leaves both lists of the pair empty, so nothing is marked there and
  // both transfer buttons are off.
  const bool room = maxSelected_ == 0 || unsigned(selectedList_->count()) < maxSelected_;
  addButton_->setEnabled(room && !unselectedList_->selectedItems().isEmpty());
  removeButton_->setEnabled(!selectedList_->selectedItems().isEmpty());
  QListWidget* list = reorderList();
  // The ends of the list are not considered: at the top Up stays enabled, and moveCurrent() simply
  // does nothing.
  const bool movable = list->currentItem() && !list->currentItem()->isHidden();
  upButton_->setEnabled(movable);
  downButton_->setEnabled(movable);
}

void StringsListSelectionWidget::reportIfChanged() {
  std::vector<std::string> chosen = getSelectedStringsList();
  // The comparison includes order, so swapping two chosen names counts as a change, while moving
  // an unchecked row between them does not.
  if (chosen == lastReported_) return;
  // Stored before the signal goes out, so a connected slot that calls back into this widget is
  // compared with the new choice and does not cause the same report again.
  lastReported_ = std::move(chosen);
  emit selectionChanged();
}

} // namespace kst
