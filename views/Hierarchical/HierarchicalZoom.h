// Rectangle zoom tool of the "Hierarchy explorer" view: the framework interactor
// "InteractorRectangleZoom", handed every operation (see ForwardingInteractor.h).
#pragma once

#include "ForwardingInteractor.h"

namespace kst {

class PluginContext;

class HierarchicalZoom : public ForwardingInteractor {
public:
  explicit HierarchicalZoom(const PluginContext*)
      : ForwardingInteractor("InteractorRectangleZoom") {}

  std::string name() const override { return "HierarchicalZoomInteractor"; }
  std::string author() const override { return "Kestrin Team"; }
  // The short date, the release and the info text are this plug-in's published metadata,
  // distinct from the two other wrappers'; keep them as they are.
  std::string date() const override { return "07/01/11"; }
  std::string info() const override { return "Histogram rectangle zoom interactor"; }
  std::string release() const override { return "1.0"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
};

} // namespace kst
