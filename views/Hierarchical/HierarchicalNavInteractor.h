// Navigation tool of the "Hierarchy explorer" view: the framework interactor
// "InteractorNavigation", handed every operation (see ForwardingInteractor.h).
#pragma once

#include "ForwardingInteractor.h"

namespace kst {

class PluginContext;

class HierarchicalNavInteractor : public ForwardingInteractor {
public:
  explicit HierarchicalNavInteractor(const PluginContext*)
      : ForwardingInteractor("InteractorNavigation") {}

  std::string name() const override { return "HierarchicalNavInteractor"; }
  std::string author() const override { return "Kestrin Team"; }
  std::string date() const override { return "07/01/2011"; }
  std::string info() const override { return "Alpha"; }
  std::string release() const override { return "0.1"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
};

} // namespace kst
