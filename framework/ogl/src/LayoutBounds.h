// The box of a graph's drawing read straight from its visual properties, without building
// the drawable data: framing a million-node scene needs the box, not the glyphs.
#pragma once

#include <kestrin/Types.h>

namespace kst {

class Graph;

// A box grown point by point, as the drawable data's bounds are.
struct BoundsBox {
  Coord min, max;
  bool any = false;
  void extend(const Coord& c);
};

// The box of every node's glyph as SceneData draws it: the outline of a polygon glyph with
// three points or more, the node's box ("viewLayout" centre, "viewSize" extent) otherwise.
// `anyPolygon` tells whether a polygon glyph was met (their edges need not stay inside).
BoundsBox nodeBounds(const Graph& graph, bool& anyPolygon);

} // namespace kst
