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

constexpr size_t ScanGrain = 1 << 16;

// The largest id among the graph's nodes (0 for none).
uint32_t largestNodeId(const std::vector<node>& all, unsigned threads) {
  std::vector<uint32_t> chunkMax((all.size() + ScanGrain - 1) / ScanGrain, 0);
  parallelFor(all.size(), ScanGrain, threads, [&](size_t b, size_t e) {
    uint32_t m = 0;
    for (size_t k = b; k < e; ++k)
      if (all[k].isValid()) m = std::max(m, all[k].id);
    chunkMax[b / ScanGrain] = m;
  });
  return chunkMax.empty() ? 0 : *std::max_element(chunkMax.begin(), chunkMax.end());
}

// A slot per node id, every one NoParent.
LargeArray<uint32_t> unplacedIndex(const Graph& graph, unsigned threads) {
  const size_t ids = size_t(largestNodeId(graph.nodes(), threads)) + 1;
  LargeArray<uint32_t> index = makeLargeArray<uint32_t>(ids);
  parallelFor(ids, ScanGrain, threads, [&](size_t b, size_t e) {
    std::fill(index.get() + b, index.get() + e, TreeHierarchy::NoParent);
  });
  return index;
}

node firstParentless(const Graph& graph) {
  for (node v : graph.nodes())
    if (v.isValid() && graph.indeg(v) == 0) return v;
  return node();
}

// Numbers the nodes breadth-first from the root, level by level, into the tree's arrays,
// which are sized once for the graph's n nodes: every node is placed exactly once, or the
// walk stops at the first node met twice.
class LevelWalk {
public:
  LevelWalk(const Graph& graph, TreeHierarchy& tree, unsigned threads, node root)
      : graph_(graph), tree_(tree), threads_(threads), n_(graph.numberOfNodes()),
        index_(unplacedIndex(graph, threads)) {
    tree.nodes.resize(n_);
    tree.parent.resize(n_);
    tree.depth.resize(n_);
    tree.childBegin.resize(n_ + 1);
    tree.nodes[0] = root;
    tree.parent[0] = TreeHierarchy::NoParent;
    tree.depth[0] = 0;
    index_[root.id] = 0;
  }

  // False when a node was met twice, or when some node was never met (then the graph is no
  // tree), or when the ticker reports a cancel (`cancelled` set).
  bool run(LayoutProgress& ticker, bool& cancelled) {
    tree_.levelBegin = {0};
    uint32_t begin = 0, end = 1;
    bool revisit = false;
    while (begin < end && !revisit) {
      tree_.levelBegin.push_back(end);
      if (!ticker.reach(begin)) {
        cancelled = true;
        return false;
      }
      const bool narrow = end - begin < TreeHierarchy::WideLevel || threads_ == 1;
      revisit = narrow ? !placeNarrowLevel(begin, end) : !placeWideLevel(begin, end);
      begin = end;
      end = placed_;
    }
    return !revisit && placed_ == n_;
  }

private:
  void place(uint32_t slot, uint32_t head, uint32_t depth, node c) {
    tree_.nodes[slot] = c;
    tree_.parent[slot] = head;
    tree_.depth[slot] = depth;
  }

  // The children of the level [begin, end), on the calling thread; false at a node met twice.
  bool placeNarrowLevel(uint32_t begin, uint32_t end) {
    const uint32_t childDepth = tree_.depth[begin] + 1;
    bool revisit = false;
    for (uint32_t head = begin; head < end && !revisit; ++head) {
      if (index_[tree_.nodes[head].id] != head) revisit = true; // see the wide levels
      tree_.childBegin[head] = placed_;
      graph_.forEachOutNode(tree_.nodes[head], [&](node c) {
        if (revisit || index_[c.id] != TreeHierarchy::NoParent || placed_ == n_) {
          revisit = true;
          return;
        }
        index_[c.id] = placed_;
        place(placed_++, head, childDepth, c);
      });
    }
    return !revisit;
  }

