#include "kestrin/TreeTest.h"

#include "kestrin/Graph.h"

#include <algorithm>

namespace kst {

bool TreeTest::isTree(const Graph* graph) {
  if (!graph || graph->isEmpty()) return false;
  if (graph->numberOfEdges() + 1 != graph->numberOfNodes()) return false;
  node root;
  for (node n : graph->nodes()) {
    unsigned in = graph->indeg(n);
    if (in == 0) {
      if (root.isValid()) return false;
      root = n;
    } else if (in != 1) {
      return false;
    }
  }
  if (!root.isValid()) return false;
  // n - 1 edges and one parent each: the graph is a tree exactly when all is reachable.
  MutableContainer<bool> seen(false);
  const auto [lo, hi] = std::minmax_element(graph->nodes().begin(), graph->nodes().end());
  seen.reserveDense(lo->id, hi->id, graph->numberOfNodes()); // visited in no order of ids
  std::vector<node> stack{root};
  seen.set(root.id, true);
  unsigned reached = 1;
  while (!stack.empty()) {
    node n = stack.back();
    stack.pop_back();
    bool cycle = false;
    graph->forEachOutEdge(n, [&](edge e) {
      node c = graph->target(e);
      if (seen.get(c.id)) {
        cycle = true;
        return;
      }
      seen.set(c.id, true);
      ++reached;
      stack.push_back(c);
    });
    if (cycle) return false;
  }
  return reached == graph->numberOfNodes();
}

} // namespace kst
