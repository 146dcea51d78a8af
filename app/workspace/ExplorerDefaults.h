// The first picture of a graph in the Hierarchy explorer, chosen from what the graph is:
//  - a tree (a directory, an id/parent table, a JSON tree, any graph that passes the tree
//    test) is shown as its own tree ("use graph relation"), sized by its size column, in
//    the squarified map;
//  - a package list is grouped by its "Section", sized by "Installed-Size";
//  - anything else gets the view's own defaults (an empty state).
// The result is a view state written through the view's typed settings.
#pragma once

#include <kestrin/DataSet.h>

#include <optional>
#include <string>
#include <vector>

namespace kst {
class Graph;
}

namespace kst::workspace {

// The explorer's six tree layouts, in the order of its panel.
const std::vector<std::string>& explorerLayouts();

// The numeric node property that sizes the cells: "size", "value" or "Installed-Size" when
// the graph has one of them as a number, else its first numeric property that is not a
// visual one; empty when there is none.
std::string sizeMeasureOf(const Graph& graph);

// The measure a view state of the explorer names; empty when it names none (or "none").
std::string explorerMeasureIn(const DataSet& state);

// When `state` names a layout that is not one of the six, puts `keep` in its place and
// returns the unknown name; otherwise returns nothing and leaves `state` alone.
std::optional<std::string> replaceUnknownLayout(DataSet& state, const std::string& keep);

// The state a new explorer view of `graph` (read as `format`) opens with; empty when the
// view's defaults fit.
DataSet explorerFirstState(const Graph& graph, const std::string& format);

} // namespace kst::workspace
