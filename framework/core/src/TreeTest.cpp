#include "kestrin/TreeTest.h"

#include "kestrin/Graph.h"

#include <cstdint>
#include <vector>

namespace kst {

bool TreeTest::isTree(const Graph* graph) {
  if (!graph || graph->isEmpty()) return false;
  const std::vector<node>& nodes = graph->nodes();
  if (graph->numberOfEdges() + 1 != nodes.size()) return false;
  // One parent per node but the root makes the parent links a tree exactly when they hold no
  // cycle, that is when going up from every node ends at the root. The links are walked in
  // flat tables by id: a walk down the incidence lists of a large tree jumps about memory.
  const uint32_t bound = nodeIdBound(*graph);
  std::vector<uint32_t> parent(bound, INVALID_ID);
  for (edge e : graph->edges()) {
    const node target = graph->target(e);
    if (parent[target.id] != INVALID_ID) return false;
    parent[target.id] = graph->source(e).id;
  }
  node root;
  for (node n : nodes) {
    if (parent[n.id] != INVALID_ID) continue;
    if (root.isValid()) return false;
    root = n;
  }
  if (!root.isValid()) return false;
  enum : uint8_t { Unseen, OnWalk, BelowRoot };
  std::vector<uint8_t> state(bound, Unseen);
  state[root.id] = BelowRoot;
  std::vector<uint32_t> walk;
  for (node n : nodes) {
    uint32_t v = n.id;
    while (state[v] == Unseen) {
      state[v] = OnWalk;
      walk.push_back(v);
      v = parent[v];
    }
    if (state[v] == OnWalk) return false; // the walk came round: a cycle
    for (uint32_t w : walk)
      state[w] = BelowRoot;
    walk.clear();
  }
  return true;
}

} // namespace kst
