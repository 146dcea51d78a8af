// StringsListSelectionWidget: the choice and its order, set by calls and by the user's hands.
#include <kestrin/StringsListSelectionWidget.h>

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace kst;
using Names = std::vector<std::string>;

namespace {

// Each TEST_P runs once per presentation. The helpers find the child widgets by object name, and
// userChoose() and userMove() hide which presentation is under test, so a test body branches on
// GetParam() only where the two differ.
class StringsListTest : public ::testing::TestWithParam<StringsListSelectionWidget::ListType> {
protected:
  StringsListTest() : widget(nullptr, GetParam()) {
    widget.resize(500, 400);
    widget.show();
    // ASSERT_ macros return from the function and so cannot stand in a constructor: a failure here
    // is recorded and the test still runs.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
  }

  template <typename T> T* child(const char* name) {
    T* found = widget.findChild<T*>(name);
    // A fatal ASSERT_ needs a void function, so a missing child is recorded as a failure and null
    // is returned.
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  QListWidgetItem* item(QListWidget* list, const std::string& name) {
    auto found = list->findItems(QString::fromStdString(name), Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << name;
    // value(0) gives null for an empty result, where indexing would be out of range.
    return found.value(0);
  }

  // Chooses `name` the way a user does: the check box with the keyboard (SIMPLE_LIST), or a
  // click on the name and the add button (DOUBLE_LIST).
  void userChoose(const std::string& name) {
    if (GetParam() == StringsListSelectionWidget::SIMPLE_LIST) {
      QListWidget* list = child<QListWidget>("stringsList");
      list->setFocus();
      list->setCurrentItem(item(list, name));
      // Space toggles the check box of the current item, so the item is made current first; a
      // second call with the same name would take the choice back.
      QTest::keyClick(list, Qt::Key_Space);
    } else {
      QListWidget* list = child<QListWidget>("unselectedList");
      QListWidgetItem* it = item(list, name);
      // visualItemRect() is in viewport coordinates, so the click goes to the viewport and not to
      // the list itself.
      QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                        list->visualItemRect(it).center());
      QTest::mouseClick(child<QPushButton>("addButton"), Qt::LeftButton);
    }
  }

  // Makes `name` current in the reorderable list and clicks up or down.
  void userMove(const std::string& name, const char* button) {
    QListWidget* list = child<QListWidget>(
        GetParam() == StringsListSelectionWidget::SIMPLE_LIST ? "stringsList" : "selectedList");
    QListWidgetItem* it = item(list, name);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(it).center() + QPoint(20, 0));
    // Leaves only this helper on failure: the button is not clicked and the calling test goes on
    // to its own checks.
    ASSERT_EQ(list->currentItem(), it);
    QTest::mouseClick(child<QPushButton>(button), Qt::LeftButton);
  }

  StringsListSelectionWidget widget;
};

TEST_P(StringsListTest, SetListsCombineWithoutDuplicates) {
  widget.setUnselectedStringsList({"a", "b", "c", "d"});
  widget.setSelectedStringsList({"c", "a"});
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"c", "a"}));
  EXPECT_EQ(widget.getUnselectedStringsList(), (Names{"b", "d"}));
  if (GetParam() == StringsListSelectionWidget::SIMPLE_LIST) {
    // In a b c d the chosen names a and c hold places 0 and 2; filling these in the chosen order
    // c, a gives c b a d, and b and d stay put.
    EXPECT_EQ(widget.getCompleteStringsList(), (Names{"c", "b", "a", "d"}))
        << "the chosen names take the places of the chosen names";
  }

  // A name that is not offered is listed once chosen; a repeated one counts once.
  widget.setSelectedStringsList({"x", "c", "x"});
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"x", "c"}));
  // "a" was chosen and is not any more: it is offered again, not lost.
  Names offered = widget.getUnselectedStringsList();
  // Sorted because the test fixes which names come back, not where "a" is put among them.
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ(offered, (Names{"a", "b", "d"}));

  // Offering again keeps the choice.
  widget.setUnselectedStringsList({"d", "c", "e"});
  // x stays chosen though the new offer lacks it, c is not offered twice, and a and b, neither
  // chosen nor offered now, are gone.
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"x", "c"}));
  EXPECT_EQ(widget.getUnselectedStringsList(), (Names{"d", "e"}));

  widget.clearSelectedStringsList();
  EXPECT_TRUE(widget.getSelectedStringsList().empty());
  widget.clearUnselectedStringsList();
  EXPECT_TRUE(widget.getCompleteStringsList().empty());
}

TEST_P(StringsListTest, KeepsAndReportsTheOrderTheUserGives) {
  widget.setUnselectedStringsList({"country", "city", "street", "house"});
  // Created after the names are set, so the spy counts only the user's three choices, one signal
  // each.
  QSignalSpy changed(&widget, SIGNAL(selectionChanged()));
  userChoose("street");
  userChoose("country");
  userChoose("city");
  EXPECT_EQ(changed.count(), 3);
  Names chosen = widget.getSelectedStringsList();
  if (GetParam() == StringsListSelectionWidget::SIMPLE_LIST) {
    EXPECT_EQ(chosen, (Names{"country", "city", "street"})) << "checked names in list order";
  } else {
    EXPECT_EQ(chosen, (Names{"street", "country", "city"})) << "names in the order added";
  }

  // The user puts the levels in the order country, city, street and then moves house first.
  if (GetParam() == StringsListSelectionWidget::DOUBLE_LIST) {
    // From street country city, the first click gives country street city and the second country
    // city street. Both presentations then hold the same order, and the checks below are shared.
    userMove("street", "downButton");
    userMove("street", "downButton");
    userMove("street", "downButton"); // already last: nothing
  }
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"country", "city", "street"}));
  userMove("city", "upButton");
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"city", "country", "street"}));
  userMove("city", "upButton"); // already first: nothing
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"city", "country", "street"}));

  // The order survives a switch of presentation, both ways.
  const auto other = GetParam() == StringsListSelectionWidget::SIMPLE_LIST
                         ? StringsListSelectionWidget::DOUBLE_LIST
                         : StringsListSelectionWidget::SIMPLE_LIST;
  widget.setListType(other);
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"city", "country", "street"}));
  EXPECT_EQ(widget.getUnselectedStringsList(), (Names{"house"}));
  widget.setListType(GetParam());
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"city", "country", "street"}));
}

