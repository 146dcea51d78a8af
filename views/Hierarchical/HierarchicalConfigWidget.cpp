/*
 * Moves the settings form's values to and from a DataSet and detects changes to them. Saving and
 * restoring both pass through a HierarchySettings value, which settings() fills from the widgets
 * and setData applies field by field, leaving a widget alone where its field is absent. The old
 * fields form a snapshot that setData takes and configurationChanged compares with the widgets and
 * renews. Every rewrite of the layout list's header entry moves the current index, so it happens
 * while the list's slot cannot run.
 */
#include "HierarchicalConfigWidget.h"

#include <QEvent>
#include <QSignalBlocker>

namespace kst {

HierarchicalConfigWidget::HierarchicalConfigWidget(Hierarchical* view)
    : QWidget(nullptr), view(view) {
  setupUi(this);
  QString current = layoutComboBox->currentText();
  // Both insertions go to index 0, so the separator goes in first and ends at index 1, with the
  // algorithm names from index 2. The slot is connected only afterwards, so these steps do not
  // reach it.
  layoutComboBox->insertSeparator(0);
  layoutComboBox->insertItem(0, current);
  layoutComboBox->setCurrentIndex(0);
  connect(layoutComboBox, SIGNAL(currentIndexChanged(QString)), this,
          SLOT(layoutComboBoxIndexChanged(QString)));
}

void HierarchicalConfigWidget::retranslateUi(QWidget* form) {
  const QString chosen = layoutComboBox->itemText(0);
  // Kept as an index because the item texts may differ after the language change.
  const int hierarchy = hierarchyType->currentIndex();
  {
    // The lists' slots must not see them empty or half filled.
    const QSignalBlocker layoutBlocker(layoutComboBox);
    const QSignalBlocker hierarchyBlocker(hierarchyType);
    Ui::HierarchicalConfigWidget::retranslateUi(form);
    layoutComboBox->insertSeparator(0);
    layoutComboBox->insertItem(0, chosen);
    layoutComboBox->setCurrentIndex(0);
    hierarchyType->setCurrentIndex(hierarchy);
  }
  // The blocked signals told nobody of the restored choice, so the property box is brought up to
  // date here.
  hierarchyTypeChanged(hierarchyType->currentText());
}

void HierarchicalConfigWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi(this);
  QWidget::changeEvent(event);
}

void HierarchicalConfigWidget::replaceLayoutHeader(const QString& text) {
  // Removing and inserting the current entry would emit currentIndexChanged and re-enter this
  // method through the slot.
  disconnect(layoutComboBox, SIGNAL(currentIndexChanged(QString)), this,
             SLOT(layoutComboBoxIndexChanged(QString)));
  layoutComboBox->removeItem(0);
  layoutComboBox->insertItem(0, text);
  layoutComboBox->setCurrentIndex(0);
  connect(layoutComboBox, SIGNAL(currentIndexChanged(QString)), this,
          SLOT(layoutComboBoxIndexChanged(QString)));
}

void HierarchicalConfigWidget::layoutComboBoxIndexChanged(const QString& text) {
  // Picking the name at index 4, say, copies it to index 0 and makes that current, so the names
  // below keep their places.
  replaceLayoutHeader(text);
}

void HierarchicalConfigWidget::hierarchyTypeChanged(const QString& text) {
  widget->groupBox->setEnabled(text == "use attributes");
}

void HierarchicalConfigWidget::applySettings() {
  emit applySettingsSignal();
}

void HierarchicalConfigWidget::getData(DataSet* dataSet) {
  // A fresh entry, so that its keys come in the order written whatever the set held.
  DataSet written;
  settings().writeConfiguration(written);
  DataSet config;
  written.get("HierarchicalConfig", config);
  dataSet->set("HierarchicalConfig", config);
}

HierarchySettings HierarchicalConfigWidget::settings() const {
  HierarchySettings s;
  s.properties = widget->getSelectedGraphProperties();
  s.layout = layoutComboBox->currentText().toStdString();
  s.measure = measure->currentText().toStdString();
  s.hierarchy = HierarchySettings::Hierarchy(hierarchyType->currentIndex());
  s.bundling = bundling->isChecked();
  return s;
}

void HierarchicalConfigWidget::setData(DataSet dataSet) {
  const HierarchySettings s = HierarchySettings::fromConfiguration(dataSet);
  if (s.properties) widget->setSelectedProperties(*s.properties);
  // Only a name the list offers is taken: any other leaves the last valid layout chosen.
  if (s.layout && offersLayout(QString::fromStdString(*s.layout)))
    replaceLayoutHeader(QString::fromStdString(*s.layout));
  if (s.hierarchy) hierarchyType->setCurrentIndex(int(*s.hierarchy));
  if (s.bundling) bundling->setChecked(*s.bundling);
  if (s.measure) selectMeasure(*s.measure);
  rememberSettings();
  oldSelectedProperties = widget->getSelectedGraphProperties();
}

bool HierarchicalConfigWidget::configurationChanged() {
  bool changed = false;
  std::vector<std::string> selected = widget->getSelectedGraphProperties();
  // The comparison is by order too: a, b against b, a counts as a change.
  if (selected != oldSelectedProperties) {
    oldSelectedProperties = selected;
    changed = true;
  }
  if (layoutComboBox->currentText() != oldLayoutAlgorithm || measure->currentText() != oldMeasure ||
      hierarchyType->currentIndex() != oldHierarchyType || bundling->isChecked() != oldBundlingEdge)
    changed = true;
  if (changed) rememberSettings();
  return changed;
}

void HierarchicalConfigWidget::selectMeasure(const std::string& name) {
  // The view refills the list from its graph after a restore and keeps the entry whose
  // data names the selected property, so the saved name is selected with its bytes as data.
  const QSignalBlocker blocker(measure);
  const QByteArray bytes = QByteArray::fromStdString(name);
  int index = name == "none" ? measure->findText(QStringLiteral("none")) : measure->findData(bytes);
  // A name the list lacks is appended: with three entries the new one gets index 3. An empty name
  // is not added, and without a match the selection stays.
  if (index < 0 && name != "none" && !name.empty()) {
    measure->addItem(QString::fromStdString(name), bytes);
    index = measure->count() - 1;
  }
  if (index >= 0) measure->setCurrentIndex(index);
}

bool HierarchicalConfigWidget::offersLayout(const QString& name) const {
  // Starts past the header and separator, since the header would match whatever text it holds.
  for (int i = 2; i < layoutComboBox->count(); ++i)
    if (layoutComboBox->itemText(i) == name) return true;
  return false;
}

void HierarchicalConfigWidget::rememberSettings() {
  oldLayoutAlgorithm = layoutComboBox->currentText();
  oldMeasure = measure->currentText();
  oldHierarchyType = hierarchyType->currentIndex();
  oldBundlingEdge = bundling->isChecked();
}

} // namespace kst
