// The settings panel's form as the form class builds it: widget tree, names, texts, items,
// initial states, and the one connection it makes.
#include "TranslationRecorder.h"

#include <HierarchicalConfigWidgetForm.h>

#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the panel: counts the calls of the slot the form connects to.
class FormHost : public QWidget, public Ui::HierarchicalConfigWidget {
  Q_OBJECT
public:
  // The initialisers of calls and lastText run before this body, so a slot call made while setupUi
  // builds the form would be counted and not wiped afterwards.
  FormHost() { setupUi(this); }
  int calls = 0;
  QString lastText;

public slots:
  void hierarchyTypeChanged(const QString& text) {
    ++calls;
    lastText = text;
  }
};

QStringList itemsOf(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i)
    items << box->itemText(i);
  return items;
}

// Both stretch factors must be zero whatever policies are passed. The trace adds the object name
// to a failure, since several widgets are checked through these same lines.
void expectPolicy(const QWidget* w, QSizePolicy::Policy h, QSizePolicy::Policy v) {
  SCOPED_TRACE(w->objectName().toStdString());
  EXPECT_EQ(w->sizePolicy().horizontalPolicy(), h);
  EXPECT_EQ(w->sizePolicy().verticalPolicy(), v);
  EXPECT_EQ(w->sizePolicy().horizontalStretch(), 0);
  EXPECT_EQ(w->sizePolicy().verticalStretch(), 0);
}

