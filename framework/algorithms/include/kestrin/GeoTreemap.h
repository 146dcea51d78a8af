// "Geo Treemap": a map-like treemap whose cells are convex polygons.
//
// Voronoi treemap ("Voronoi Treemaps", 2005) computed with power diagrams as in "Computing
// Voronoi Treemaps: Faster, Simpler, and Resolution-independent" (2012):
// the root's cell is a rectangle (of "aspect_ratio"); every inner node's cell is divided among its
// children by a power diagram clipped to it, whose sites and weights are adjusted until each
// child's area is its weight's share of the parent's actual area (to 1e-4 relative: centroid rounds
// for round cells, a damped Newton iteration on the weights for the areas, after "Convergence of a
// Newton algorithm for semi-discrete optimal transport", 2019). Nodes are processed breadth-first
// over flat arrays, so deep trees need no stack.
//
// Runs on a tree (one root, edges from parent to child); otherwise check() fails with a
// message and nothing is written. check() reads the tree and its weights (TreeHierarchy), the
// next run() uses them.
// Parameters:
//  - "metric" (DoubleProperty*, optional): a leaf's weight; an inner node weighs the sum of
//    its children. Zero, negative, NaN and infinite values count 0; all leaves 1 when absent
//    or when the total is 0; values whose sum overflows are scaled down together.
//  - "cleanup" (bool, default false): when true the run creates no working property;
//    otherwise it also leaves "geoTreemapWeight" (the weight used) and "geoTreemapAreaError"
//    (relative error of the cell's area against its share; 0 for the root and for cells
//    without siblings) as local double properties of the graph.
//  - "max_thread" (unsigned, default 0): worker threads; 0 = every core, 1 = the calling
//    thread only.
//  - "aspect_ratio" (double, default 1.6): the root rectangle's width / height; its area is
//    RootSide squared whatever its shape.
// Results, local properties of the graph it runs on, for every node:
//  - ViewPolygonCoords: the cell's outline, counter-clockwise, not closed, in layout
//    coordinates (z = depth); empty for a zero-weight node, which has no area;
//  - ViewLayout: the cell's area centroid (z = depth; a zero-weight node sits at its
//    parent's centroid);
//  - ViewSize: the outline's bounding box (width, height, 0);
//  - ViewShape: PolygonGlyphId.
// Threads: the families of one level are divided side by side; a wide family (thousands of
// children) is divided alone, its per-cell loops shared among the threads. A lone child with
// weight takes its parent's cell as it is.
// Deterministic: fixed seeds, and loops cut into chunks that depend on the sizes only, so the
// output is the same on every run and for every thread count. Reports progress per slice of
// inner nodes and honours cancel (nothing written) and stop (the remaining cells get the
// initial diagram without area fitting).
#pragma once

#include <kestrin/Algorithm.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

namespace kst {

class GeoTreemap : public Algorithm, public TreeLayoutPlugin {
public:
  static constexpr const char* AlgorithmName = "Geo Treemap";
  static constexpr const char* WeightPropertyName = "geoTreemapWeight";
  static constexpr const char* AreaErrorPropertyName = "geoTreemapAreaError";
  // Side of the square of the root rectangle's area; the rectangle is centred on the origin.
  static constexpr double RootSide = 1000;

  explicit GeoTreemap(const PluginContext* context);
  KST_PLUGIN_INFORMATION(AlgorithmName, "Kestrin Team", "20/12/2026",
                         "Nested power-diagram (Voronoi) treemap: polygon cells whose areas "
                         "are proportional to the nodes' weights.",
                         "1.0", "Hierarchical")
  bool check(std::string& errorMessage) override;
  bool run() override;
  TreeLayoutTraits treeLayoutTraits() const override;

private:
  // Read by check() and used by the next run().
  TreeHierarchy tree_;
  bool built_ = false;
};

} // namespace kst
