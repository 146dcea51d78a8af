// Small drawn graphs for the edge bundling tests, and a picture of a drawing for a person to
// look at (written only when KESTRIN_TEST_PNG_DIR names a folder).
#pragma once

#include <kestrin/DataSet.h>
#include <kestrin/Graph.h>
#include <kestrin/PluginProgress.h>
#include <kestrin/Property.h>

#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kst::test {

struct Drawing {
  std::unique_ptr<Graph> graph;
  LayoutProperty* layout = nullptr;
  SizeProperty* size = nullptr;
  std::vector<node> nodes;
  std::vector<edge> edges;
};

Drawing makeDrawing(const std::vector<Coord>& positions, const std::vector<Size>& sizes,
                    const std::vector<std::pair<unsigned, unsigned>>& edges);

// Runs "Edge bundling" on the drawing's graph.
bool bundle(Drawing& d, DataSet parameters = DataSet(), PluginProgress* progress = nullptr,
            std::string* error = nullptr);

// Two columns of `count` nodes, node i of the left one joined to node i of the right one.
Drawing twoClusterStar(unsigned count);
// `clusters` groups of `perCluster` nodes, half of the edges inside groups, half across.
Drawing clusteredRandom(unsigned clusters, unsigned perCluster, unsigned edgeCount, unsigned seed);
// A `side` x `side` grid of boxes with random edges between them.
Drawing obstacleGrid(unsigned side, unsigned edgeCount, unsigned seed);

// The polyline of an edge: source position, bends, target position.
CoordVector polyline(const Drawing& d, edge e);
// The point halfway along a polyline.
Coord midPoint(const CoordVector& line);

void writePng(const Drawing& d, const std::string& name);

} // namespace kst::test
