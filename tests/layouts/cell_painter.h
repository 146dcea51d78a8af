// Draws the ViewPolygonCoords outlines of a graph into a PNG file, deepest cells last, for
// looking at a treemap by eye.
#pragma once

#include <kestrin/Graph.h>

#include <string>

namespace kst::test {

// False when the file cannot be written.
bool paintCells(Graph& graph, const std::string& path, int pixels = 900);

} // namespace kst::test
