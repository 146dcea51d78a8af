// A panel for choosing properties of a graph and a data location (nodes or edges).
//
// It wraps the framework's property list (a SIMPLE_LIST GraphPropertiesSelectionWidget),
// fills it from the graph given to `setWidgetParameters`, keeps the user's ordered choice
// when it refills, and listens to that graph so that the list follows the addition and the
// deletion of local properties. Choices made here:
//  - A refill keeps the chosen names that the graph still has, in their order; a name that
//    the graph lost leaves the choice.
//  - `setSelectedProperties` passes the requested names on unchanged, also names that the
//    graph does not have; the requested names take, in turn, the places that the graph's
//    own names among them hold in the graph's order.
//  - Binding another graph, or no graph, stops listening to the previous one; a bound graph
//    that is destroyed is forgotten (the choice stays on screen).
#pragma once

#include "ui_ViewGraphPropertiesSelectionWidgetData.h"

#include <kestrin/Element.h>
#include <kestrin/Observable.h>

#include <QWidget>

#include <string>
#include <vector>

namespace kst {

class Graph;

class ViewGraphPropertiesSelectionWidget : public QWidget,
                                           public Ui::ViewGraphPropertiesSelectionWidgetData,
                                           public Observable {
  Q_OBJECT
public:
  explicit ViewGraphPropertiesSelectionWidget(QWidget* parent = nullptr);

  // Binds the widget to `graph` (null unbinds it) and refills the list from it, offering
  // the properties whose types pass `graphPropertiesTypesFilter` (empty: every type).
  void setWidgetParameters(Graph* graph, std::vector<std::string> graphPropertiesTypesFilter);
  std::vector<std::string> getSelectedGraphProperties();
  // Makes `selectedProperties` the choice, in that order; does nothing while unbound.
  void setSelectedProperties(std::vector<std::string> selectedProperties);

  ElementType getDataLocation() const;
  void setDataLocation(ElementType location);
  // Enables or disables the property box and the data-location box.
  void setWidgetEnabled(bool enabled);

  // Whether the choice differs from the one seen at the previous call that reported a
  // change (order matters); remembers the current choice when it does.
  bool configurationChanged();

  void treatEvent(const Event& evt) override;

private:
  Graph* graph = nullptr;
  std::vector<std::string> graphPropertiesTypesFilter;
  std::vector<std::string> lastSelectedProperties;
};

} // namespace kst
