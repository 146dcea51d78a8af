// The style's fitting of a laid-out graph to a picture, for pictures drawn from a graph as it
// stands (a file laid out earlier): which kind of drawing it is, as its layout recorded it
// ("drawingKind" and "depthAxis", see TreeLayouts.h), a layered tree's depth fitted to the
// picture's aspect, node-link nodes sized from the room around them, and a picture size
// that shows the drawing at a natural scale. Nothing here guesses the kind from geometry.
#pragma once

#include <QSize>

#include <string>

namespace kst {
class Graph;
}

namespace kst::style {

struct DrawingShape {
  bool tree = false;   // a tree layout drew it, or its edges form one rooted tree
  bool nested = false; // each box or cell holds its children's (treemaps, sunburst rings)
  // The axis along which depth grows in a layered drawing: 'y' or 'x'; 0 for none.
  char depthAxis = 0;
};

// What the layout recorded on the graph ("drawingKind", "depthAxis"), or on one of its direct
// subgraphs when the graph has no record (a view lays out a subgraph of the graph it shows).
// False when neither has one.
bool recordedDrawing(const Graph& graph, std::string& kind, std::string& depthAxis);

// The shape the graph's layout recorded; a graph without the record is drawn as it stands
// (not nested, no depth axis).
DrawingShape drawingShape(const Graph& graph);

// Stretches a layered tree's depth axis so that the drawing takes the picture's aspect;
// node sizes are kept. Nothing happens without a depth axis.
void fitDepthAxis(Graph& graph, const DrawingShape& shape, QSize picture);

// Node-link drawings whose nodes have no sizes of their own (a layout's default) get nodes
// sized from the room around each one, between `minPixels` and `maxPixels` once the drawing
// is framed in `picture`; any other node is kept at `minPixels` at least.
void sizeNodesFromRoom(Graph& graph, const DrawingShape& shape, QSize picture, double minPixels,
                       double maxPixels);

// The picture size that shows the drawing at a natural scale: the median node box at least
// `nodePixels` across and one pixel per scene unit at least, each side from 64 to 16384.
QSize naturalPictureSize(const Graph& graph, double nodePixels);

} // namespace kst::style
