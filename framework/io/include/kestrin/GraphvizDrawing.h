// How a graph that Graphviz laid out (a DOT file with "pos" and "bb", as `dot -Tdot` writes
// it) is drawn: where Graphviz put each element, and as Graphviz draws it.
#pragma once

#include <kestrin/Types.h>

#include <functional>
#include <string>

namespace kst {

class Graph;

// The attribute that keeps a subgraph's DOT name when the reader named it by its "label"
// (a cluster titled "process #1" for "cluster_0"); the DOT writer names it by this again.
inline constexpr const char* DotNameKey = "dot.name";

// A box in Graphviz's points, y up.
struct GraphvizBox {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return !(x1 > x0 && y1 > y0); }
  double width() const { return x1 - x0; }
  double height() const { return y1 - y0; }
};

// The drawing's box (the root graph's "bb"); empty when Graphviz did not lay the graph out
// or the graph has no positions.
GraphvizBox graphvizBoundingBox(const Graph& graph);

// Pixels per point when the box is framed in a picture of that many pixels.
double graphvizZoom(const GraphvizBox& box, int width, int height);

// The width in pixels of `text` in the drawing's font at `pixels` pixels high.
using TextWidth = std::function<double(const std::string& text, int pixels)>;

// Turns the Graphviz attributes into the drawn properties, on a copy of the graph that is
// only drawn: node sizes and shapes ("width", "height", "shape"; polygons for diamonds,
// hexagons and the like), fills only for "filled" nodes (others take `background`), no
// invisible nodes or edges, record fields as boxes of their own with their text, labels at
// their "fontsize" in pixels for `zoom` (smaller where `width` says they would not fit),
// splines sampled as the Bézier curves they are, arrowheads on directed edges, clusters as
// boxes with their labels. Nodes are added for record fields, arrowheads and clusters.
void dressGraphvizDrawing(Graph& graph, double zoom, const Color& background,
                          const TextWidth& width);

} // namespace kst
