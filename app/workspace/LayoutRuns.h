// The layout computations the workspace runs in a worker (see LayoutJob): a layout
// algorithm named in the Layout menu, and the placing of a graph that has no positions.
#pragma once

#include "LayoutJob.h"

#include <kestrin/GraphvizLayout.h>

#include <string>

namespace kst::workspace {

// Runs the layout algorithm `name`: a tree layout as its traits say (some write sizes,
// shapes and outlines too), any other as a property algorithm writing positions.
LayoutComputation namedLayout(const std::string& name);

// Lays the graph out as `placement` says: a layout algorithm or a Graphviz engine.
LayoutComputation placementLayout(const Placement& placement);

} // namespace kst::workspace
