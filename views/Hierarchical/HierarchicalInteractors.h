// The three tools of the "Hierarchy explorer" view: the framework's navigation, rectangle
// zoom and graph splatting interactors, each handed every operation (ForwardingInteractor.h).
// Their metadata are this plug-in's published ones, different for each; keep them as they
// are.
#pragma once

#include "ForwardingInteractor.h"

namespace kst {

class PluginContext;

template <const ForwardingInteractor::About& about>
class HierarchicalTool : public ForwardingInteractor {
public:
  explicit HierarchicalTool(const PluginContext*) : ForwardingInteractor(about) {}
};

inline constexpr ForwardingInteractor::About navigationTool{.wrapped = "InteractorNavigation",
                                                            .name = "HierarchicalNavInteractor",
                                                            .date = "07/01/2011",
                                                            .info = "Alpha",
                                                            .release = "0.1"};
inline constexpr ForwardingInteractor::About zoomTool{.wrapped = "InteractorRectangleZoom",
                                                      .name = "HierarchicalZoomInteractor",
                                                      .date = "07/01/11",
                                                      .info = "Histogram rectangle zoom interactor",
                                                      .release = "1.0"};
inline constexpr ForwardingInteractor::About splattingTool{.wrapped = "GraphSplattingInteractor",
                                                           .name = "HierarchicalSplatting",
                                                           .date = "07/01/2011",
                                                           .info = "Alpha",
                                                           .release = "0.1"};

using HierarchicalNavInteractor = HierarchicalTool<navigationTool>;
using HierarchicalZoom = HierarchicalTool<zoomTool>;
using HierarchicalGraphSplattingInteractor = HierarchicalTool<splattingTool>;

} // namespace kst
