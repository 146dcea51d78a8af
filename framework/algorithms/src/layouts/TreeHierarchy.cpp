#include <kestrin/TreeHierarchy.h>

#include "LayoutProgress.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <unordered_set>

namespace kst {

namespace {

double sanitizedWeight(double v) {
  return std::isfinite(v) && v > 0 ? v : 0.0;
}

bool fail(TreeHierarchy& tree, std::string& error, std::string message) {
  tree = TreeHierarchy();
  error = std::move(message);
  return false;
}

void sumWeights(TreeHierarchy& tree) {
  for (size_t i = tree.size(); i-- > 1;)
    tree.weight[tree.parent[i]] += tree.weight[i];
}

// Names why `graph` is not a tree, pointing at a node that really is the problem: one with
// several parents, a second root, or a node on a cycle (with at most one parent per node,
// the parents above a node that the root does not reach run round a cycle).
void diagnose(const Graph& graph, TreeHierarchy& tree, std::string& error) {
  const std::string prefix = "The graph is not a tree: ";
  node root;
  for (node v : graph.nodes()) {
    const unsigned in = graph.indeg(v);
    if (in > 1) {
      std::vector<node> parents;
      graph.forEachInEdge(v, [&](edge e) { parents.push_back(graph.source(e)); });
      const bool loop = std::find(parents.begin(), parents.end(), v) != parents.end();
      fail(tree, error,
           prefix + "node " + std::to_string(v.id) +
               (loop ? " has an edge to itself (a cycle)"
                     : " has " + std::to_string(in) + " parents" + (in > 2 ? ", among them" : ":") +
                           " nodes " + std::to_string(parents[0].id) + " and " +
                           std::to_string(parents[1].id)));
      return;
    }
    if (in == 0 && root.isValid()) {
      fail(tree, error,
           prefix + "nodes " + std::to_string(root.id) + " and " + std::to_string(v.id) +
               " both have no parent (a tree has one root)");
      return;
    }
    if (in == 0) root = v;
  }
  // Every node has one parent except the root: mark what the root reaches; any other node
  // hangs below a cycle, found by walking up from it.
  std::unordered_set<uint32_t> reached;
  if (root.isValid()) {
    std::vector<node> stack{root};
    reached.insert(root.id);
    while (!stack.empty()) {
      const node v = stack.back();
      stack.pop_back();
      graph.forEachOutEdge(v, [&](edge e) {
        if (reached.insert(graph.target(e).id).second) stack.push_back(graph.target(e));
      });
    }
  }
  for (node v : graph.nodes()) {
    if (reached.count(v.id)) continue;
    std::unordered_set<uint32_t> seen;
    node at = v;
    while (seen.insert(at.id).second) {
      node up;
      graph.forEachInEdge(at, [&](edge e) { up = graph.source(e); });
      at = up;
    }
    fail(tree, error, prefix + "node " + std::to_string(at.id) + " is on a cycle");
    return;
  }
  fail(tree, error, prefix + "it is not connected");
}

} // namespace

bool TreeHierarchy::build(const Graph& graph, const DoubleProperty* metric, TreeHierarchy& tree,
                          std::string& error, PluginProgress* progress, unsigned threads) {
  tree = TreeHierarchy();
  const std::vector<node>& all = graph.nodes();
  const size_t n = graph.numberOfNodes();
  if (n == 0) return fail(tree, error, "The graph is empty: a tree needs at least a root node");
  if (graph.numberOfEdges() + 1 != n) {
    diagnose(graph, tree, error);
    return false;
  }
  LayoutProgress ticker(progress, n, 3);
  if (threads == 0) threads = defaultThreadCount();

  // A graph with one edge fewer than nodes is a tree exactly when the breadth-first walk
  // from a node without parent meets every node once. So the walk starts from the first
  // parentless node (the root comes first in most graphs) and only a failed walk pays for
  // the full scan that names the problem.
  constexpr size_t scanGrain = 1 << 16;
  std::vector<uint32_t> chunkMax((all.size() + scanGrain - 1) / scanGrain, 0);
  parallelFor(all.size(), scanGrain, threads, [&](size_t b, size_t e) {
    uint32_t m = 0;
    for (size_t k = b; k < e; ++k)
      if (all[k].isValid()) m = std::max(m, all[k].id);
    chunkMax[b / scanGrain] = m;
  });
  const uint32_t maxId = chunkMax.empty() ? 0 : *std::max_element(chunkMax.begin(), chunkMax.end());
  node root;
  for (node v : all)
    if (v.isValid() && graph.indeg(v) == 0) {
      root = v;
      break;
    }
  if (!root.isValid()) {
    diagnose(graph, tree, error);
    return false;
  }

  // Sized once and filled level by level: every node is placed exactly once or the walk
  // stops at the first node met twice.
  tree.nodes.resize(n);
  tree.parent.resize(n);
  tree.depth.resize(n);
  tree.childBegin.resize(n + 1);
  const auto index = makeLargeArray<uint32_t>(size_t(maxId) + 1);
  parallelFor(size_t(maxId) + 1, scanGrain, threads,
              [&](size_t b, size_t e) { std::fill(index.get() + b, index.get() + e, NoParent); });
  tree.nodes[0] = root;
  tree.parent[0] = NoParent;
  tree.depth[0] = 0;
  index[root.id] = 0;
  auto place = [&](uint32_t slot, uint32_t head, uint32_t depth, node c) {
    tree.nodes[slot] = c;
    tree.parent[slot] = head;
    tree.depth[slot] = depth;
  };
  tree.levelBegin = {0};
  uint32_t begin = 0, end = 1, placed = 1;
  bool revisit = false;
  while (begin < end && !revisit) {
    tree.levelBegin.push_back(end);
    if (!ticker.reach(begin)) return fail(tree, error, "Cancelled");
    const uint32_t childDepth = tree.depth[begin] + 1;
    if (end - begin < WideLevel || threads == 1) {
      for (uint32_t head = begin; head < end && !revisit; ++head) {
        if (index[tree.nodes[head].id] != head) revisit = true; // see the wide levels
        tree.childBegin[head] = placed;
        graph.forEachOutNode(tree.nodes[head], [&](node c) {
          if (revisit || index[c.id] != NoParent || placed == n) {
            revisit = true;
            return;
          }
          index[c.id] = placed;
          place(placed++, head, childDepth, c);
        });
      }
    } else {
      // A wide level, shared among threads in chunks of its nodes: each chunk counts its
      // nodes' children, the chunks' first slots follow from the counts, then each chunk
      // hands out its children's slots and claims their ids.
      const size_t heads = end - begin, chunks = (heads + LevelGrain - 1) / LevelGrain;
      std::vector<uint64_t> firstSlot(chunks + 1, 0);
      // A node claimed by two heads of the last level on two threads holds one of the two
      // slots in `index`: the other slot shows it here (and in the narrow levels' loop).
      std::atomic<bool> clash = false;
      parallelFor(heads, LevelGrain, threads, [&](size_t b, size_t e) {
        uint64_t children = 0;
        for (uint32_t head = begin + uint32_t(b); head < begin + e; ++head) {
          const node v = tree.nodes[head];
          if (std::atomic_ref<uint32_t>(index[v.id]).load(std::memory_order_relaxed) != head)
            clash.store(true, std::memory_order_relaxed);
          tree.childBegin[head] = graph.outdeg(v); // a count until the slots
          children += tree.childBegin[head];
        }
        firstSlot[b / LevelGrain + 1] = children;
      });
      if (clash.load()) {
        revisit = true;
        break;
      }
      firstSlot[0] = placed;
      for (size_t c = 0; c < chunks; ++c)
        firstSlot[c + 1] += firstSlot[c];
      if (firstSlot[chunks] > n) {
        revisit = true;
        break;
      }
      placed = uint32_t(firstSlot[chunks]);
      // Claims are plain stores, not compare-and-swap (which would make every claim wait for
      // its cache line): a node claimed twice on one thread, or by an earlier level, is seen
      // here, one claimed on two threads at the start of the next level's pass.
      parallelFor(heads, LevelGrain, threads, [&](size_t b, size_t e) {
        uint32_t slot = uint32_t(firstSlot[b / LevelGrain]);
        for (uint32_t head = begin + uint32_t(b); head < begin + e; ++head) {
          const uint32_t last = slot + tree.childBegin[head];
          tree.childBegin[head] = slot;
          if (slot == last) continue; // most of a wide level are leaves
          graph.forEachOutNode(tree.nodes[head], [&](node c) {
            std::atomic_ref<uint32_t> claim(index[c.id]);
            if (slot == last || claim.load(std::memory_order_relaxed) != NoParent) {
              clash.store(true, std::memory_order_relaxed);
              return;
            }
            claim.store(slot, std::memory_order_relaxed);
            place(slot++, head, childDepth, c);
          });
          if (slot != last) {
            clash.store(true, std::memory_order_relaxed);
            slot = last;
          }
        }
      });
      revisit = clash.load();
    }
    begin = end;
    end = placed;
  }
  if (revisit || placed != n) {
    diagnose(graph, tree, error);
    return false;
  }
  tree.childBegin[n] = uint32_t(n);
  tree.height = uint32_t(tree.levelBegin.size() - 2);
  if (!ticker.nextPhase()) return fail(tree, error, "Cancelled");

  // Bottom up, each node sums its children (in child order, so the sums do not depend on
  // the threads).
  tree.leafCount.resize(n);
  tree.weight.resize(n);
  tree.forEachLevelRange(false, threads, [&](uint32_t b, uint32_t e) {
    for (uint32_t i = b; i < e; ++i) {
      if (tree.isLeaf(i)) {
        tree.leafCount[i] = 1;
        tree.weight[i] = metric ? sanitizedWeight(metric->getNodeValue(tree.nodes[i])) : 1.0;
        continue;
      }
      uint32_t leaves = 0;
      double weight = 0;
      for (uint32_t c = tree.childBegin[i]; c < tree.childBegin[i + 1]; ++c) {
        leaves += tree.leafCount[c];
        weight += tree.weight[c];
      }
      tree.leafCount[i] = leaves;
      tree.weight[i] = weight;
    }
  });
  tree.unitWeights = !metric;
  if (metric) {
    if (!std::isfinite(tree.weight[0])) {
      // Scaling every leaf by the largest keeps the proportions and bounds the sum by n.
      double largest = 0;
      for (size_t i = 0; i < n; ++i)
        if (tree.isLeaf(uint32_t(i))) largest = std::max(largest, tree.weight[i]);
      for (size_t i = 0; i < n; ++i)
        tree.weight[i] = tree.isLeaf(uint32_t(i)) ? tree.weight[i] / largest : 0.0;
      sumWeights(tree);
    }
    tree.unitWeights = !(tree.weight[0] > 0);
    if (tree.unitWeights)
      for (size_t i = 0; i < n; ++i)
        tree.weight[i] = tree.leafCount[i];
  }
  if (!ticker.nextPhase()) return fail(tree, error, "Cancelled");
  return true;
}

} // namespace kst
