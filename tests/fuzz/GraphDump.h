// A full text dump of a graph, for checking that code which must not change a graph did not.
#pragma once

#include <kestrin/Graph.h>

#include <string>
#include <unordered_set>

namespace kst::fuzz {

// Everything a project file keeps: elements in order with their ends, the subgraph tree in
// pre-order with each graph's attributes and elements, and each graph's local properties
// (but those named in `skipped`) with their types, defaults and the value of every element.
std::string exactDump(const Graph& graph, const std::unordered_set<std::string>& skipped = {});

} // namespace kst::fuzz
