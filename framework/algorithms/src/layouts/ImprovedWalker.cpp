// "Improved Walker": the tidy tree of "A Node-Positioning Algorithm for General Trees" (1990)
// in linear time (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

namespace kst {

// The formulation of "Improving Walker's Algorithm to Run in Linear Time" (2002), made
// iterative: the first walk visits nodes bottom-up (decreasing breadth-first index: every
// subtree is finished before its parent), placing each child after its left sibling and
// apportioning it against the contours of the siblings on its left; the second walk adds
// the accumulated modifiers top-down.
// Parameters: "metric" is not used. Node widths and heights come from ViewSize (1 x 1
// without it). The gap between two neighbours on a level is the mean of their widths (at
// least a tenth of the mean width); the gap between two levels is "level_spacing" when
// given, otherwise the same for all levels and as large as brings the drawing's aspect
// (width / height of its boxes' extent) to "aspect_ratio", but at least the mean of the two
// levels' tallest heights. "orientation": "top-down" puts the root
// at the origin and deeper levels below it; "left-right" puts them to its right, children
// from top to bottom (widths and heights then swap roles). O(n).
//
// Positions are computed in doubles and stored as floats, centred on the root. When the
// drawing is so wide that rounding to float would bring neighbours onto each other (more
// than about 2^23 smallest gaps across), the smallest gap is widened until the rounded
// positions keep every neighbour apart, as long as widening helps; the factor is reported
// as "spacing_scale".
class ImprovedWalker : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(ImprovedWalkerName, "Kestrin Team", "20/12/2026",
                         "Tidy tree in linear time (“Improving Walker’s Algorithm to Run in "
                         "Linear Time”, 2002), spaced by node sizes",
                         "1.0", "Tree")

  TreeLayoutTraits treeLayoutTraits() const override {
    return {.usesMetric = false,
            .usesNodeSizes = true,
            .parameters = {levelSpacingParameter(), orientationParameter(),
                           aspectRatioParameter("width / height that the drawing comes near "
                                                "when level_spacing is 0"),
                           threadsParameter()}};
  }

protected:
  bool layout() override {
    const uint32_t n = uint32_t(tree.size());
    LayoutProgress ticker(pluginProgress, n, 3);
    std::string orientation = "top-down";
    parameter("orientation", orientation);
    const bool leftRight = orientation == "left-right";
    double levelSpacing = 0;
    parameter("level_spacing", levelSpacing);
    if (!(levelSpacing >= 0 && std::isfinite(levelSpacing))) levelSpacing = 0;

    // Along a level the layout spaces by "widths", between levels by "heights": the boxes'
    // own sides, swapped for a left-right drawing.
    const auto boxes = nodeSizes();
    width_.resize(n);
    std::vector<double> height(n);
    double meanWidth = 0;
    for (uint32_t i = 0; i < n; ++i) {
      width_[i] = leftRight ? boxes[i].h : boxes[i].w;
      height[i] = leftRight ? boxes[i].w : boxes[i].h;
      meanWidth += width_[i];
    }
    meanWidth = n ? meanWidth / n : 1.0;
    const double baseGap = meanWidth > 0 ? 0.1 * meanWidth : 0.1;

    std::vector<double> levelHeight(tree.height + 1, 0.0), level(tree.height + 1, 0.0);
    for (uint32_t i = 0; i < n; ++i)
      levelHeight[tree.depth[i]] = std::max(levelHeight[tree.depth[i]], height[i]);

    // Widen the smallest gap until the stored floats keep neighbours apart; a level gap too
    // small for the depth axis's floats is widened the same way.
    // Widening helps while it brings neighbours apart; after six doublings without a
    // better drawing (more nodes on a level than floats can tell apart) the best is kept.
    std::vector<double> x, best;
    minGap_ = baseGap;
    if (!walk(ticker, x)) return false;
    size_t fewest = crowdedPairs(x);
    double bestGap = minGap_;
    for (int idle = 0; fewest > 0 && idle < 6 && minGap_ < baseGap * 0x1p40; ++idle) {
      if (idle == 0) best = x;
      minGap_ *= 2;
      if (!walk(ticker, x)) return false;
      if (const size_t now = crowdedPairs(x); now < fewest)
        fewest = now, bestGap = minGap_, best.clear(), idle = -1;
    }
    if (minGap_ != bestGap) x.swap(best), minGap_ = bestGap;
    if (levelSpacing > 0)
      placeLevels(levelHeight, levelSpacing, 0, level);
    else
      placeLevels(levelHeight, automaticSpacing(x, levelHeight, leftRight), 1, level);
    // Levels: doubling their distances always brings them apart, the heights being fixed.
    double levelScale = 1;
    auto crowdedLevels = [&] {
      for (uint32_t d = 1; d <= tree.height; ++d)
        if (!(float(level[d]) - float(level[d - 1]) >= (levelHeight[d - 1] + levelHeight[d]) / 2 &&
              float(level[d]) > float(level[d - 1])))
          return true;
      return false;
    };
    for (; crowdedLevels() && levelScale < 0x1p40; levelScale *= 2)
      for (uint32_t d = 1; d <= tree.height; ++d)
        level[d] = 2 * level[d];
    if (!ticker.nextPhase()) return false;
    if (dataSet)
      dataSet->set(SpacingScaleKey,
                   std::max(levelScale, smallestGap(minGap_) / smallestGap(baseGap)));

    writeNodes(*result, [&](size_t i) {
      const float along = finiteFloat(x[i]), down = finiteFloat(level[tree.depth[i]]);
      return leftRight ? Coord(down, -along, 0.0f) : Coord(along, -down, 0.0f);
    });
    straightenEdges(*result);
    recordDrawing("layered", leftRight ? "x" : "y", result);
    return true;
  }

private:
  // Each level one step below the previous: the gap between their boxes, at least `least`
  // times the mean of their tallest boxes, plus that mean.
  void placeLevels(const std::vector<double>& levelHeight, double gap, double least,
                   std::vector<double>& level) const {
    for (uint32_t d = 1; d <= tree.height; ++d) {
      const double half = (levelHeight[d - 1] + levelHeight[d]) / 2;
      const double step = half + std::max(gap, least * half);
      level[d] = level[d - 1] + (step > 0 ? step : 1.0);
    }
  }

