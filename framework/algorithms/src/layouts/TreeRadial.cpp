// "Tree Radial": the radial drawing of "Drawing Free Trees" (1992) (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <numbers>

namespace kst {

// Depth d on a ring of radius r(d), each subtree in a wedge of its parent's wedge in
// proportion to its leaves (or, with "metric", its weight), children in their graph order.
// A child's centre is kept within its parent's tangent to the parent's ring (at most
// acos(r(d) / r(d + 1)) radians from the parent), so every edge rises from its parent's
// ring to its child's inside its parent's wedge: edges of disjoint wedges cannot cross.
// Only the outer children's centres are bound, not the wedges: an only child keeps its
// parent's whole wedge and a chain does not narrow. On rings so large that floats are
// coarse beside the nodes, an edge also turns by no more than it climbs (a few times
// 1 - r(d) / r(d + 1)), so that it passes below the other nodes of its child's ring by
// more than rounding can move it.
//
// Level by level outwards,
// the ratio r(d) / r(d + 1) comes first: the one whose bound clips no child's wedge, but no
// smaller than d / (d + 1) unless the ring must be that far out anyway to hold its nodes.
// The children's wedges follow, and the ring is put as close as that ratio, the level gap
// (1.5 largest node diagonals, or "level_spacing" when larger) and its crowding
// (neighbours a diagonal apart) allow; when crowding put it further out than the ratio
// needed, the wedges are widened to what that radius allows. A ring further out than its
// ratio only relaxes the bound.
//
// The rings are then evened out: while the largest gap between two rings (beyond the first,
// from the root) is more than 1.5 times the smallest, the level gap is raised to the largest
// gap over 1.4 and the rings placed again. A larger level gap only brings the ratios nearer
// the classic d / (d + 1), so the gaps that crowding forces shrink; a few rounds suffice,
// and the most even placement is kept. O(n) per round.
//
// Positions are computed in doubles and stored as floats, which move each position by up
// to 2^-24 of its radius: neighbours on a ring are kept a diagonal plus that rounding apart,
// so that the stored drawing is the exact one. That needs an angle between neighbours of
// more than 2^-23 radians: with "metric", leaves lighter than a tenth of the mean weight
// count as that tenth, and on trees of many millions of leaves as much of the mean as keeps
// the lightest leaf's wedge twice that wide. The factor by which floats widened the rings
// is reported as "spacing_scale"; the stored positions are checked, and the drawing doubled
// in size while that brings overlapping neighbours apart.
class TreeRadial : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(
      TreeRadialName, "Kestrin Team", "20/12/2026",
      "Radial tree: depth on circles, subtrees in wedges (“Drawing Free Trees”, 1992)", "1.0",
      "Tree")

