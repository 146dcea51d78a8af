// Graph splatting tool of the "Hierarchy explorer" view: the framework interactor
// "GraphSplattingInteractor", handed every operation (see ForwardingInteractor.h).
#pragma once

#include "ForwardingInteractor.h"

namespace kst {

class PluginContext;

class HierarchicalGraphSplattingInteractor : public ForwardingInteractor {
public:
  explicit HierarchicalGraphSplattingInteractor(const PluginContext*)
      : ForwardingInteractor("GraphSplattingInteractor") {}

  std::string name() const override { return "HierarchicalSplatting"; }
  std::string author() const override { return "Kestrin Team"; }
  std::string date() const override { return "07/01/2011"; }
  std::string info() const override { return "Alpha"; }
  std::string release() const override { return "0.1"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
};

} // namespace kst
