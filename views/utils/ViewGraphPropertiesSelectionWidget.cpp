/*
 * Lets the user pick properties of a graph and choose between node and edge data. Binding a graph
 * makes the widget its listener, and a property added to or removed from that graph rebuilds the
 * lists while keeping those chosen names that still exist. The last selection is remembered so
 * that configurationChanged can report a difference once.
 */
#include "ViewGraphPropertiesSelectionWidget.h"

#include <kestrin/Graph.h>

#include <algorithm>
#include <memory>

namespace kst {

namespace {

bool contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

ViewGraphPropertiesSelectionWidget::ViewGraphPropertiesSelectionWidget(QWidget* parent)
    : QWidget(parent) {
  setupUi(this);
}

void ViewGraphPropertiesSelectionWidget::setWidgetParameters(
    Graph* graph, std::vector<std::string> graphPropertiesTypesFilter) {
  // The listener moves only when the graph really changes, so refreshing the same graph does not
  // register twice.
  if (graph != this->graph) {
    if (this->graph) this->graph->removeListener(this);
    this->graph = graph;
    if (graph) graph->addListener(this);
  }
  this->graphPropertiesTypesFilter = graphPropertiesTypesFilter;

  // Read before clearLists empties the lists.
  std::vector<std::string> chosen = getSelectedGraphProperties();
  graphPropertiesSelectionWidget->clearLists();
  graphPropertiesSelectionWidget->setWidgetParameters(graph, graphPropertiesTypesFilter, false);

  // With nothing to restore, the lists stay as just filled, and the remembered selection is
  // emptied to match.
  if (chosen.empty() || !graph) {
    lastSelectedProperties.clear();
    return;
  }
  std::vector<std::string> stillChosen;
  for (const std::string& name : chosen)
    if (graph->existProperty(name)) stillChosen.push_back(name);
  graphPropertiesSelectionWidget->setOutputPropertiesList(stillChosen);

  std::vector<std::string> offered;
  std::unique_ptr<Iterator<std::string>> it(graph->getProperties());
  while (it->hasNext()) {
    std::string name = it->next();
    if (graph->existProperty(name) && !contains(chosen, name)) offered.push_back(name);
  }
  graphPropertiesSelectionWidget->setInputPropertiesList(offered);
}

std::vector<std::string> ViewGraphPropertiesSelectionWidget::getSelectedGraphProperties() {
  return graphPropertiesSelectionWidget->getSelectedProperties();
}

void ViewGraphPropertiesSelectionWidget::setSelectedProperties(
    std::vector<std::string> selectedProperties) {
  if (!graph) return;
  std::unique_ptr<Iterator<std::string>> it(graph->getProperties());
  graphPropertiesSelectionWidget->clearLists();
  std::vector<std::string> all;
  while (it->hasNext())
    all.push_back(it->next());

  // Each place of a requested name in the graph's order takes the next requested name.
  std::vector<std::string> remaining = selectedProperties;
  std::vector<std::string> offered;
  // With graph properties a, b, c, d and a request for d, b, the places of b and d receive d and b
  // in turn, so offered is a, d, c, b and the output list d, b.
  for (const std::string& name : all) {
    if (!contains(selectedProperties, name)) {
      offered.push_back(name);
    } else if (!remaining.empty()) {
      std::string next = remaining.front();
      offered.push_back(next);
      // Removes every occurrence, so a name requested twice is offered once.
      std::erase(remaining, next);
    }
  }
  graphPropertiesSelectionWidget->setInputPropertiesList(offered);
  graphPropertiesSelectionWidget->setOutputPropertiesList(selectedProperties);
}

ElementType ViewGraphPropertiesSelectionWidget::getDataLocation() const {
  return nodesButton->isChecked() ? NODE : EDGE;
}

// Sets both buttons, though getDataLocation reads nodesButton alone.
void ViewGraphPropertiesSelectionWidget::setDataLocation(ElementType location) {
  if (location == NODE) {
    edgesButton->setChecked(false);
    nodesButton->setChecked(true);
  } else {
    edgesButton->setChecked(true);
    nodesButton->setChecked(false);
  }
}

void ViewGraphPropertiesSelectionWidget::setWidgetEnabled(bool enabled) {
  groupBox->setEnabled(enabled);
  groupBox2->setEnabled(enabled);
}

// Asking has an effect: the current selection is stored, so a second call without a change returns
// false. Order counts, so a, b and b, a differ.
bool ViewGraphPropertiesSelectionWidget::configurationChanged() {
  std::vector<std::string> current = getSelectedGraphProperties();
  if (current == lastSelectedProperties) return false;
  lastSelectedProperties = current;
  return true;
}

void ViewGraphPropertiesSelectionWidget::treatEvent(const Event& evt) {
  // Only the bound graph is listened to, so a deletion event is its own.
  if (evt.type() == Event::KST_DELETE) {
    // Forgets the dying graph; otherwise the next setWidgetParameters would call removeListener on
    // a deleted object.
    graph = nullptr;
    return;
  }
  const GraphEvent* graphEvent = evt.asGraphEvent();
  if (!graphEvent) return;
  // Passes its own graph and filter back in, so only the lists are refreshed.
  if (graphEvent->getType() == GraphEvent::KST_ADD_LOCAL_PROPERTY ||
      graphEvent->getType() == GraphEvent::KST_AFTER_DEL_LOCAL_PROPERTY)
    setWidgetParameters(graph, graphPropertiesTypesFilter);
}

} // namespace kst
