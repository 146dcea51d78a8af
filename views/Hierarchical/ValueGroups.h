// Nodes grouped by the string forms of their values of one property.
#pragma once

#include <kestrin/Element.h>

#include <string>
#include <utility>
#include <vector>

namespace kst {

class PropertyInterface;

using ValueGroups = std::vector<std::pair<std::string, std::vector<node>>>;

// One group per distinct string form among the nodes' values, in ascending byte order of the
// strings; within a group the nodes keep their order in `nodes`. The string form is
// computed once per distinct value where the property's type allows.
ValueGroups groupByValue(const std::vector<node>& nodes, const PropertyInterface& p);

} // namespace kst
