// A StringsListSelectionWidget that offers the properties of a graph.
//
// `setWidgetParameters(graph, typeFilter, keepSelection)` offers every property visible
// from `graph` whose type passes the filter, in the graph's order, except that names
// beginning with "view" (the visual properties) come after all the others. The filter holds
// type names as properties report them ("double", "int", "string", ...) or property class
// names ("DoubleProperty", ...); an empty filter passes every type. The widget does not keep
// or observe the graph: callers refill it when the graph's properties change.
//
// `setInputPropertiesList` and `setOutputPropertiesList` set the offered and the chosen
// names as given, without checking them against a graph (see StringsListSelectionWidget for
// how the two lists combine).
#pragma once

#include <kestrin/StringsListSelectionWidget.h>

#include <string>
#include <vector>

namespace kst {

class Graph;

class GraphPropertiesSelectionWidget : public StringsListSelectionWidget {
  Q_OBJECT
public:
  explicit GraphPropertiesSelectionWidget(QWidget* parent = nullptr,
                                          ListType listType = DOUBLE_LIST,
                                          unsigned int maxSelectedProperties = 0);

  // Empties the offered and the chosen names.
  void clearLists();
  // Offers the properties of `graph` that pass `typeFilter`. With `keepSelection`, chosen
  // names that the graph still offers stay chosen in their order; without, the choice is
  // emptied. A null graph offers nothing.
  void setWidgetParameters(const Graph* graph, const std::vector<std::string>& typeFilter,
                           bool keepSelection = false);

  // The chosen names, in the chosen order.
  std::vector<std::string> getSelectedProperties() const { return getSelectedStringsList(); }
  // The offered names that are not chosen, in list order.
  std::vector<std::string> getUnselectedProperties() const { return getUnselectedStringsList(); }
  // Every listed name (see getCompleteStringsList).
  std::vector<std::string> getListedProperties() const { return getCompleteStringsList(); }

  void setInputPropertiesList(const std::vector<std::string>& inputPropertiesList) {
    setUnselectedStringsList(inputPropertiesList);
  }
  void setOutputPropertiesList(const std::vector<std::string>& outputPropertiesList) {
    setSelectedStringsList(outputPropertiesList);
  }

  // The names `setWidgetParameters` would offer, in its order.
  static std::vector<std::string> propertiesOf(const Graph* graph,
                                               const std::vector<std::string>& typeFilter);
};

} // namespace kst
