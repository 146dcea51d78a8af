// A widget for choosing an ordered sublist of names (properties, levels, ...).
//
// Two presentations of the same data, switchable at any time without losing the choice:
//  - SIMPLE_LIST: one list with a check box per name; the chosen names are the checked
//    ones, in list order. The user reorders names by dragging or with the up and down
//    buttons.
//  - DOUBLE_LIST: the offered names on the left, the chosen names on the right, with add,
//    remove, up and down buttons (double-click moves a name across); the right list's order
//    is the chosen order and can also be changed by dragging.
// In both a filter line hides the names that do not contain its text (case-insensitive);
// hidden names keep their state and still count in every list the widget reports.
//
// A name is never both offered and chosen and is listed once. Choices made here:
//  - `setUnselectedStringsList(names)` replaces the offered (unchosen) names by `names`;
//    names of it that are chosen stay chosen.
//  - `setSelectedStringsList(names)` makes exactly `names` (without repeats) the choice, in
//    that order. In SIMPLE_LIST the places of the listed requested names are filled with
//    the requested names in order, the last place taking all the remaining ones (names not
//    listed before join there; appended when none was listed), so the rest of the list
//    keeps its order. Names chosen before but not requested any more become offered again,
//    so nothing disappears from the widget.
//  - Names are byte strings, reported back exactly as given, also those that are no UTF-8
//    (shown with replacement characters).
//  - With a maximum (`maxSelectedStringsListSize` > 0) the user cannot choose more names;
//    `setSelectedStringsList` keeps the first names up to the maximum and offers the rest.
// `selectionChanged()` is emitted whenever the chosen list (names or order) changes, by the
// user or by a call.
#pragma once

#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QStackedWidget;

namespace kst {

class StringsListSelectionWidget : public QWidget {
  Q_OBJECT
public:
  enum ListType { SIMPLE_LIST, DOUBLE_LIST };

  explicit StringsListSelectionWidget(QWidget* parent = nullptr, ListType listType = DOUBLE_LIST,
                                      unsigned int maxSelectedStringsListSize = 0);
  StringsListSelectionWidget(const std::vector<std::string>& unselectedStringsList,
                             QWidget* parent = nullptr, ListType listType = DOUBLE_LIST,
                             unsigned int maxSelectedStringsListSize = 0);

  ListType listType() const { return listType_; }
  void setListType(ListType listType);

  void setUnselectedStringsList(const std::vector<std::string>& unselectedStringsList);
  void setSelectedStringsList(const std::vector<std::string>& selectedStringsList);
  void clearUnselectedStringsList();
  void clearSelectedStringsList();
  void selectAllStrings();
  void unselectAllStrings();

  // 0 means no maximum.
  void setMaxSelectedStringsListSize(unsigned int maxSelectedStringsListSize);
  unsigned int maxSelectedStringsListSize() const { return maxSelected_; }

  // Column titles of DOUBLE_LIST.
  void setUnselectedStringsListLabel(const QString& text);
  void setSelectedStringsListLabel(const QString& text);

  // The chosen names, in the chosen order.
  std::vector<std::string> getSelectedStringsList() const;
  // The offered names that are not chosen, in list order.
  std::vector<std::string> getUnselectedStringsList() const;
  // Every listed name once: SIMPLE_LIST in list order, DOUBLE_LIST the offered names then
  // the chosen ones.
  std::vector<std::string> getCompleteStringsList() const;

  void setFilterText(const QString& text);
  QString filterText() const;

signals:
  void selectionChanged();

private slots:
  void applyFilter();
  void addSelected();
  void removeSelected();
  void moveUp();
  void moveDown();
  void simpleItemChanged(QListWidgetItem* item);
  void itemDoubleClicked(QListWidgetItem* item);
  void rowsMoved();
  void updateButtons();

private:
  void buildUi();
  QWidget* buildSimplePage();
  QWidget* buildDoublePage();
  QLayout* buildOrderRow();
  void connectSignals();
  // An item showing `name`, which it keeps byte for byte.
  QListWidgetItem* newItem(const std::string& name, bool checkable, bool checked) const;
  QListWidgetItem* findItem(QListWidget* list, const QString& name) const;
  // Moves the current item of the active reorderable list by one visible row.
  void moveCurrent(int direction);
  QListWidget* reorderList() const;
  // Replaces the whole content; `chosen` in order, `offered` in order, `order` (SIMPLE_LIST
  // display order of every name) when known.
  void fill(const std::vector<std::string>& offered, const std::vector<std::string>& chosen,
            const std::vector<std::string>& order);
  unsigned int chosenCount() const;
  // Emits selectionChanged() when the choice differs from the one last reported.
  void reportIfChanged();

  ListType listType_;
  unsigned int maxSelected_;
  bool updating_ = false;
  std::vector<std::string> lastReported_;

  QLineEdit* filterEdit_ = nullptr;
  QStackedWidget* pages_ = nullptr;
  QListWidget* simpleList_ = nullptr;
  QListWidget* unselectedList_ = nullptr;
  QListWidget* selectedList_ = nullptr;
  QLabel* unselectedLabel_ = nullptr;
  QLabel* selectedLabel_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* removeButton_ = nullptr;
  QPushButton* upButton_ = nullptr;
  QPushButton* downButton_ = nullptr;
};

} // namespace kst
