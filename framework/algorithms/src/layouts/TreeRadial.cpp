// "Tree Radial": the radial drawing of "Drawing Free Trees" (1992) (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <numbers>

namespace kst {

// With the rings at radii d x D, a child wedge is kept within the parent's tangent
// (|angle - parent angle| <= acos(d / (d + 1))), which puts every edge in the annulus
// between its ends' rings and inside its parent's wedge: edges of disjoint wedges cannot
// cross. That bound does not depend on D, so D is chosen afterwards: at least the largest
// node diagonal times 1.5, and large enough that neighbours on each ring are one diagonal
// apart. Parameters: "metric" (optional; wedges by weight instead of leaf count),
// "level_spacing" (the ring distance D when larger than that smallest one). Node sizes from
// ViewSize. O(n).
//
// Positions are computed in doubles and stored as floats. When rounding to float would
// bring neighbours on a ring onto each other (rings of more than about 2^22 nodes, or a few
// huge nodes beside many small ones), D is doubled until the rounded positions keep them
// apart, as long as doubling helps (wedges narrowed to a sliver at the tangent can be too
// thin for floats at any distance: their overlaps then show in the figures); the factor is
// reported as "spacing_scale".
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
                            .help = "distance between two rings (0, or less than the nodes "
                                    "need: the smallest that keeps them apart)",
                            .defaultValue = "0",
                            .min = 0,
                            .max = 1e12},
                           threadsParameter()}};
  }

protected:
  bool layout() override {
    constexpr double FullTurn = 2 * std::numbers::pi;
    const uint32_t n = uint32_t(tree.size());
    LayoutProgress ticker(pluginProgress, n, 3);

    // Angular weight of each subtree.
    std::vector<double> share(n, 0.0);
    const double leaves = tree.leaves();
    const double floor = tree.unitWeights ? 0.0 : 0.1 * tree.weight[0] / leaves;
    for (uint32_t i = n; i-- > 0;) {
      if (tree.isLeaf(i)) share[i] += tree.unitWeights ? 1.0 : std::max(tree.weight[i], floor);
      if (i > 0) share[tree.parent[i]] += share[i];
    }

    std::vector<double> lo(n), hi(n), angle(n);
    lo[0] = 0;
    hi[0] = FullTurn;
    angle[0] = 0;
    for (uint32_t v = 0; v < n; ++v) {
      if (!ticker.step(v)) return false;
      if (tree.isLeaf(v)) continue;
      double a = lo[v], b = hi[v];
      if (v != 0) {
        const double d = tree.depth[v];
        const double tangent = std::acos(d / (d + 1));
        a = std::max(a, angle[v] - tangent);
        b = std::min(b, angle[v] + tangent);
      }
      double at = a;
      const uint32_t last = tree.childBegin[v + 1] - 1;
      for (uint32_t c = tree.childBegin[v]; c <= last; ++c) {
        const double span = (b - a) * (share[c] / share[v]);
        lo[c] = at;
        hi[c] = c == last ? b : at + span;
        angle[c] = (lo[c] + hi[c]) / 2;
        at += span;
      }
    }
    if (!ticker.nextPhase()) return false;

    const auto boxes = nodeSizes();
    double diagonal = 0;
    for (const auto& b : boxes)
      diagonal = std::max(diagonal, std::hypot(b.w, b.h));
    if (!(diagonal > 0)) diagonal = 1.0;
    // Breadth-first order visits each ring by increasing angle.
    double ring = 1.5 * diagonal;
    for (uint32_t i = 1; i < n;) {
      uint32_t j = i;
      while (j < n && tree.depth[j] == tree.depth[i])
        ++j;
      if (j - i > 1) {
        double gap = angle[i] + FullTurn - angle[j - 1];
        for (uint32_t k = i + 1; k < j; ++k)
          gap = std::min(gap, angle[k] - angle[k - 1]);
        const double chord = 2 * std::sin(std::min(gap, std::numbers::pi) / 2);
        const double need = diagonal / (tree.depth[i] * std::max(chord, 1e-300));
        ring = std::max(ring, need);
      }
      i = j;
    }
    double levelSpacing = 0;
    parameter("level_spacing", levelSpacing);
    if (std::isfinite(levelSpacing)) ring = std::max(ring, levelSpacing);
    if (!ticker.nextPhase()) return false;

    std::vector<double> cosine(n), sine(n);
    for (uint32_t i = 0; i < n; ++i)
      cosine[i] = std::cos(angle[i]), sine[i] = std::sin(angle[i]);
    auto at = [&](uint32_t i) {
      const double r = ring * tree.depth[i];
      return Coord(finiteFloat(r * cosine[i]), finiteFloat(r * sine[i]), 0.0f);
    };
    // Doubling the ring distance helps while it brings neighbours apart; after six doublings
    // without a better drawing (wedges narrowed to slivers that floats cannot resolve at any
    // distance) the best ring is kept.
    double scale = 1, bestScale = 1;
    const double firstRing = ring;
    size_t fewest = crowdedPairs(at, boxes);
    for (int idle = 0; fewest > 0 && idle < 6 && scale < 0x1p40; ++idle) {
      ring *= 2, scale *= 2;
      if (const size_t now = crowdedPairs(at, boxes); now < fewest)
        fewest = now, bestScale = scale, idle = -1;
    }
    scale = bestScale, ring = firstRing * bestScale;
    if (dataSet) dataSet->set(SpacingScaleKey, scale);

    writeNodes(*result, [&](size_t i) { return at(uint32_t(i)); });
    straightenEdges(*result);
    return true;
  }

private:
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
};

KST_PLUGIN(TreeRadial)

} // namespace kst
