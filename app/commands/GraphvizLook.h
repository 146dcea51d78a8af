// How `kestrin draw` shows a graph that Graphviz has laid out (a DOT file with "pos" and
// "bb", as `dot -Tdot` writes it): where Graphviz put each element and as it draws them.
#pragma once

#include <kestrin/Types.h>

#include <QRectF>
#include <QSize>

namespace kst {
class Graph;
}

namespace kst::app {

// The drawing's box in points (the root graph's "bb"); empty when Graphviz did not lay the
// graph out.
QRectF graphvizBoundingBox(const Graph& graph);

// Pixels per point when the box is framed in the picture.
double graphvizZoom(const QRectF& box, QSize picture);

// Turns the Graphviz attributes into the drawn properties, on draw's copy of the graph:
// node sizes and shapes ("width", "height", "shape"; polygons for diamonds, hexagons and
// the like), fills only for "filled" nodes (others take the background), no invisible
// nodes or edges, record fields as boxes of their own with their text, labels at their
// "fontsize" in pixels for `zoom`, splines sampled as the Bézier curves they are,
// arrowheads on directed edges, clusters as boxes with their labels.
void dressGraphvizDrawing(Graph& graph, double zoom, const Color& background);

} // namespace kst::app
