// How `kestrin render` colours a graph's nodes before the view is built from it: the view
// carries the input graph's fills onto its cells.
#pragma once

#include <kestrin/ColorMapping.h>

#include <string>
#include <vector>

namespace kst::app {

// Colours `graph` as "--color-by" asks: "branch", "none", a node property's name, or empty
// for the default, branch unless the file carries fills of its own. What a branch is
// follows the view's hierarchy (`hierarchy` as render names it, empty when not chosen):
// for "attributes" (or grouping properties without a hierarchy) the first property's
// values, for "subgraphs" the top-level subgraphs, for "relation" the subtrees. The legend
// is empty when nothing was coloured. Throws UsageError for an unknown property.
ColorLegend applyColorChoice(Graph& graph, const std::string& colorBy, const std::string& hierarchy,
                             const std::vector<std::string>& properties);

} // namespace kst::app
