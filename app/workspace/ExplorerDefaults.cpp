/*
 * Picks the layout, size measure and grouping a graph's view opens with, and reads or replaces
 * such choices in an existing DataSet. The states pass through HierarchySettings, which turns
 * typed fields into state and back. explorerFirstState() builds on sizeMeasureOf() and the head of
 * explorerLayouts(), the same list replaceUnknownLayout() checks names against.
 */
#include "ExplorerDefaults.h"

#include <kestrin/Graph.h>
#include <kestrin/HierarchySettings.h>
#include <kestrin/Property.h>
#include <kestrin/TreeTest.h>

#include <algorithm>

namespace kst::workspace {
namespace {

// A property of another type, such as a text one named "size", fails the cast and does not count.
bool isMeasure(const Graph& graph, const std::string& name) {
  return dynamic_cast<DoubleProperty*>(graph.getProperty(name)) != nullptr;
}

DataSet stateOf(const HierarchySettings& settings) {
  DataSet state;
  settings.writeState(state);
  return state;
}

} // namespace

const std::vector<std::string>& explorerLayouts() {
  static const std::vector<std::string> names{
      "Squarified Tree Map", "Geo Treemap",     "SunBurst",
      "Bubble Tree",         "Improved Walker", "Tree Radial"};
  return names;
}

std::string sizeMeasureOf(const Graph& graph) {
  for (const char* name : {"size", "value", "Installed-Size"})
    if (isMeasure(graph, name)) return name;
  // rfind() at position 0 tests for a prefix: "viewMetric" is passed over, "review" is not.
  for (const std::string& name : graph.propertyNames())
    if (name.rfind("view", 0) != 0 && isMeasure(graph, name)) return name;
  return {};
}

std::string explorerMeasureIn(const DataSet& state) {
  const std::string measure = HierarchySettings::fromState(state).measure.value_or("none");
  return measure == "none" ? std::string() : measure;
}

std::optional<std::string> replaceUnknownLayout(DataSet& state, const std::string& keep) {
  HierarchySettings settings = HierarchySettings::fromState(state);
  const std::vector<std::string>& known = explorerLayouts();
  if (!settings.layout || std::find(known.begin(), known.end(), *settings.layout) != known.end())
    return std::nullopt;
  const std::string unknown = *settings.layout;
  HierarchySettings kept;
  kept.layout = keep;
  kept.writeState(state);
  return unknown;
}

DataSet explorerFirstState(const Graph& graph, const std::string& format) {
  const std::string measure = sizeMeasureOf(graph);
  HierarchySettings settings;
  settings.layout = explorerLayouts().front();
  settings.measure = measure.empty() ? std::string("none") : measure;
  // Tested before the tree check, so a package list with this property is grouped even when its
  // graph is no tree or has no nodes.
  if (format == "deb822" && graph.existProperty("Section")) {
    settings.hierarchy = HierarchySettings::Hierarchy::Attributes;
    settings.properties = std::vector<std::string>{"Section"};
    return stateOf(settings);
  }
  // The empty result drops the layout and measure picked above as well.
  if (graph.numberOfNodes() == 0 || !TreeTest::isTree(&graph)) return {};
  settings.hierarchy = HierarchySettings::Hierarchy::Relation;
  return stateOf(settings);
}

} // namespace kst::workspace
