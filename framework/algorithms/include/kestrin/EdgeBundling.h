// Edge bundling: routes the edges of a drawn graph through a shared routing graph so that
// edges going the same way merge into bundles and no route passes through a node that is
// not one of its ends.
//
// Method (graph-based bundling, after "Winding Roads: Routing edges into bundles", 2010):
//  1. A quadtree subdivides the drawing area, refined near the node boxes only as far as
//     routing around them needs (gaps between boxes stay open); its cells that overlap no
//     box are the vertices of the routing graph (a few per node), cells touching along a
//     side or at a corner are linked, and a link costs the distance between the cell centres.
//  2. The free cells are grouped into regions around a few thousand hubs spread evenly over
//     the drawing (each cell joins its nearest hub; in small drawings every cell is a hub),
//     and hubs whose regions touch are linked. Every edge is routed along a short path over
//     the hubs (weighted A*, searched inside an ellipse around its ends first) from the hub
//     of a free cell next to its source's box to the hub of one next to its target's box,
//     and the path is turned back into free cells through the regions, loops cut out.
//  3. The cost of a link between hubs falls with the number of routes through it (each
//     doubling multiplies it by `edgeCostDecay`, down to a floor), so later routes join the
//     roads of earlier ones. Long edges are routed in rounds, longest first, in fixed batches
//     with the costs updated between batches (the first round's batches double in size, so
//     the first roads are laid by few edges), and each round re-routes them on the roads of
//     the others. Short edges do not build roads; they are routed once, on the final roads.
//  4. The cell centres of a route become its bends: between anchor cells (one cell in two,
//     chosen by the cell alone, so that routes on one road keep the same bends) the route
//     goes straight where that enters no box; then a few averaging passes smooth the bends,
//     never moving one, nor a segment to a neighbour, into a node box.
// The general algorithm is registered as "Edge bundling". It reads the node positions from
// the ViewLayout visible from its graph (x and y; z is ignored), the node boxes from
// ViewSize (a node's box is its position plus or minus half its width and height; every
// glyph is drawn inside its box, so the box is the obstacle whatever ViewShape holds), and
// writes every edge's bends into that ViewLayout as edge values. Node positions are not
// moved. Parameters, all optional (`DataSet` key, type, default):
//   "max_thread"          unsigned  0    worker threads: 0 = every core, 1 = calling thread
//   "iterations"          unsigned  3    routing rounds that build the roads (at least 1)
//   "edge_cost_decay"     double    0.5  in (0, 1]: cost factor per doubling of the routes
//                                        through a link; 1 turns bundling off
//   "long_edge_threshold" double    0.1  in [0, 1]: edges shorter than this share of the
//                                        drawing's diagonal do not build roads
//   "smoothing"           unsigned  4    averaging passes over the bends
// Results are the same for every thread count. Loops get three bends around a corner of
// their node's box (none when every corner is taken); edges whose ends share a position,
// edges of a node that no route can leave, and a cancelled run leave empty bends. Progress
// goes to the PluginProgress when one is given: cancel leaves every edge straight and fails,
// stop keeps the routes found so far.
#pragma once

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/Types.h>

#include <string>
#include <vector>

namespace kst {

inline constexpr const char* EdgeBundlingName = "Edge bundling";

struct EdgeBundlingParameters {
  unsigned maxThreads = 0;
  unsigned iterations = 3;
  double edgeCostDecay = 0.5;
  double longEdgeThreshold = 0.1;
  unsigned smoothing = 4;
  // Reads the keys above from `dataSet` (null: the defaults); false with a message when a
  // value is out of range.
  bool read(const DataSet* dataSet, std::string& errorMessage);
};

// Quality figures of a drawing with bends.
struct BundlingQuality {
  double ink = 0;          // length of the union of the drawn edges, rasterised
  double straightInk = 0;  // the same for straight edges
  double inkRatio = 1;     // ink / straightInk (1 when both are 0)
  unsigned intrusions = 0; // bends strictly inside the box of a node that is not an end and
                           // holds no other node's box
};

// Ink of polylines: they are rasterised on a square grid of `resolution` pixels along the
// longer side of the box [lo, hi], and the covered pixels are counted, times a pixel's side.
double polylineInk(const std::vector<CoordVector>& polylines, Coord lo, Coord hi,
                   unsigned resolution = 1024);

// Measures the edges of `graph` drawn with `layout` (positions and bends) and node boxes from
// `size` (width and height around the position).
BundlingQuality measureBundling(const Graph& graph, const LayoutProperty& layout,
                                const SizeProperty& size, unsigned resolution = 1024);

} // namespace kst
