#include "ExplorerDefaults.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/TreeTest.h>

#include <algorithm>

namespace kst::workspace {
namespace {

// The explorer's panel keys: the view state's "data" / "configuration" /
// "HierarchicalConfig".
DataSet explorerState(const DataSet& config) {
  DataSet configuration;
  configuration.set("HierarchicalConfig", config);
  DataSet data;
  data.set("configuration", configuration);
  DataSet state;
  state.set("data", data);
  return state;
}

bool isMeasure(const Graph& graph, const std::string& name) {
  return dynamic_cast<DoubleProperty*>(graph.getProperty(name)) != nullptr;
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
  for (const std::string& name : graph.propertyNames())
    if (name.rfind("view", 0) != 0 && isMeasure(graph, name)) return name;
  return {};
}

std::string explorerLayoutIn(const DataSet& state) {
  DataSet data, configuration, config;
  std::string layout;
  if (state.get("data", data) && data.get("configuration", configuration) &&
      configuration.get("HierarchicalConfig", config))
    config.get("layoutAlgorithm", layout);
  return layout;
}

std::string explorerMeasureIn(const DataSet& state) {
  DataSet data, configuration, config;
  std::string measure;
  if (state.get("data", data) && data.get("configuration", configuration) &&
      configuration.get("HierarchicalConfig", config))
    config.get("measure", measure);
  return measure == "none" ? std::string() : measure;
}

std::optional<std::string> replaceUnknownLayout(DataSet& state, const std::string& keep) {
  DataSet data, configuration, config;
  std::string layout;
  if (!state.get("data", data) || !data.get("configuration", configuration) ||
      !configuration.get("HierarchicalConfig", config) || !config.get("layoutAlgorithm", layout))
    return std::nullopt;
  const std::vector<std::string>& known = explorerLayouts();
  if (std::find(known.begin(), known.end(), layout) != known.end()) return std::nullopt;
  config.set("layoutAlgorithm", keep);
  configuration.set("HierarchicalConfig", config);
  data.set("configuration", configuration);
  state.set("data", data);
  return layout;
}

DataSet explorerFirstState(const Graph& graph, const std::string& format) {
  const std::string measure = sizeMeasureOf(graph);
  DataSet config;
  if (format == "deb822" && graph.existProperty("Section")) {
    DataSet properties;
    properties.set("prop0", std::string("Section"));
    config.set("selectedProperties", properties);
    config.set("layoutAlgorithm", explorerLayouts().front());
    config.set("measure", measure.empty() ? std::string("none") : measure);
    config.set("hierarchyType", 0);
    return explorerState(config);
  }
  if (graph.numberOfNodes() == 0 || !TreeTest::isTree(&graph)) return {};
  config.set("layoutAlgorithm", explorerLayouts().front());
  config.set("measure", measure.empty() ? std::string("none") : measure);
  config.set("hierarchyType", 2);
  return explorerState(config);
}

} // namespace kst::workspace
