// Helpers shared by the framework's interactors.
#pragma once

#include <kestrin/Element.h>
#include <kestrin/Types.h>

#include <string>

namespace kst {

class Graph;

// Whether the view registered under `viewName` draws its graph in a GlMainWidget, the target
// the framework's interactors work on.
bool isGlViewName(const std::string& viewName);

// The box of `n` from the graph's "viewLayout" (centre) and "viewSize" (full extent); false
// when the graph lacks the layout or does not hold the node.
bool nodeBox(const Graph* graph, node n, Coord& min, Coord& max);

} // namespace kst
