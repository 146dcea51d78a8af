// "Improved Walker": Walker's tidy tree in linear time (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

namespace kst {

// Buchheim, Jünger and Leipert's formulation, made iterative: the first walk visits nodes
// bottom-up (decreasing breadth-first index: every subtree is finished before its parent),
// placing each child after its left sibling and apportioning it against the contours of
// the siblings on its left; the second walk adds the accumulated modifiers top-down.
// Parameters: "metric" is not used. Node widths and heights come from ViewSize (1 x 1
// without it). The gap between two neighbours on a level is the mean of their widths (at
// least a tenth of the mean width); the gap between two levels is the mean of their
// tallest heights. The root is at (x, 0), deeper levels below. O(n).
class ImprovedWalker : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(ImprovedWalkerName, "Kestrin Team", "20/12/2026",
                         "Tidy tree (Walker; linear time after Buchheim, Jünger and Leipert "
                         "2002), spaced by node sizes",
                         "1.0", "Tree")

protected:
  bool layout() override {
    const uint32_t n = uint32_t(tree.size());
    LayoutProgress ticker(pluginProgress, n, 3);
    const auto boxes = nodeSizes();
    double meanWidth = 0;
    for (const auto& b : boxes)
      meanWidth += b.w;
    meanWidth = n ? meanWidth / n : 1.0;
    minGap_ = meanWidth > 0 ? 0.1 * meanWidth : 0.1;
    width_.resize(n);
    for (uint32_t i = 0; i < n; ++i)
      width_[i] = boxes[i].w;

    prelim_.assign(n, 0.0);
    mod_.assign(n, 0.0);
    shift_.assign(n, 0.0);
    change_.assign(n, 0.0);
    thread_.assign(n, None);
    ancestor_.resize(n);
    for (uint32_t i = 0; i < n; ++i)
      ancestor_[i] = i;

    for (uint32_t v = n; v-- > 0;) {
      if (!ticker.step(n - v)) return false;
      if (tree.isLeaf(v)) continue;
      uint32_t defaultAncestor = tree.childBegin[v];
      for (uint32_t w = tree.childBegin[v]; w < tree.childBegin[v + 1]; ++w) {
        place(w);
        apportion(w, defaultAncestor);
      }
      executeShifts(v);
    }
    prelim_[0] = tree.isLeaf(0) ? 0.0 : midpoint(0);
    if (!ticker.nextPhase()) return false;

    // Second walk: x = prelim + the modifiers of the proper ancestors.
    std::vector<double> x(n), modSum(n);
    x[0] = prelim_[0];
    modSum[0] = mod_[0];
    for (uint32_t i = 1; i < n; ++i) {
      const uint32_t p = tree.parent[i];
      x[i] = prelim_[i] + modSum[p];
      modSum[i] = modSum[p] + mod_[i];
    }
    std::vector<double> levelHeight(tree.height + 1, 0.0), levelY(tree.height + 1, 0.0);
    for (uint32_t i = 0; i < n; ++i)
      levelHeight[tree.depth[i]] = std::max(levelHeight[tree.depth[i]], boxes[i].h);
    for (uint32_t d = 1; d <= tree.height; ++d) {
      const double step = levelHeight[d - 1] + levelHeight[d];
      levelY[d] = levelY[d - 1] - (step > 0 ? step : 1.0);
    }
    if (!ticker.nextPhase()) return false;

    writeNodes(*result, [&](size_t i) {
      return Coord(finiteFloat(x[i]), finiteFloat(levelY[tree.depth[i]]), 0.0f);
    });
    straightenEdges(*result);
    return true;
  }

private:
  static constexpr uint32_t None = UINT32_MAX;

  // Centre distance between two neighbours on a level, `left` before `right`.
  double distance(uint32_t left, uint32_t right) const {
    const double widths = (width_[left] + width_[right]) / 2;
    return widths + std::max(widths, minGap_);
  }
  bool hasLeftSibling(uint32_t w) const { return w != 0 && w != tree.childBegin[tree.parent[w]]; }
  uint32_t leftmostSibling(uint32_t w) const { return tree.childBegin[tree.parent[w]]; }
  uint32_t nextLeft(uint32_t v) const { return tree.isLeaf(v) ? thread_[v] : tree.childBegin[v]; }
  uint32_t nextRight(uint32_t v) const {
    return tree.isLeaf(v) ? thread_[v] : tree.childBegin[v + 1] - 1;
  }
  double midpoint(uint32_t v) const {
    return (prelim_[tree.childBegin[v]] + prelim_[tree.childBegin[v + 1] - 1]) / 2;
  }

  // The part of the first walk that sets w's own preliminary position, once its subtree and
  // its left siblings are done.
  void place(uint32_t w) {
    if (tree.isLeaf(w)) {
      prelim_[w] = hasLeftSibling(w) ? prelim_[w - 1] + distance(w - 1, w) : 0.0;
      return;
    }
    const double mid = midpoint(w);
    if (hasLeftSibling(w)) {
      prelim_[w] = prelim_[w - 1] + distance(w - 1, w);
      mod_[w] = prelim_[w] - mid;
    } else {
      prelim_[w] = mid;
    }
  }

  void apportion(uint32_t v, uint32_t& defaultAncestor) {
    if (!hasLeftSibling(v)) return;
    uint32_t vip = v, vop = v, vim = v - 1, vom = leftmostSibling(v);
    double sip = mod_[vip], sop = mod_[vop], sim = mod_[vim], som = mod_[vom];
    while (nextRight(vim) != None && nextLeft(vip) != None) {
      vim = nextRight(vim);
      vip = nextLeft(vip);
      vom = nextLeft(vom);
      vop = nextRight(vop);
      ancestor_[vop] = v;
      const double shift = (prelim_[vim] + sim) - (prelim_[vip] + sip) + distance(vim, vip);
      if (shift > 0) {
        moveSubtree(ancestorOf(vim, v, defaultAncestor), v, shift);
        sip += shift;
        sop += shift;
      }
      sim += mod_[vim];
      sip += mod_[vip];
      som += mod_[vom];
      sop += mod_[vop];
    }
    if (nextRight(vim) != None && nextRight(vop) == None) {
      thread_[vop] = nextRight(vim);
      mod_[vop] += sim - sop;
    }
    if (nextLeft(vip) != None && nextLeft(vom) == None) {
      thread_[vom] = nextLeft(vip);
      mod_[vom] += sip - som;
      defaultAncestor = v;
    }
  }

  uint32_t ancestorOf(uint32_t vim, uint32_t v, uint32_t defaultAncestor) const {
    const uint32_t a = ancestor_[vim];
    return tree.parent[a] == tree.parent[v] ? a : defaultAncestor;
  }

  // Siblings are numbered by their breadth-first index, which is consecutive among them.
  void moveSubtree(uint32_t wm, uint32_t wp, double shift) {
    const double subtrees = double(wp - wm);
    change_[wp] -= shift / subtrees;
    shift_[wp] += shift;
    change_[wm] += shift / subtrees;
    prelim_[wp] += shift;
    mod_[wp] += shift;
  }

  void executeShifts(uint32_t v) {
    double shift = 0, change = 0;
    for (uint32_t w = tree.childBegin[v + 1]; w-- > tree.childBegin[v];) {
      prelim_[w] += shift;
      mod_[w] += shift;
      change += change_[w];
      shift += shift_[w] + change;
    }
  }

  std::vector<double> prelim_, mod_, shift_, change_, width_;
  std::vector<uint32_t> thread_, ancestor_;
  double minGap_ = 0.1;
};

KST_PLUGIN(ImprovedWalker)

} // namespace kst