  TreeLayoutTraits treeLayoutTraits() const override {
    return {.usesNodeSizes = true,
            .parameters = {{.name = "level_spacing",
                            .help = "least distance between two rings (0, or less than the "
                                    "nodes need: the smallest that keeps them apart)",
                            .defaultValue = "0",
                            .min = 0,
                            .max = 1e12},
                           threadsParameter()}};
  }

protected:
  bool layout() override {
    const uint32_t n = uint32_t(tree.size());
    LayoutProgress ticker(pluginProgress, n, 3);

    const auto boxes = nodeSizes();
    diagonal_ = 0;
    for (const auto& b : boxes)
      diagonal_ = std::max(diagonal_, std::hypot(b.w, b.h));
    if (!(diagonal_ > 0)) diagonal_ = 1.0;
    double levelSpacing = 0;
    parameter("level_spacing", levelSpacing);
    const double ringGap =
        std::max(1.5 * diagonal_, std::isfinite(levelSpacing) ? levelSpacing : 0.0);

    computeShares();
    if (!ticker.nextPhase()) return false;

    std::vector<double> radius;
    double floatScale = 1, gap = ringGap, bestGap = ringGap, bestSpread = HUGE_VAL;
    for (int round = 0;; ++round) {
      if (!placeRings(gap, radius, floatScale, round == 0 ? &ticker : nullptr)) return false;
      const double spread = ringSpread(radius);
      if (spread < bestSpread) bestSpread = spread, bestGap = gap;
      const double wider = largestRingGap(radius) / EvenRingSpread;
      if (spread <= MaxRingSpread || round == MaxEvenRounds || !(wider > gap)) break;
      gap = wider;
    }
    if (gap != bestGap && !placeRings(bestGap, radius, floatScale, nullptr)) return false;
    if (!ticker.nextPhase()) return false;

    std::vector<double> cosine(n), sine(n);
    for (uint32_t i = 0; i < n; ++i)
      cosine[i] = std::cos(angle_[i]), sine[i] = std::sin(angle_[i]);
    double scale = 1, bestScale = 1;
    auto at = [&](uint32_t i) {
      const double r = scale * radius[tree.depth[i]];
      return Coord(finiteFloat(r * cosine[i]), finiteFloat(r * sine[i]), 0.0f);
    };
    // A safety net: the rings already allow for rounding, so this loop normally never runs.
    // Doubling helps only where huge boxes beside small ones leave room that floats can use;
    // after six doublings without a better drawing the best one is kept.
    size_t fewest = crowdedPairs(at, boxes);
    for (int idle = 0; fewest > 0 && idle < 6 && scale < 0x1p40; ++idle) {
      scale *= 2;
      if (const size_t now = crowdedPairs(at, boxes); now < fewest)
        fewest = now, bestScale = scale, idle = -1;
    }
    scale = bestScale;
    if (dataSet) dataSet->set(SpacingScaleKey, floatScale * scale);

    writeNodes(*result, [&](size_t i) { return at(uint32_t(i)); });
    straightenEdges(*result);
    recordDrawing("radial", "", result);
    lo_ = {}, hi_ = {}, angle_ = {}, share_ = {};
    return true;
  }

private:
  static constexpr double FullTurn = 2 * std::numbers::pi;
  // Rounding two positions to float moves them together by at most 2^-23 of their radius;
  // an eighth more covers the rounding of the doubles that compute them.
  static constexpr double FloatSlack = 0x1p-23 * 1.125;
  // Neighbours this far apart (in radians) cost their ring at most twice the radius that
  // exact arithmetic would need.
  static constexpr double RoomyGap = 2 * FloatSlack;

  struct Ring {
    double radius;     // of the ring of depth d + 1
    double floatScale; // how much farther out than exact arithmetic would put it
  };

  // Gaps between rings beyond the first: at most this ratio between the largest and the
  // smallest, aimed at with some room, in at most that many extra rounds.
  static constexpr double MaxRingSpread = 1.5, EvenRingSpread = 1.4;
  static constexpr int MaxEvenRounds = 6;

  // Every ring and wedge with `ringGap` the least gap between rings; false when cancelled
  // (`ticker` reports the first round only).
  bool placeRings(double ringGap, std::vector<double>& radius, double& floatScale,
                  LayoutProgress* ticker) {
    const uint32_t n = uint32_t(tree.size());
    lo_.assign(n, 0.0), hi_.assign(n, 0.0), angle_.assign(n, 0.0);
    hi_[0] = FullTurn;
    radius.assign(tree.height + 1, 0.0);
    floatScale = 1;
    for (uint32_t d = 0; d < tree.height; ++d) {
      if (ticker && !ticker->reach(tree.levelBegin[d])) return false;
      const Ring ring = placeLevel(d, radius[d], ringGap);
      radius[d + 1] = ring.radius;
      floatScale = std::max(floatScale, ring.floatScale);
    }
    return true;
  }

  // The largest gap between consecutive rings beyond the first over the smallest (1 with
  // fewer than two such gaps).
  static double ringSpread(const std::vector<double>& radius) {
    double smallest = HUGE_VAL, largest = 0;
    for (size_t d = 2; d < radius.size(); ++d) {
      const double gap = radius[d] - radius[d - 1];
      smallest = std::min(smallest, gap), largest = std::max(largest, gap);
    }
    return largest > 0 && smallest < HUGE_VAL ? largest / smallest : 1.0;
  }
  static double largestRingGap(const std::vector<double>& radius) {
    double largest = 0;
    for (size_t d = 2; d < radius.size(); ++d)
      largest = std::max(largest, radius[d] - radius[d - 1]);
    return largest;
  }

