// The settings panel of the "Hierarchy explorer" view ("Options").
//
// The view reads the form's widgets directly when it rebuilds (layoutComboBox, measure,
// hierarchyType, bundling, widget). The panel keeps the chosen layout as a header entry at
// index 0 of layoutComboBox (a separator and the six algorithm names follow, unchanged),
// enables the property box only for the hierarchy type "use attributes", writes its
// settings under "HierarchicalConfig" of a DataSet and reads them back, and tells the view
// whether the settings changed since it last acted on them. Choices made here:
//  - Texts are stored as UTF-8, so any property or algorithm name survives a save and a
//    restore.
//  - setData ignores a stored value of another type than the one getData writes, a layout
//    that the list does not offer (the last valid one stays chosen), and a
//    hierarchy index below -1 or past the item after the last: the widget keeps its value.
//    -1, and the index one past the last item, leave no current item.
//  - The measure is restored by name: it is selected, and the view's refill of the list from
//    its graph keeps it when the graph has that measure (else "none").
#pragma once

#include "HierarchicalConfigWidgetForm.h"

#include <kestrin/DataSet.h>
#include <kestrin/HierarchySettings.h>

#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace kst {

class Hierarchical;

class HierarchicalConfigWidget : public QWidget, public Ui::HierarchicalConfigWidget {
  Q_OBJECT
public:
  explicit HierarchicalConfigWidget(Hierarchical* view);

  // Restores the widgets from the "HierarchicalConfig" entry, when there is one, then
  // remembers the current settings.
  void setData(DataSet dataSet);
  // Writes the settings under "HierarchicalConfig"; other keys of `dataSet` are kept.
  void getData(DataSet* dataSet);
  // The widgets' current settings (the measure as its text).
  HierarchySettings settings() const;
  // True when a setting differs from the remembered one; the current settings are then
  // remembered, so an immediate second call gives false.
  bool configurationChanged();

  // The form's retranslateUi, which clears and refills the two lists: the layout list gets
  // its header entry (the chosen layout) and separator back, and both lists keep their
  // choice. Hides the form's own, so that every call through the panel comes here.
  void retranslateUi(QWidget* form);

protected:
  void changeEvent(QEvent* event) override;
  Q_SIGNAL void applySettingsSignal();

public slots:
  // Asks the view to apply the settings.
  void applySettings();
  void layoutComboBoxIndexChanged(const QString& text);
  void hierarchyTypeChanged(const QString& text);

private:
  // Puts `text` into the header entry and makes it current, without reaching the slot.
  void replaceLayoutHeader(const QString& text);
  // Whether `name` is one of the algorithm names after the header and the separator.
  bool offersLayout(const QString& name) const;
  // Selects the measure `name`, adding an entry for it when the list lacks it.
  void selectMeasure(const std::string& name);
  // Remembers the widgets' settings, all but the property choice.
  void rememberSettings();

  Hierarchical* view;
  std::vector<std::string> oldSelectedProperties;
  QString oldLayoutAlgorithm;
  QString oldMeasure;
  int oldHierarchyType = 0;
  bool oldBundlingEdge = false;
};

} // namespace kst
