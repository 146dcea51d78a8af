// How `kestrin draw` dresses a graph that says little about its own look, on its private
// copy of the input (the file is never changed).
#pragma once

#include <kestrin/Types.h>

#include <QSize>

namespace kst {
class Graph;
}

namespace kst::app {

// The shape of a drawing, as the dressing needs it.
struct DrawingShape {
  bool tree = false;   // edges form one rooted tree (or a forest)
  bool nested = false; // a parent's box holds its children's boxes (a treemap)
  // The axis along which depth grows in a layered node-link drawing: 'y' for top-down
  // layers, 'x' for left-right ones, 0 for none (radial, free or nested drawings).
  char depthAxis = 0;
};

DrawingShape drawingShape(const Graph& graph);

// Stretches a layered tree's depth axis so that the drawing takes the picture's aspect, as a
// tree fitted to a size is drawn; node sizes are kept.
void fitDepthAxis(Graph& graph, const DrawingShape& shape, QSize picture);

// Node-link drawings whose nodes have no sizes of their own (a layout's default) get nodes sized
// from the room around each one, between `minPixels` and `maxPixels` once the drawing is
// framed in `picture`; any other node is kept at `minPixels` at least.
void sizeNodesFromRoom(Graph& graph, const DrawingShape& shape, QSize picture, double minPixels,
                       double maxPixels);

// The picture size that shows the drawing at a natural scale: the median node box at least
// `nodePixels` across and one pixel per scene unit at least, each side from 64 to 16384.
QSize naturalPictureSize(const Graph& graph, double nodePixels);

} // namespace kst::app