  // Angular weight of each subtree: its leaves, or its leaves' weights with the lightest
  // raised to a floor that floats can resolve.
  void computeShares() {
    const uint32_t n = uint32_t(tree.size());
    const double floor = tree.unitWeights ? 0.0 : leafFloor();
    share_.assign(n, 0.0);
    for (uint32_t i = n; i-- > 0;) {
      if (tree.isLeaf(i)) share_[i] += tree.unitWeights ? 1.0 : std::max(tree.weight[i], floor);
      if (i > 0) share_[tree.parent[i]] += share_[i];
    }
  }

  // A tenth of the mean leaf weight, or the smallest floor (to a percent) at which the
  // lightest leaf's share of the full turn is roomy for floats, up to the heaviest weight
  // (every leaf alike). That floor is the fixed point of floor = RoomyGap / FullTurn x
  // total(floor), reached from below in a few rounds as the total grows slower than it.
  double leafFloor() const {
    const uint32_t n = uint32_t(tree.size());
    double heaviest = 0;
    for (uint32_t i = 0; i < n; ++i)
      if (tree.isLeaf(i)) heaviest = std::max(heaviest, tree.weight[i]);
    double floor = 0.1 * tree.weight[0] / tree.leaves();
    for (int round = 0; round < 16 && floor < heaviest; ++round) {
      double total = 0;
      for (uint32_t i = 0; i < n; ++i)
        if (tree.isLeaf(i)) total += std::max(tree.weight[i], floor);
      const double roomy = RoomyGap / FullTurn * total;
      if (floor >= roomy) break;
      floor = std::min(1.01 * roomy, heaviest);
    }
    return floor;
  }

  // Places the children of depth d (whose ring has radius `inner`) in their wedges and
  // returns the radius of their ring.
  Ring placeLevel(uint32_t d, double inner, double ringGap) {
    const uint32_t first = tree.levelBegin[d + 1], end = tree.levelBegin[d + 2];
    auto outcome = [&](double ratio, double gap) {
      const double spaced = d == 0 ? ringGap : std::max(inner / ratio, inner + ringGap);
      if (end - first < 2) return Ring{spaced, 1.0};
      const double chord = 2 * std::sin(std::min(gap, std::numbers::pi) / 2);
      const double exact = std::max(spaced, diagonal_ / std::max(chord, 1e-300));
      const double rounded =
          chord > FloatSlack ? std::max(spaced, diagonal_ / (chord - FloatSlack)) : exact;
      return Ring{rounded, rounded / exact};
    };
    if (d == 0) {
      placeChildren(d, 0.0);
      return outcome(1.0, smallestGap(first, end));
    }

    // The reach that clips no wedge: a parent's children keep its whole wedge while its first
    // and last child's centres are within reach.
    double fullReach = 0;
    for (uint32_t v = tree.levelBegin[d]; v < first; ++v)
      if (!tree.isLeaf(v))
        fullReach = std::max(fullReach, (hi_[v] - lo_[v]) / 2 * (1 - outerShare(v)));
    const double unclipped = ratioReaching(fullReach, inner);
    const double classic = double(d) / (d + 1);
    const double crowded = inner / std::max(inner, (end - first) * diagonal_ / FullTurn);
    const double ratio =
        std::min(std::max(unclipped, std::min(classic, crowded)), inner / (inner + ringGap));
    const Ring ring = outcome(ratio, placeChildren(d, reach(ratio, inner)));
    if (ratio <= unclipped || ring.radius <= inner / ratio) return ring;
    // Crowding put the ring further out than the ratio needed: the wedges may use that.
    const double wider = std::max(unclipped, inner / ring.radius);
    const Ring widened = outcome(wider, placeChildren(d, reach(wider, inner)));
    if (widened.radius <= ring.radius) return widened;
    placeChildren(d, reach(ratio, inner));
    return ring;
  }

  // How far (in radians) a child's centre may turn from its parent's on a ring of radius
  // `inner` when the next ring is at least inner / ratio: within the parent's tangent, and
  // on rings so large that floats are coarse beside the nodes, no further than the edge
  // climbs (1 - ratio of the outer radius), so that it passes well below the outer ring's
  // other nodes.
  double reach(double ratio, double inner) const {
    const double steep = 1 + diagonal_ * ratio / (2 * inner * FloatSlack);
    return std::min(std::acos(ratio), (1 - ratio) * steep);
  }

