// Routes edges over the hubs of a RegionGraph on a RoutingGrid in rounds with shared, decaying
// link costs, and turns the routes into smoothed bends. Geometry only: no graph, no properties.
//
// A round routes the long edges, longest first, in a fixed number of batches. The edges of
// a batch are routed with the costs fixed at the batch's start, each on its own, so any
// number of threads in any order gives the same result; the costs are then updated from the
// batch's routes, in edge order, before the next batch.
#pragma once

#include "bundling/RoutingGrid.h"

#include <kestrin/EdgeBundling.h>
#include <kestrin/PluginProgress.h>

#include <utility>
#include <vector>

namespace kst::bundling {

enum class RouteOutcome { Done, Stopped, Cancelled };

struct RoutedEdges {
  // One list of bends per edge, source side first; empty for a straight edge.
  std::vector<std::vector<Point>> bends;
  RouteOutcome outcome = RouteOutcome::Done;
};

// `edges` index `boxes`; `progress` may be null.
RoutedEdges routeEdges(const std::vector<NodeBox>& boxes,
                       const std::vector<std::pair<uint32_t, uint32_t>>& edges,
                       const EdgeBundlingParameters& parameters, PluginProgress* progress);

} // namespace kst::bundling