TEST(ConfigWidgetForm, ObjectNamesAndTree) {
  FormHost f;
  EXPECT_EQ(f.objectName(), "HierarchicalConfigWidget");
  EXPECT_EQ(f.size(), QSize(456, 688));
  // QObject is the common base of the layouts and widgets, so one table can hold both. The two
  // spacers are missing because QSpacerItem is not a QObject and has no object name.
  const std::vector<std::pair<QObject*, const char*>> named = {
      {f.gridLayout, "gridLayout"},
      {f.verticalLayout, "verticalLayout"},
      {f.horizontalLayout_3, "horizontalLayout_3"},
      {f.label_2, "label_2"},
      {f.layoutComboBox, "layoutComboBox"},
      {f.line, "line"},
      {f.frame, "frame"},
      {f.verticalLayout_2, "verticalLayout_2"},
      {f.horizontalLayout_2, "horizontalLayout_2"},
      {f.horizontalLayout, "horizontalLayout"},
      {f.label, "label"},
      {f.measure, "measure"},
      {f.hierarchyType, "hierarchyType"},
      {f.bundling, "bundling"},
      {f.widget, "widget"}};
  for (const auto& [object, name] : named)
    EXPECT_EQ(object->objectName(), name);

  EXPECT_EQ(f.layout(), f.gridLayout);
  EXPECT_EQ(f.gridLayout->count(), 1);
  EXPECT_EQ(f.gridLayout->itemAtPosition(0, 0)->layout(), f.verticalLayout);

  // This has to be an assertion that stops the test: itemAt() returns null past the last item, and
  // the lines below dereference its result.
  ASSERT_EQ(f.verticalLayout->count(), 3);
  EXPECT_EQ(f.verticalLayout->itemAt(0)->layout(), f.horizontalLayout_3);
  EXPECT_EQ(f.verticalLayout->itemAt(1)->widget(), f.line);
  EXPECT_EQ(f.verticalLayout->itemAt(2)->widget(), f.frame);

  ASSERT_EQ(f.horizontalLayout_3->count(), 4);
  EXPECT_EQ(f.horizontalLayout_3->itemAt(0)->spacerItem(), f.horizontalSpacer);
  EXPECT_EQ(f.horizontalLayout_3->itemAt(1)->widget(), f.label_2);
  EXPECT_EQ(f.horizontalLayout_3->itemAt(2)->widget(), f.layoutComboBox);
  EXPECT_EQ(f.horizontalLayout_3->itemAt(3)->spacerItem(), f.horizontalSpacer_2);
  // Both spacers expand sideways with the same hint, which keeps the label and combo box between
  // them centred in the row.
  for (QSpacerItem* spacer : {f.horizontalSpacer, f.horizontalSpacer_2}) {
    EXPECT_EQ(spacer->sizeHint(), QSize(40, 20));
    EXPECT_EQ(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
  }

  EXPECT_EQ(f.frame->layout(), f.verticalLayout_2);
  EXPECT_EQ(f.verticalLayout_2->contentsMargins(), QMargins(0, 0, 0, 0));
  ASSERT_EQ(f.verticalLayout_2->count(), 2);
  EXPECT_EQ(f.verticalLayout_2->itemAt(0)->layout(), f.horizontalLayout_2);
  EXPECT_EQ(f.verticalLayout_2->itemAt(1)->widget(), f.widget);
  ASSERT_EQ(f.horizontalLayout_2->count(), 3);
  EXPECT_EQ(f.horizontalLayout_2->itemAt(0)->layout(), f.horizontalLayout);
  EXPECT_EQ(f.horizontalLayout_2->itemAt(1)->widget(), f.hierarchyType);
  EXPECT_EQ(f.horizontalLayout_2->itemAt(2)->widget(), f.bundling);
  ASSERT_EQ(f.horizontalLayout->count(), 2);
  EXPECT_EQ(f.horizontalLayout->itemAt(0)->widget(), f.label);
  EXPECT_EQ(f.horizontalLayout->itemAt(1)->widget(), f.measure);

  // A nested layout does not become a parent of its widgets. They are children of the widget that
  // carries the outermost layout, so these four belong to the form and the next five to the frame.
  // The casts give the braced list a single element type.
  for (QWidget* w : {static_cast<QWidget*>(f.label_2), static_cast<QWidget*>(f.layoutComboBox),
                     static_cast<QWidget*>(f.line), static_cast<QWidget*>(f.frame)})
    EXPECT_EQ(w->parentWidget(), &f);
  for (QWidget* w : {static_cast<QWidget*>(f.label), static_cast<QWidget*>(f.measure),
                     static_cast<QWidget*>(f.hierarchyType), static_cast<QWidget*>(f.bundling),
                     static_cast<QWidget*>(f.widget)})
    EXPECT_EQ(w->parentWidget(), f.frame);

  EXPECT_EQ(f.line->frameShape(), QFrame::HLine);
  EXPECT_EQ(f.line->frameShadow(), QFrame::Sunken);
  EXPECT_EQ(f.frame->frameShape(), QFrame::StyledPanel);
  EXPECT_EQ(f.frame->frameShadow(), QFrame::Raised);
  expectPolicy(f.label, QSizePolicy::Minimum, QSizePolicy::Preferred);
  expectPolicy(f.hierarchyType, QSizePolicy::Maximum, QSizePolicy::Fixed);
  expectPolicy(f.widget, QSizePolicy::Preferred, QSizePolicy::Expanding);
}

TEST(ConfigWidgetForm, TextsItemsAndInitialState) {
  FormHost f;
  EXPECT_EQ(f.windowTitle(), "Options");
  EXPECT_EQ(f.label_2->text(), "Layout algorithm : ");
  EXPECT_EQ(f.label->text(), "Measure");
  EXPECT_EQ(f.bundling->text(), "Bundle edges");
  EXPECT_EQ(itemsOf(f.layoutComboBox),
            (QStringList{"Squarified Tree Map", "Geo Treemap", "SunBurst", "Bubble Tree",
                         "Improved Walker", "Tree Radial"}));
  EXPECT_EQ(f.layoutComboBox->currentIndex(), 0);
  EXPECT_TRUE(f.layoutComboBox->isEnabled());
  EXPECT_TRUE(f.frame->isEnabled());
  EXPECT_EQ(itemsOf(f.hierarchyType),
            (QStringList{"use attributes", "use graph hierarchy", "use graph relation"}));
  EXPECT_EQ(f.hierarchyType->currentIndex(), 0);
  // The form supplies no measures, so the box starts without items and its current text is empty.
  EXPECT_EQ(f.measure->count(), 0);
  EXPECT_EQ(f.measure->currentText(), "");
  EXPECT_FALSE(f.bundling->isChecked());
  EXPECT_TRUE(f.widget->groupBox->isEnabled());
}

TEST(ConfigWidgetForm, TextsGoThroughTheFormContext) {
  FormHost f;
  // Installed only after the form exists, so the requests made while it was being built are not
  // recorded and the list below holds those of a single retranslateUi call.
  TranslationRecorder recorder;
  f.retranslateUi(&f);
  // Compares order as well as content, so moving a text within retranslateUi changes the result
  // even when the form looks the same.
  EXPECT_EQ(recorder.textsOf("HierarchicalConfigWidget"),
            (std::vector<QString>{"Options", "Layout algorithm : ", "Squarified Tree Map",
                                  "Geo Treemap", "SunBurst", "Bubble Tree", "Improved Walker",
                                  "Tree Radial", "Measure", "use attributes", "use graph hierarchy",
                                  "use graph relation", "Bundle edges"}));
}

TEST(ConfigWidgetForm, ASecondTranslationRebuildsBothFixedLists) {
  FormHost f;
  // Makes seven entries out of six. Getting exactly six back afterwards shows that the list is
  // cleared and refilled, not overwritten row by row.
  f.layoutComboBox->insertItem(0, "header");
  f.hierarchyType->setCurrentIndex(2);
  // Read after the index change above, which itself calls the slot, so that only calls caused by
  // the retranslation count as new.
  const int callsBefore = f.calls;
  f.retranslateUi(&f);
  EXPECT_EQ(itemsOf(f.layoutComboBox),
            (QStringList{"Squarified Tree Map", "Geo Treemap", "SunBurst", "Bubble Tree",
                         "Improved Walker", "Tree Radial"}));
  EXPECT_EQ(f.hierarchyType->currentIndex(), 0);
  // Only an increase is required, because clearing a combo box and inserting its first item each
  // change the current index. The last of these changes selects row 0, which is the text checked
  // next.
  EXPECT_GT(f.calls, callsBefore);
  EXPECT_EQ(f.lastText, "use attributes");
}

TEST(ConfigWidgetForm, FillingTheHierarchyTypeDoesNotReachTheSlot) {
  FormHost f;
  // Inserting the first item into an empty combo box makes it current and emits a change. A count
  // of zero shows that this change did not reach the slot during construction, while the single
  // call below proves that the connection works afterwards.
  EXPECT_EQ(f.calls, 0);
  f.hierarchyType->setCurrentIndex(2);
  EXPECT_EQ(f.calls, 1);
  EXPECT_EQ(f.lastText, "use graph relation");
}

} // namespace

#include "config_widget_form_test.moc"