  // The largest ratio whose reach is at least `angle`.
  double ratioReaching(double angle, double inner) const {
    if (angle >= std::numbers::pi / 2) return 0.0;
    // (1 - ratio) * (1 + c * ratio) = angle, the root in [0, 1].
    const double c = diagonal_ / (2 * inner * FloatSlack);
    const double steep =
        angle >= 1 ? 0.0 : ((c - 1) + std::sqrt((c - 1) * (c - 1) + 4 * c * (1 - angle))) / (2 * c);
    return std::min(std::cos(angle), steep);
  }

  // The smaller of a node's first and last child's fractions of its share (1 for an only
  // child): the outer centres are that fraction of the wedge's half width nearer its middle.
  double outerShare(uint32_t v) const {
    return std::min(share_[tree.childBegin[v]], share_[tree.childBegin[v + 1] - 1]) / share_[v];
  }

  // Splits each wedge of depth d among its children, each child's centre at most `reach`
  // radians from its parent's (no bound around the root); returns the smallest angle between
  // neighbours of depth d + 1. The children's wedges may reach further than their centres:
  // an only child keeps its parent's whole wedge, and a chain does not narrow.
  double placeChildren(uint32_t d, double reach) {
    for (uint32_t v = tree.levelBegin[d]; v < tree.levelBegin[d + 1]; ++v) {
      if (tree.isLeaf(v)) continue;
      const uint32_t firstChild = tree.childBegin[v], last = tree.childBegin[v + 1] - 1;
      double a = lo_[v], b = hi_[v];
      if (v != 0) {
        const double outer = outerShare(v), at = angle_[v];
        const double half = outer < 1 ? reach / (1 - outer) : HUGE_VAL;
        a = std::max(a, at - half), b = std::min(b, at + half);
        // Where the parent's wedge cut one side, the other side's outer centre may be out of
        // reach: then the wedges themselves are kept within reach.
        const double w = b - a, slack = 1e-12 * reach;
        if (a + w * (share_[firstChild] / share_[v]) / 2 < at - reach - slack ||
            b - w * (share_[last] / share_[v]) / 2 > at + reach + slack)
          a = std::max(lo_[v], at - reach), b = std::min(hi_[v], at + reach);
      }
      double at = a;
      for (uint32_t c = firstChild; c <= last; ++c) {
        const double span = (b - a) * (share_[c] / share_[v]);
        lo_[c] = at;
        hi_[c] = c == last ? b : at + span;
        angle_[c] = (lo_[c] + hi_[c]) / 2;
        at += span;
      }
    }
    return smallestGap(tree.levelBegin[d + 1], tree.levelBegin[d + 2]);
  }

  // Breadth-first order visits each ring by increasing angle: the smallest angle between
  // consecutive nodes, the last and the first included (infinite for a single node).
  double smallestGap(uint32_t first, uint32_t end) const {
    if (end - first < 2) return HUGE_VAL;
    double gap = angle_[first] + FullTurn - angle_[end - 1];
    for (uint32_t k = first + 1; k < end; ++k)
      gap = std::min(gap, angle_[k] - angle_[k - 1]);
    return gap;
  }

  // Neighbours on a ring (consecutive indices of one depth, the last and the first too)
  // whose boxes overlap at the positions `at` gives.
  template <typename At, typename Boxes> size_t crowdedPairs(At&& at, const Boxes& boxes) const {
    // Boxes placed exactly a diagonal apart may touch: a millionth of their size is slack.
    auto apart = [&](uint32_t i, uint32_t j) {
      const Coord a = at(i), b = at(j);
      const double w = (boxes[i].w + boxes[j].w) / 2, h = (boxes[i].h + boxes[j].h) / 2;
      const double slack = 1e-6 * (w + h);
      return std::abs(double(a.x) - b.x) >= w - slack || std::abs(double(a.y) - b.y) >= h - slack;
    };
    size_t crowded = 0;
    for (size_t d = 1; d + 1 < tree.levelBegin.size(); ++d) {
      const uint32_t begin = tree.levelBegin[d], end = tree.levelBegin[d + 1];
      for (uint32_t i = begin + 1; i < end; ++i)
        crowded += !apart(i - 1, i);
      if (end - begin > 2) crowded += !apart(end - 1, begin);
    }
    return crowded;
  }

  double diagonal_ = 1;
  std::vector<double> share_, lo_, hi_, angle_;
};

KST_PLUGIN(TreeRadial)

} // namespace kst
