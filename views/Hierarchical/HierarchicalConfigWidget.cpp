#include "HierarchicalConfigWidget.h"

#include <QSignalBlocker>

namespace kst {

HierarchicalConfigWidget::HierarchicalConfigWidget(Hierarchical* view)
    : QWidget(nullptr), view(view) {
  setupUi(this);
  QString current = layoutComboBox->currentText();
  layoutComboBox->insertSeparator(0);
  layoutComboBox->insertItem(0, current);
  layoutComboBox->setCurrentIndex(0);
  connect(layoutComboBox, SIGNAL(currentIndexChanged(QString)), this,
          SLOT(layoutComboBoxIndexChanged(QString)));
}

void HierarchicalConfigWidget::replaceLayoutHeader(const QString& text) {
  disconnect(layoutComboBox, SIGNAL(currentIndexChanged(QString)), this,
             SLOT(layoutComboBoxIndexChanged(QString)));
  layoutComboBox->removeItem(0);
  layoutComboBox->insertItem(0, text);
  layoutComboBox->setCurrentIndex(0);
  connect(layoutComboBox, SIGNAL(currentIndexChanged(QString)), this,
          SLOT(layoutComboBoxIndexChanged(QString)));
}

void HierarchicalConfigWidget::layoutComboBoxIndexChanged(const QString& text) {
  replaceLayoutHeader(text);
}

void HierarchicalConfigWidget::hierarchyTypeChanged(const QString& text) {
  widget->groupBox->setEnabled(text == "use attributes");
}

void HierarchicalConfigWidget::applySettings() {
  emit applySettingsSignal();
}

void HierarchicalConfigWidget::getData(DataSet* dataSet) {
  std::vector<std::string> selected = widget->getSelectedGraphProperties();
  DataSet properties;
  for (size_t i = 0; i < selected.size(); ++i)
    properties.set("prop" + std::to_string(i), selected[i]);

  DataSet config;
  config.set("selectedProperties", properties);
  config.set("layoutAlgorithm", layoutComboBox->currentText().toStdString());
  config.set("measure", measure->currentText().toStdString());
  config.set("hierarchyType", hierarchyType->currentIndex());
  config.set("bundleEdges", bundling->isChecked());
  dataSet->set("HierarchicalConfig", config);
}

void HierarchicalConfigWidget::setData(DataSet dataSet) {
  DataSet config;
  if (dataSet.get("HierarchicalConfig", config)) {
    DataSet properties;
    if (config.get("selectedProperties", properties)) {
      std::vector<std::string> selected;
      for (const DataSet::Entry& entry : properties.getValues())
        if (const std::string* name = std::get_if<std::string>(&entry.second))
          selected.push_back(*name);
      widget->setSelectedProperties(selected);
    }
    std::string layout;
    if (config.get("layoutAlgorithm", layout)) replaceLayoutHeader(QString::fromStdString(layout));
    // -1 is what getData writes with no current item; one past the last item also means none.
    int type = 0;
    if (config.get("hierarchyType", type) && type >= -1 && type <= hierarchyType->count())
      hierarchyType->setCurrentIndex(type < hierarchyType->count() ? type : -1);
    bool bundle = false;
    if (config.get("bundleEdges", bundle)) bundling->setChecked(bundle);
    std::string chosen;
    if (config.get("measure", chosen)) selectMeasure(chosen);
  }
  rememberSettings();
  oldSelectedProperties = widget->getSelectedGraphProperties();
}

bool HierarchicalConfigWidget::configurationChanged() {
  bool changed = false;
  std::vector<std::string> selected = widget->getSelectedGraphProperties();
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
  if (index < 0 && name != "none" && !name.empty()) {
    measure->addItem(QString::fromStdString(name), bytes);
    index = measure->count() - 1;
  }
  if (index >= 0) measure->setCurrentIndex(index);
}

void HierarchicalConfigWidget::rememberSettings() {
  oldLayoutAlgorithm = layoutComboBox->currentText();
  oldMeasure = measure->currentText();
  oldHierarchyType = hierarchyType->currentIndex();
  oldBundlingEdge = bundling->isChecked();
}

} // namespace kst
