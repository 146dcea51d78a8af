// Tree layouts found in the plug-in registry by what they declare, and run as they declare.
#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <memory>

namespace kst {

std::vector<std::string> treeLayoutNames() {
  return PluginLister::instance()->availablePlugins<TreeLayoutPlugin>();
}

bool findTreeLayout(const std::string& name, TreeLayoutTraits& traits) {
  // Builds a throwaway instance with a null context just to ask for its traits; the unique_ptr
  // frees it on return. An unknown name that yields null and a plug-in of another kind both fail
  // the cast below, leaving `traits` untouched.
  std::unique_ptr<Plugin> p(PluginLister::instance()->getPluginObject<Plugin>(name, nullptr));
  const auto* layout = dynamic_cast<const TreeLayoutPlugin*>(p.get());
  if (!layout) return false;
  traits = layout->treeLayoutTraits();
  return true;
}

bool applyTreeLayout(Graph& graph, const std::string& name, std::string& error, DataSet* params,
                     PluginProgress* progress, LayoutProperty* target) {
  TreeLayoutTraits traits;
  if (!findTreeLayout(name, traits)) {
    error = "No tree layout named \"" + name + "\"";
    return false;
  }
  // A layout that is not a property algorithm runs on the graph itself, so `target` is ignored
  // here.
  if (!traits.propertyAlgorithm) return graph.applyAlgorithm(name, error, params, progress);
  // Without a target, the result goes into the graph's own ViewLayout property.
  if (!target) target = graph.getProperty<LayoutProperty>(ViewLayout);
  return graph.applyPropertyAlgorithm(name, target, error, progress, params);
}

} // namespace kst
