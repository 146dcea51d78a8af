// A tree drawn from a graph that is not one: its breadth-first spanning tree, so that the
// tree layouts can draw any connected graph.
#pragma once

#include <kestrin/Graph.h>

#include <memory>
#include <vector>

namespace kst {

struct SpanningTree {
  std::unique_ptr<Graph> graph; // node k stands for original[k]; edges from parent to child
  std::vector<node> original;
};

// The breadth-first tree of the nodes that `root` reaches along edges taken in either
// direction, children in the order of each node's edges. Nodes it does not reach are left
// out.
SpanningTree breadthFirstTree(const Graph& graph, node root);

// The first node of highest degree (in plus out); invalid in an empty graph.
node highestDegreeNode(const Graph& graph);

} // namespace kst
