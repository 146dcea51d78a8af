/*
 * Fills a chooser of names with the properties of a graph, optionally limited to given types.
 * propertiesOf() collects and orders the names; setWidgetParameters() offers them and then
 * restores the part of the earlier choice that is still on offer. The names are read from the
 * graph at the time of the call.
 */
#include "kestrin/GraphPropertiesSelectionWidget.h"

#include <kestrin/Graph.h>

#include <algorithm>
#include <string_view>

namespace kst {

namespace {

// The class name of a property type name, so filters may use either form.
std::string_view className(std::string_view typeName) {
  if (typeName == "double") return "DoubleProperty";
  if (typeName == "int") return "IntegerProperty";
  if (typeName == "bool") return "BooleanProperty";
  if (typeName == "string") return "StringProperty";
  if (typeName == "color") return "ColorProperty";
  if (typeName == "size") return "SizeProperty";
  if (typeName == "layout") return "LayoutProperty";
  if (typeName == "vector<coord>") return "CoordVectorProperty";
  if (typeName == "vector<double>") return "DoubleVectorProperty";
  return {};
}

bool passes(const PropertyInterface* property, const std::vector<std::string>& filter) {
  if (filter.empty()) return true;
  const std::string_view type = property->getTypename();
  // A type missing from the table gives an empty class name. It can still be wanted by its type
  // name, but the check for emptiness below keeps an empty filter entry from matching it.
  const std::string_view cls = className(type);
  return std::any_of(filter.begin(), filter.end(), [&](const std::string& wanted) {
    return wanted == type || (!cls.empty() && wanted == cls);
  });
}

} // namespace

GraphPropertiesSelectionWidget::GraphPropertiesSelectionWidget(QWidget* parent, ListType listType,
                                                               unsigned int maxSelectedProperties)
    : StringsListSelectionWidget(parent, listType, maxSelectedProperties) {
  setUnselectedStringsListLabel(tr("Properties"));
  setSelectedStringsListLabel(tr("Chosen properties"));
}

void GraphPropertiesSelectionWidget::clearLists() {
  clearSelectedStringsList();
  clearUnselectedStringsList();
}

std::vector<std::string>
GraphPropertiesSelectionWidget::propertiesOf(const Graph* graph,
                                             const std::vector<std::string>& typeFilter) {
  // Two lists keep the graph's order within each group while names beginning with "view" go last:
  // viewColor, age, viewSize, degree become age, degree, viewColor, viewSize.
  std::vector<std::string> others, visual;
  if (!graph) return others;
  for (const std::string& name : graph->propertyNames()) {
    const PropertyInterface* property = graph->getProperty(name);
    if (!property || !passes(property, typeFilter)) continue;
    (name.rfind("view", 0) == 0 ? visual : others).push_back(name);
  }
  others.insert(others.end(), visual.begin(), visual.end());
  return others;
}

void GraphPropertiesSelectionWidget::setWidgetParameters(const Graph* graph,
                                                         const std::vector<std::string>& typeFilter,
                                                         bool keepSelection) {
  const std::vector<std::string> offered = propertiesOf(graph, typeFilter);
  std::vector<std::string> kept;
  if (keepSelection) {
    // Reads the choice before the lists are cleared, and in its own order: with b, x, a chosen and
    // a, b, c offered, b and a are kept and x is dropped.
    for (const std::string& name : getSelectedProperties())
      if (std::find(offered.begin(), offered.end(), name) != offered.end()) kept.push_back(name);
  }
  clearLists();
  // The offered names go in first, so that the kept ones are already listed when they are chosen
  // and, in SIMPLE_LIST, fill places among them.
  setUnselectedStringsList(offered);
  if (!kept.empty()) setSelectedStringsList(kept);
}

} // namespace kst
