/*
 * Picks one way of colouring a graph: none, by a property's values, or by branch. The graph's own
 * colours count only when no choice was given.
 */
#include "ColorChoice.h"

#include "../Command.h"

namespace kst::app {

ColorLegend applyColorChoice(Graph& graph, const std::string& colorBy, const std::string& hierarchy,
                             const std::vector<std::string>& properties) {
  if (colorBy == "none" || (colorBy.empty() && carriesOwnColors(graph))) return {};
  std::string error;
  if (colorBy != "branch" && !colorBy.empty()) {
    auto legend = colorByProperty(graph, colorBy, error);
    if (!legend) throw UsageError(error + " to colour by");
    return *legend;
  }
  // An explicit "branch" comes here too, so with hierarchy "attributes" it colours by the first
  // property. Without properties it falls through to colorByBranch with the Automatic source.
  const bool byAttributes = hierarchy == "attributes" || (hierarchy.empty() && !properties.empty());
  if (byAttributes && !properties.empty()) {
    auto legend = colorByProperty(graph, properties.front(), error);
    if (!legend) throw UsageError(error + " to colour by");
    return *legend;
  }
  const BranchSource source = hierarchy == "subgraphs"  ? BranchSource::Subgraphs
                              : hierarchy == "relation" ? BranchSource::Relation
                                                        : BranchSource::Automatic;
  return colorByBranch(graph, source);
}

} // namespace kst::app