  // The gap between levels that gives the drawing of breadths `x` the aspect ratio asked
  // for; 0 (the least gap) when even that is too far apart for it, or for a single level.
  double automaticSpacing(const std::vector<double>& x, const std::vector<double>& levelHeight,
                          bool leftRight) const {
    if (tree.height == 0 || x.empty()) return 0;
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (uint32_t i = 0; i < x.size(); ++i)
      lo = std::min(lo, x[i] - width_[i] / 2), hi = std::max(hi, x[i] + width_[i] / 2);
    const double breadth = hi - lo, aspect = aspectRatio();
    // Depth extent wanted: the drawing is breadth x depth top-down, depth x breadth otherwise.
    const double wanted = leftRight ? breadth * aspect : breadth / aspect;
    // The extent is the steps' sum plus half the first and last level's boxes; a step is the
    // gap plus the mean of two levels' tallest boxes.
    double boxes = (levelHeight.front() + levelHeight.back()) / 2;
    for (uint32_t d = 1; d <= tree.height; ++d)
      boxes += (levelHeight[d - 1] + levelHeight[d]) / 2;
    const double gap = (wanted - boxes) / tree.height;
    return std::isfinite(gap) && gap > 0 ? gap : 0;
  }

  static TreeLayoutParameter levelSpacingParameter() {
    return {.name = "level_spacing",
            .help = "gap between the boxes of two levels (0: automatic, the drawing near "
                    "aspect_ratio, at least the mean of the two levels' tallest boxes)",
            .defaultValue = "0",
            .min = 0,
            .max = 1e12};
  }
  static TreeLayoutParameter orientationParameter() {
    return {.name = "orientation",
            .help = "where deeper levels go: below the root or to its right",
            .defaultValue = "top-down",
            .choices = {"top-down", "left-right"}};
  }

  // Both walks, into x (relative to the root); false when cancelled.
  bool walk(LayoutProgress& ticker, std::vector<double>& x) {
    const uint32_t n = uint32_t(tree.size());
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
    // Second walk: x = prelim + the modifiers of the proper ancestors.
    std::vector<double> modSum(n);
    x.assign(n, 0.0);
    x[0] = prelim_[0];
    modSum[0] = mod_[0];
    for (uint32_t i = 1; i < n; ++i) {
      const uint32_t p = tree.parent[i];
      x[i] = prelim_[i] + modSum[p];
      modSum[i] = modSum[p] + mod_[i];
    }
    const double root = x[0];
    for (double& v : x)
      v -= root;
    return true;
  }

  // Neighbours on a level (consecutive indices of one depth) that overlap or change places
  // once rounded to float.
  size_t crowdedPairs(const std::vector<double>& x) const {
    size_t crowded = 0;
    for (uint32_t i = 1; i < x.size(); ++i) {
      if (tree.depth[i] != tree.depth[i - 1]) continue;
      const double d = double(float(x[i])) - double(float(x[i - 1]));
      crowded += !(d > 0) || d < (width_[i - 1] + width_[i]) / 2;
    }
    return crowded;
  }

  // The smallest gap between two neighbours' boxes with `gap` as the least gap.
  double smallestGap(double gap) const {
    double smallest = HUGE_VAL;
    for (uint32_t i = 1; i < width_.size(); ++i)
      if (tree.depth[i] == tree.depth[i - 1])
        smallest = std::min(smallest, std::max((width_[i - 1] + width_[i]) / 2, gap));
    return std::isfinite(smallest) && smallest > 0 ? smallest : 1.0;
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
