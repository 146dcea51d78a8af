// A rooted tree read once from a graph into flat arrays, shared by the tree layouts.
//
// Nodes are numbered in breadth-first order from the root (index 0), children in the graph's
// child order (the order of the parent's out-edges). In that numbering a node's children are
// the contiguous range [childBegin[i], childBegin[i + 1]) and every parent comes before its
// children, so bottom-up passes run over decreasing indices and top-down passes over
// increasing ones: no pass recurses, whatever the tree's height. The nodes of one depth are
// contiguous too, so a pass may also go level by level and share a wide level among threads.
//
// Weights: a leaf weighs its "metric" value, or 1 without a metric; zero, negative, NaN and
// infinite values count as 0. An inner node weighs the sum of the leaves below it (its own
// metric value is not used). A tree whose total weight is 0 falls back to unit leaf weights;
// leaf values so large that their sum overflows are scaled down together.
#pragma once

#include <kestrin/Element.h>
#include <kestrin/LargeArray.h>
#include <kestrin/Parallel.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kst {

class Graph;
class DoubleProperty;
class PluginProgress;

struct TreeHierarchy {
  static constexpr uint32_t NoParent = UINT32_MAX;
  // Levels of fewer nodes stay on the calling thread: waking the others costs more.
  static constexpr uint32_t WideLevel = 2048, LevelGrain = 512;

  FilledVector<node> nodes;          // graph node of each index
  FilledVector<uint32_t> parent;     // NoParent for the root
  FilledVector<uint32_t> childBegin; // size() + 1 entries
  FilledVector<uint32_t> depth;
  FilledVector<double> weight;
  FilledVector<uint32_t> leafCount; // leaves in the subtree (1 for a leaf)
  std::vector<uint32_t> levelBegin; // first index of each depth, then size()
  uint32_t height = 0;              // largest depth
  bool unitWeights = true;          // weights are leaf counts

  size_t size() const { return nodes.size(); }
  uint32_t childCount(uint32_t i) const { return childBegin[i + 1] - childBegin[i]; }
  bool isLeaf(uint32_t i) const { return childBegin[i + 1] == childBegin[i]; }
  uint32_t leaves() const { return nodes.empty() ? 0 : leafCount[0]; }

  // Calls f(begin, end) on ranges of indices of one level, every level in turn: from the root
  // down when `down`, from the deepest level up otherwise. The ranges of a wide level run on up
  // to `threads` threads at once (0: the default), so f(begin, end) may write only to the
  // entries of its own nodes and their children (going down) and read what earlier levels
  // wrote. Before each level, on the calling thread, beforeLevel(nodes done so far) may stop
  // the walk by returning false; the walk then returns false.
  template <typename F, typename G>
  bool forEachLevelRange(bool down, unsigned threads, F&& f, G&& beforeLevel) const {
    const size_t levels = levelBegin.empty() ? 0 : levelBegin.size() - 1;
    size_t done = 0;
    for (size_t k = 0; k < levels; ++k) {
      const size_t d = down ? k : levels - 1 - k;
      const uint32_t begin = levelBegin[d], end = levelBegin[d + 1];
      if (!beforeLevel(done)) return false;
      done += end - begin;
      if (end - begin < WideLevel) {
        f(begin, end);
        continue;
      }
      parallelFor(end - begin, LevelGrain, threads,
                  [&](size_t b, size_t e) { f(uint32_t(begin + b), uint32_t(begin + e)); });
    }
    return true;
  }
  template <typename F> void forEachLevelRange(bool down, unsigned threads, F&& f) const {
    forEachLevelRange(down, threads, f, [](size_t) { return true; });
  }

  // Reads `graph` (a root graph or a subgraph). False, with a message naming the problem,
  // when the graph is empty or not a rooted tree (several or no roots, a node with several
  // parents, a cycle), or when `progress` cancels; `tree` is then left empty. Wide levels are
  // read by up to `threads` threads (0: the default); the result does not depend on it.
  static bool build(const Graph& graph, const DoubleProperty* metric, TreeHierarchy& tree,
                    std::string& error, PluginProgress* progress = nullptr, unsigned threads = 0);
};

} // namespace kst
