// Area error of a polygon treemap: each cell against its weight's share of its parent's
// actual cell, over the cells that have siblings. The peer script measures the same way.
#pragma once

#include <kestrin/Graph.h>

namespace kst::bench {

struct CellQuality {
  double maxError = 0;   // largest relative error of one cell
  double meanError = 0;  // mean relative error per cell
  double totalError = 0; // sum of absolute errors / sum of shares (area-weighted)
  double aspectMean = 0; // mean of max(w / h, h / w) of the leaf cells' bounding boxes
};

// Reads ViewPolygonCoords of `graph`; weights from `metric` as the treemap uses them.
CellQuality measureCells(Graph& graph, const DoubleProperty& metric);

} // namespace kst::bench
