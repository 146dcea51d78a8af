#include "LayoutRuns.h"

#include <kestrin/Graph.h>
#include <kestrin/Parallel.h>
#include <kestrin/Property.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>

namespace kst::workspace {
namespace {

// A property of the copy that no property of the original is called: the algorithm's
// output, apart from the positions it may read.
LayoutProperty* scratchLayout(Graph& graph) {
  std::string name = "layout result";
  while (graph.existProperty(name))
    name += "'";
  return graph.getLocalProperty<LayoutProperty>(name);
}

// A core stays free for the GUI thread, which keeps the window answering meanwhile.
DataSet workerParameters() {
  DataSet parameters;
  parameters.set("max_thread", std::max(1u, hardwareThreadCount() - 1));
  return parameters;
}

} // namespace

LayoutComputation namedLayout(const std::string& name) {
  return [name](Graph& graph, PluginProgress& progress, std::string& error) {
    LayoutProperty* result = scratchLayout(graph);
    DataSet parameters = workerParameters();
    TreeLayoutTraits traits;
    const bool tree = findTreeLayout(name, traits);
    if (tree && !traits.propertyAlgorithm)
      return applyTreeLayout(graph, name, error, &parameters, &progress);
    if (!(tree ? applyTreeLayout(graph, name, error, &parameters, &progress, result)
               : graph.applyPropertyAlgorithm(name, result, error, &progress, &parameters)))
      return false;
    return graph.getLocalProperty(ViewLayout)->copyFrom(*result);
  };
}

LayoutComputation placementLayout(const Placement& placement) {
  if (!placement.graphviz) return namedLayout(placement.layout);
  return [engine = placement.layout](Graph& graph, PluginProgress&, std::string& error) {
    LayoutProperty* result = scratchLayout(graph);
    if (!graphvizLayout(graph, engine, *result, error)) return false;
    return graph.getLocalProperty(ViewLayout)->copyFrom(*result);
  };
}

} // namespace kst::workspace
