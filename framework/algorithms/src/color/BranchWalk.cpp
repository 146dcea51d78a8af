/*
 * Sorts a graph's nodes into branches, with a depth below each branch's top, by two routes that
 * fill the same result, indexed by node id. One packs the edges into child rows and walks them
 * breadth first, noting for each node its start and the start's child it was reached through; the
 * number of starts then decides which of the two names the branch. The other takes the top-level
 * subgraphs as branches and measures how deeply nodes are nested. Nodes that belong to no branch
 * keep NoBranch.
 */
#include "BranchWalk.h"

#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <deque>

namespace kst {

namespace {

// A node's name for a legend: its label, else its "name", "label" or "id" value.
class NodeNames {
public:
  explicit NodeNames(const Graph& graph) {
    for (const char* name : {"viewLabel", "name", "label", "id"})
      if (const PropertyInterface* p = graph.getProperty(name)) sources_.push_back(p);
  }
  // The fallback is decided node by node, so one legend can mix sources; a node with id 7 and no
  // text in any of them becomes "node 7".
  std::string of(node n) const {
    for (const PropertyInterface* p : sources_) {
      std::string text = p->getNodeStringValue(n);
      if (!text.empty()) return text;
    }
    return "node " + std::to_string(n.id);
  }

private:
  std::vector<const PropertyInterface*> sources_;
};

// Children in compressed rows, in edge order: node n's children are
// children[first[n] .. first[n + 1]).
struct ChildRows {
  std::vector<uint32_t> first, children, indegree;
};

ChildRows childRows(const Graph& graph, uint32_t bound) {
  ChildRows rows;
  std::vector<uint32_t>& first = rows.first;
  first.assign(bound + 1, 0);
  rows.indegree.assign(bound, 0);
  for (edge e : graph.edges()) {
    if (!e.isValid()) continue;
    // Counting one slot up lets the running sum below turn first[n] into the start of n's row:
    // out-degrees 2, 0, 1 give first = 0, 2, 2, 3.
    ++first[graph.source(e).id + 1];
    ++rows.indegree[graph.target(e).id];
  }
  for (uint32_t i = 0; i < bound; ++i)
    first[i + 1] += first[i];
  rows.children.resize(first[bound]);
  // Write cursors, one per row, so that first itself keeps the row starts.
  std::vector<uint32_t> fill(first.begin(), first.end() - 1);
  for (edge e : graph.edges())
    if (e.isValid()) rows.children[fill[graph.source(e).id]++] = graph.target(e).id;
  return rows;
}

} // namespace

BranchWalk walkRelation(const Graph& graph) {
  const uint32_t bound = nodeIdBound(graph);
  BranchWalk w;
  w.branch.assign(bound, NoBranch);
  w.depth.assign(bound, 0);
  const ChildRows rows = childRows(graph, bound);
  const std::vector<uint32_t>& first = rows.first;
  const std::vector<uint32_t>& children = rows.children;
  const std::vector<uint32_t>& indegree = rows.indegree;

  // Breadth first from each start: first the nodes without in-edges, then whatever is left.
  constexpr uint32_t Unseen = UINT32_MAX;
  std::vector<uint32_t> start(bound, Unseen), top(bound, Unseen);
  std::vector<uint32_t> starts;
  std::deque<uint32_t> queue;
  auto walkFrom = [&](uint32_t s) {
    start[s] = s, top[s] = s, w.depth[s] = 0;
    starts.push_back(s);
    queue.push_back(s);
    while (!queue.empty()) {
      const uint32_t n = queue.front();
      queue.pop_front();
      for (uint32_t k = first[n]; k < first[n + 1]; ++k) {
        const uint32_t c = children[k];
        if (start[c] != Unseen) continue;
        // Marked when queued, not when taken out, so a node with several in-edges enters the queue
        // once. A child of the start is its own top; deeper nodes inherit their parent's.
        start[c] = s, top[c] = n == s ? c : top[n], w.depth[c] = w.depth[n] + 1;
        queue.push_back(c);
      }
    }
  };
  bool oneParentEach = true;
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    oneParentEach = oneParentEach && indegree[n.id] <= 1;
    if (indegree[n.id] == 0) walkFrom(n.id);
  }
  const size_t rooted = starts.size();
  for (node n : graph.nodes())
    if (n.isValid() && start[n.id] == Unseen) walkFrom(n.id);
  // A start added by the second pass means some node was out of reach of every root. Two nodes
  // pointing at each other have one in-edge each, yet are no forest.
  w.forest = oneParentEach && starts.size() == rooted;

  const NodeNames names(graph);
  std::vector<uint32_t> branchOfTop(bound, NoBranch);
  const bool singleRoot = starts.size() == 1;
  auto branchOf = [&](uint32_t t) {
    if (branchOfTop[t] == NoBranch) {
      branchOfTop[t] = uint32_t(w.branchNames.size());
      w.branchNames.push_back(names.of(node(t)));
    }
    return branchOfTop[t];
  };
  // Tops in the order of their tree's walk, so that file order breaks ties between branches.
  std::vector<node> ordered;
  ordered.reserve(graph.numberOfNodes());
  for (node n : graph.nodes())
    if (n.isValid()) ordered.push_back(n);
  // Numbers every branch before any node is assigned, so the numbers follow the walk and not the
  // node order.
  if (singleRoot) {
    for (uint32_t k = first[starts[0]]; k < first[starts[0] + 1]; ++k)
      if (top[children[k]] == children[k]) branchOf(children[k]);
  } else {
    for (uint32_t s : starts)
      branchOf(s);
  }
  for (node n : ordered) {
    if (singleRoot) {
      if (n.id == starts[0]) continue;
      w.branch[n.id] = branchOf(top[n.id]);
      // Depths were counted from the root, so its children drop from 1 to 0. The root is skipped
      // above: it keeps NoBranch, and its depth 0 would wrap round.
      --w.depth[n.id];
    } else {
      w.branch[n.id] = branchOf(start[n.id]);
    }
  }
  return w;
}

BranchWalk walkSubgraphs(const Graph& graph) {
  const uint32_t bound = nodeIdBound(graph);
  BranchWalk w;
  w.branch.assign(bound, NoBranch);
  w.depth.assign(bound, 0);
  const std::vector<Graph*>& tops = graph.subGraphs();
  for (uint32_t b = 0; b < tops.size(); ++b) {
    w.branchNames.push_back(tops[b]->getName());
    // A node in several top-level subgraphs belongs to the first that lists it.
    for (node n : tops[b]->nodes())
      if (n.isValid() && w.branch[n.id] == NoBranch) w.branch[n.id] = b;
  }
  for (uint32_t b = 0; b < tops.size(); ++b) {
    std::vector<std::pair<const Graph*, uint32_t>> stack;
    for (const Graph* s : tops[b]->subGraphs())
      stack.emplace_back(s, 1);
    while (!stack.empty()) {
      const auto [sub, depth] = stack.back();
      stack.pop_back();
      for (const Graph* s : sub->subGraphs())
        stack.emplace_back(s, depth + 1);
      // The deepest nesting wins whatever order the stack yields, and only subgraphs inside the
      // node's own branch count.
      for (node n : sub->nodes())
        if (n.isValid() && w.branch[n.id] == b) w.depth[n.id] = std::max(w.depth[n.id], depth);
    }
  }
  return w;
}

} // namespace kst