  // A wide level, shared among threads in chunks of its nodes: each chunk counts its nodes'
  // children, the chunks' first slots follow from the counts, then each chunk hands out its
  // children's slots and claims their ids. False at a node met twice.
  bool placeWideLevel(uint32_t begin, uint32_t end) {
    constexpr uint32_t LevelGrain = TreeHierarchy::LevelGrain;
    const uint32_t childDepth = tree_.depth[begin] + 1;
    const size_t heads = end - begin, chunks = (heads + LevelGrain - 1) / LevelGrain;
    std::vector<uint64_t> firstSlot(chunks + 1, 0);
    // A node claimed by two heads of the last level on two threads holds one of the two
    // slots in `index_`: the other slot shows it here (and in the narrow levels' loop).
    std::atomic<bool> clash = false;
    parallelFor(heads, LevelGrain, threads_, [&](size_t b, size_t e) {
      uint64_t children = 0;
      for (uint32_t head = begin + uint32_t(b); head < begin + e; ++head) {
        const node v = tree_.nodes[head];
        if (std::atomic_ref<uint32_t>(index_[v.id]).load(std::memory_order_relaxed) != head)
          clash.store(true, std::memory_order_relaxed);
        tree_.childBegin[head] = graph_.outdeg(v); // a count until the slots
        children += tree_.childBegin[head];
      }
      firstSlot[b / LevelGrain + 1] = children;
    });
    if (clash.load()) return false;
    firstSlot[0] = placed_;
    for (size_t c = 0; c < chunks; ++c)
      firstSlot[c + 1] += firstSlot[c];
    if (firstSlot[chunks] > n_) return false;
    placed_ = uint32_t(firstSlot[chunks]);
    // Claims are plain stores, not compare-and-swap (which would make every claim wait for
    // its cache line): a node claimed twice on one thread, or by an earlier level, is seen
    // here, one claimed on two threads at the start of the next level's pass.
    parallelFor(heads, LevelGrain, threads_, [&](size_t b, size_t e) {
      uint32_t slot = uint32_t(firstSlot[b / LevelGrain]);
      for (uint32_t head = begin + uint32_t(b); head < begin + e; ++head) {
        const uint32_t last = slot + tree_.childBegin[head];
        tree_.childBegin[head] = slot;
        if (slot == last) continue; // most of a wide level are leaves
        graph_.forEachOutNode(tree_.nodes[head], [&](node c) {
          std::atomic_ref<uint32_t> claim(index_[c.id]);
          if (slot == last || claim.load(std::memory_order_relaxed) != TreeHierarchy::NoParent) {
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
    return !clash.load();
  }

  const Graph& graph_;
  TreeHierarchy& tree_;
  const unsigned threads_;
  const size_t n_;
  const LargeArray<uint32_t> index_; // the slot of each node id, NoParent before its turn
  uint32_t placed_ = 1;
};

// Bottom up, each node sums its children (in child order, so the sums do not depend on the
// threads): leaf counts, and weights from the metric or 1 per leaf.
void sumLevels(TreeHierarchy& tree, const DoubleProperty* metric, unsigned threads) {
  const size_t n = tree.size();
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
  if (!metric) return;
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

} // namespace

bool TreeHierarchy::build(const Graph& graph, const DoubleProperty* metric, TreeHierarchy& tree,
                          std::string& error, PluginProgress* progress, unsigned threads) {
  tree = TreeHierarchy();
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
  const node root = firstParentless(graph);
  if (!root.isValid()) {
    diagnose(graph, tree, error);
    return false;
  }
  bool cancelled = false;
  if (!LevelWalk(graph, tree, threads, root).run(ticker, cancelled)) {
    if (cancelled) return fail(tree, error, "Cancelled");
    diagnose(graph, tree, error);
    return false;
  }
  tree.childBegin[n] = uint32_t(n);
  tree.height = uint32_t(tree.levelBegin.size() - 2);
  if (!ticker.nextPhase()) return fail(tree, error, "Cancelled");
  sumLevels(tree, metric, threads);
  if (!ticker.nextPhase()) return fail(tree, error, "Cancelled");
  return true;
}

} // namespace kst
