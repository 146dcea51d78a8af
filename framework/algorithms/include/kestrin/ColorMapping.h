// Colours that show a graph's structure or data: node fills written into the graph's
// "viewColor" (node values only; edges are left alone), with a legend that says what each
// colour means.
//
// By branch: the nodes of one top-level branch share a hue from a qualitative palette, and
// get lighter the deeper they lie in it. What a branch is depends on where the hierarchy
// comes from, as the hierarchy explorer builds it:
// - the edges (BranchSource::Relation; the explorer's "use graph relation"): the subtrees
//   below the root of a tree. The root itself stays neutral. In a forest every tree is a
//   branch of its own, its root the branch's top. A graph that is not a forest is read as
//   its breadth-first spanning forest from the nodes without in-edges (then from the first
//   node not yet reached): a node joins the branch of the first parent that reaches it.
// - the subgraphs (BranchSource::Subgraphs; "use graph hierarchy"): the graph's top-level
//   subgraphs. A node belongs to the first top-level subgraph that holds it, and is as deep
//   as the deepest subgraph that holds it. Nodes in no subgraph stay neutral.
// - the values of properties ("use attributes"): the top level is the first chosen
//   property, so colour by that property with colorByProperty.
// Branches are ranked by their number of nodes (file order breaks ties); past the
// palette's size the smaller ones share the "other" colour.
//
// By property: categorical values (text, booleans, anything not a number) take the
// palette, ranked by how many nodes hold them, the rest "other"; numbers (double and
// integer properties) take the viridis scale over their finite range, smallest dark purple,
// largest yellow (non-finite values "other").
#pragma once

#include <kestrin/Graph.h>
#include <kestrin/Types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kst {

struct ColorLegend {
  std::string title; // "branch", "subgraph" or the property's name
  bool numeric = false;
  // Categorical: each value (or branch) with its colour, in rank order, then "other" when
  // some share it. Numeric: ticks over the range, smallest first.
  std::vector<std::pair<std::string, Color>> entries;
  double min = 0, max = 0; // numeric range
};

enum class BranchSource {
  Automatic, // Relation for a forest with edges, else Subgraphs when there are any
  Relation,
  Subgraphs
};

// The qualitative palette: Tableau's ten without its grey, which serves as OtherColor.
const std::vector<Color>& categoricalPalette();
inline constexpr Color OtherColor{186, 176, 172};
// The root of a tree, and nodes outside every branch.
inline constexpr Color NeutralColor{238, 238, 238};
// The viridis scale at t in [0, 1] (clamped; NaN gives its start).
Color viridis(double t);

ColorLegend colorByBranch(Graph& graph, BranchSource source = BranchSource::Automatic);

// Nullopt, with a message in `error`, when the graph has no property of that name.
std::optional<ColorLegend> colorByProperty(Graph& graph, const std::string& property,
                                           std::string& error);

// True when the graph's nodes carry fills of their own: "viewColor" exists and some node
// has a value of its own, or its node default is neither the property type's default nor
// the one a freshly made "viewColor" gets. Edge colours do not count.
bool carriesOwnColors(const Graph& graph);

} // namespace kst
