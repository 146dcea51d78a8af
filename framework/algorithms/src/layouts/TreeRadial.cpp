// "Tree Radial": Eades' radial drawing (see TreeLayouts.h).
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
// apart. Parameters: "metric" (optional; wedges by weight instead of leaf count).
// Node sizes from ViewSize. O(n).
class TreeRadial : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(TreeRadialName, "Kestrin Team", "20/12/2026",
                         "Radial tree: depth on circles, subtrees in wedges (Eades 1992)", "1.0",
                         "Tree")

protected:
  bool layout() override {
    constexpr double fullTurn = 2 * std::numbers::pi;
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
    hi[0] = fullTurn;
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
        double gap = angle[i] + fullTurn - angle[j - 1];
        for (uint32_t k = i + 1; k < j; ++k)
          gap = std::min(gap, angle[k] - angle[k - 1]);
        const double chord = 2 * std::sin(std::min(gap, std::numbers::pi) / 2);
        const double need = diagonal / (tree.depth[i] * std::max(chord, 1e-300));
        ring = std::max(ring, need);
      }
      i = j;
    }
    if (!ticker.nextPhase()) return false;

    writeNodes(*result, [&](size_t i) {
      const double r = ring * tree.depth[i];
      return Coord(finiteFloat(r * std::cos(angle[i])), finiteFloat(r * std::sin(angle[i])), 0.0f);
    });
    straightenEdges(*result);
    return true;
  }
};

KST_PLUGIN(TreeRadial)

} // namespace kst
