// Registration of the Hierarchy explorer plug-ins with the framework's registry.
//
// One static object per plug-in, all in this file so that they are constructed, and so
// registered, in the order in which they stand here. The view comes first; its factory and
// registration object go at the marked place, above the interactors. Nothing is ever
// unregistered: the registry keeps the factories for the life of the process.
#include "Hierarchical.h"
#include "HierarchicalInteractors.h"

#include <kestrin/PluginLister.h>

namespace kst {

class HierarchicalFactory : public FactoryInterface {
public:
  HierarchicalFactory() { PluginLister::registerPlugin(this); }
  Plugin* createPluginObject(PluginContext* context) override { return new Hierarchical(context); }
};
HierarchicalFactory HierarchicalFactoryInitializer;

class HierarchicalNavInteractorFactory : public FactoryInterface {
public:
  HierarchicalNavInteractorFactory() { PluginLister::registerPlugin(this); }
  Plugin* createPluginObject(PluginContext* context) override {
    return new HierarchicalNavInteractor(context);
  }
};
HierarchicalNavInteractorFactory HierarchicalNavInteractorFactoryInitializer;

class HierarchicalGraphSplattingInteractorFactory : public FactoryInterface {
public:
  HierarchicalGraphSplattingInteractorFactory() { PluginLister::registerPlugin(this); }
  Plugin* createPluginObject(PluginContext* context) override {
    return new HierarchicalGraphSplattingInteractor(context);
  }
};
HierarchicalGraphSplattingInteractorFactory HierarchicalGraphSplattingInteractorFactoryInitializer;

class HierarchicalZoomFactory : public FactoryInterface {
public:
  HierarchicalZoomFactory() { PluginLister::registerPlugin(this); }
  Plugin* createPluginObject(PluginContext* context) override {
    return new HierarchicalZoom(context);
  }
};
HierarchicalZoomFactory HierarchicalZoomFactoryInitializer;

} // namespace kst
