/*
 * Copies the nodes reachable from a root, edge directions ignored, into a new tree whose edges
 * point away from the root; a separate search picks the node with the most edge ends.
 */
#include <kestrin/SpanningTree.h>

#include <unordered_map>

namespace kst {

SpanningTree breadthFirstTree(const Graph& graph, node root) {
  SpanningTree t{std::unique_ptr<Graph>(newGraph()), {}};
  if (!graph.isElement(root)) return t;
  std::unordered_map<uint32_t, node> copy; // original id -> node of the tree
  auto visit = [&](node v, node parent) {
    if (copy.count(v.id)) return;
    const node c = t.graph->addNode();
    copy.emplace(v.id, c);
    t.original.push_back(v);
    if (parent.isValid()) t.graph->addEdge(parent, c);
  };
  visit(root, node());
  // The list of originals doubles as the queue: visit appends to it during the loop, so the size
  // is read again each round and v is a copy, since growth may move the elements.
  for (size_t k = 0; k < t.original.size(); ++k) {
    const node v = t.original[k], here = copy.at(v.id);
    graph.forEachOutEdge(v, [&](edge e) { visit(graph.target(e), here); });
    graph.forEachInEdge(v, [&](edge e) { visit(graph.source(e), here); });
  }
  return t;
}

node highestDegreeNode(const Graph& graph) {
  node best;
  unsigned degree = 0;
  for (node v : graph.nodes()) {
    const unsigned d = graph.indeg(v) + graph.outdeg(v);
    // Ties keep the earlier node; the validity test accepts a first node of degree 0, so only an
    // empty graph yields an invalid node.
    if (!best.isValid() || d > degree) best = v, degree = d;
  }
  return best;
}

} // namespace kst
