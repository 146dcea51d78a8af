// Node positions from one of Graphviz's layout engines, for graphs that come without any.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kst {

class Graph;
class LayoutProperty;

// The engines that may be named: "dot" (layered), "neato", "fdp", "sfdp" (multilevel
// force-directed), "circo" and "twopi".
const std::vector<std::string>& graphvizEngines();

// Graphs up to this many nodes are laid out by "dot" unless an engine is named; larger
// ones by "sfdp". dot's cost grows much faster than linearly on graphs that are not close
// to layered: on random graphs of 1.5 edges per node it took 10 s for 1,000 nodes and had
// not finished after 8 CPU minutes for 3,000 (sfdp: 0.2 s and 3 s for 1,000 and 10,000).
constexpr size_t DotNodeLimit = 1000;

// "dot" up to DotNodeLimit nodes, "sfdp" above.
std::string defaultGraphvizEngine(size_t nodes);

// Writes the positions that `engine` gives the nodes of `graph` into `layout`, in points
// (Graphviz's own scale, y up); edges are left straight. Nodes are laid out as circles of
// one size, without labels. False, with a message, for an engine not in graphvizEngines()
// or when the engine fails.
bool graphvizLayout(const Graph& graph, const std::string& engine, LayoutProperty& layout,
                    std::string& error);

// Why `graph` cannot be drawn as it stands: its nodes have no positions, or all of them stand
// at one place. Empty when it can be.
std::string unplacedReason(const Graph& graph);

// How a graph without positions is laid out unless a layout is named: a tree by the tidy tree
// ("Improved Walker"), any other graph by the engine defaultGraphvizEngine names.
struct Placement {
  std::string layout; // a layout algorithm, or a Graphviz engine when `graphviz`
  bool graphviz = false;
};
Placement defaultPlacement(const Graph& graph);

} // namespace kst