TEST_P(StringsListTest, FilterHidesNamesButKeepsThem) {
  widget.setUnselectedStringsList({"viewColor", "weight", "viewLabel", "name"});
  widget.setSelectedStringsList({"viewLabel"});
  QTest::keyClicks(child<QLineEdit>("filterEdit"), "COL");
  int visible = 0;
  // Counts over each list the widget holds, so one loop serves both presentations. Only viewColor
  // contains "col" when case is ignored; the chosen viewLabel is hidden as well.
  for (QListWidget* list : widget.findChildren<QListWidget*>())
    for (int i = 0; i < list->count(); ++i)
      if (!list->item(i)->isHidden()) {
        ++visible;
        EXPECT_EQ(list->item(i)->text(), "viewColor");
      }
  EXPECT_EQ(visible, 1);
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"viewLabel"}));
  EXPECT_EQ(widget.getUnselectedStringsList().size(), 3u);
  // Names set while filtering are filtered too.
  widget.setUnselectedStringsList({"colour", "size"});
  EXPECT_EQ(widget.getUnselectedStringsList(), (Names{"colour", "size"}));
  widget.setFilterText("");
  // Let the line edit's clear button finish fading out: Qt leaks the animation of a button
  // destroyed while it fades. The finished animation deletes itself later.
  const QList<QToolButton*> buttons = child<QLineEdit>("filterEdit")->findChildren<QToolButton*>();
  // With no buttons the loop below would check nothing and pass.
  ASSERT_FALSE(buttons.isEmpty()) << "the filter has a clear button";
  for (QToolButton* button : buttons) {
    // A missing property reads as an invalid QVariant whose toReal() is 0, which would pass for a
    // button already faded, so validity is checked first.
    ASSERT_TRUE(button->property("opacity").isValid());
    // qWaitFor() processes events while it waits, which lets the animation run.
    EXPECT_TRUE(QTest::qWaitFor([button] { return button->property("opacity").toReal() == 0; }))
        << "the clear button fades out";
  }
  // Carries out pending deleteLater() calls now, since no event loop runs between here and the
  // widget's destruction.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  for (QListWidget* list : widget.findChildren<QListWidget*>())
    for (int i = 0; i < list->count(); ++i)
      EXPECT_FALSE(list->item(i)->isHidden());
}

TEST_P(StringsListTest, MaximumLimitsTheChoice) {
  widget.setMaxSelectedStringsListSize(2);
  widget.setUnselectedStringsList({"a", "b", "c"});
  userChoose("a");
  userChoose("b");
  userChoose("c");
  // The third choice is refused at the maximum of 2, and the two earlier ones stay.
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"a", "b"}));
  widget.setSelectedStringsList({"c", "b", "a"});
  // The first two names given are kept, and a, past the limit, becomes an offered name again.
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"c", "b"}));
  EXPECT_EQ(widget.getUnselectedStringsList(), (Names{"a"}));
}

INSTANTIATE_TEST_SUITE_P(BothLists, StringsListTest,
                         ::testing::Values(StringsListSelectionWidget::SIMPLE_LIST,
                                           StringsListSelectionWidget::DOUBLE_LIST),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names.
                           return info.param == StringsListSelectionWidget::SIMPLE_LIST ? "Simple"
                                                                                        : "Double";
                         });

TEST(StringsListDouble, DoubleClickMovesANameAcross) {
  StringsListSelectionWidget widget(nullptr, StringsListSelectionWidget::DOUBLE_LIST);
  widget.resize(500, 400);
  widget.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
  widget.setUnselectedStringsList({"a", "b"});
  auto* offered = widget.findChild<QListWidget*>("unselectedList");
  auto* chosen = widget.findChild<QListWidget*>("selectedList");
  // A double-click is a press and release, then a second press reported as double-click.
  const QPoint onB = offered->visualItemRect(offered->item(1)).center();
  QTest::mouseClick(offered->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
  QTest::mouseDClick(offered->viewport(), Qt::LeftButton, Qt::NoModifier, onB);
  EXPECT_EQ(widget.getSelectedStringsList(), (Names{"b"}));
  // Measured only now, as b has just become the first item of the chosen list.
  const QPoint onChosen = chosen->visualItemRect(chosen->item(0)).center();
  QTest::mouseClick(chosen->viewport(), Qt::LeftButton, Qt::NoModifier, onChosen);
  QTest::mouseDClick(chosen->viewport(), Qt::LeftButton, Qt::NoModifier, onChosen);
  EXPECT_TRUE(widget.getSelectedStringsList().empty());
  EXPECT_EQ(widget.getUnselectedStringsList(), (Names{"a", "b"}));
}

} // namespace
