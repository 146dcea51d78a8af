// "Squarified Tree Map": nested squarified treemap (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <algorithm>
#include <memory>

namespace kst {

// Parameters: "metric" (optional leaf weights). The root square's side is 10 x sqrt(leaves),
// so an average leaf cell is about 10 x 10 whatever the tree's size. An inner node keeps a
// padding of 1 (at most 5 % of its smaller side) and a header band of 4 (at most 15 % of its
// height) above its children. O(n log k) for fan-out k (children sorted by weight, ties in
// child order).
class SquarifiedTreeMap : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(SquarifiedTreeMapName, "Kestrin Team", "20/12/2026",
                         "Nested squarified treemap (Bruls, Huizing, van Wijk 2000)", "1.0", "Tree")

protected:
  bool layout() override {
    const size_t n = tree.size();
    LayoutProgress ticker(pluginProgress, n, 2);
    // Every cell is written before it is read: the root's here, the others by their parent.
    const auto rects = std::make_unique_for_overwrite<TreemapRect[]>(n);
    const double side = 10.0 * std::sqrt(double(std::max(1u, tree.leaves())));
    rects[0] = {0.0, 0.0, side, side};
    struct Child {
      double weight;
      uint32_t index;
    };
    std::vector<Child> order;
    std::vector<double> weights;
    std::vector<TreemapRect> cells;
    for (uint32_t i = 0; i < n; ++i) {
      if (!ticker.step(i)) return false;
      if (tree.isLeaf(i)) continue;
      const uint32_t begin = tree.childBegin[i], count = tree.childCount(i);
      if (count == 1) { // chains: nothing to order
        squarify(content(rects[i]), &tree.weight[begin], 1, &rects[begin]);
        continue;
      }
      order.resize(count);
      for (uint32_t k = 0; k < count; ++k)
        order[k] = {tree.weight[begin + k], begin + k};
      // Heavier first, ties in child order: a stable sort of children listed in child order.
      // Fan-outs are mostly small, where insertion sort is fastest.
      if (count <= 32) {
        for (uint32_t k = 1; k < count; ++k) {
          const Child c = order[k];
          uint32_t j = k;
          for (; j > 0 && order[j - 1].weight < c.weight; --j)
            order[j] = order[j - 1];
          order[j] = c;
        }
      } else {
        std::stable_sort(order.begin(), order.end(),
                         [](const Child& a, const Child& b) { return a.weight > b.weight; });
      }
      weights.resize(count);
      for (uint32_t k = 0; k < count; ++k)
        weights[k] = order[k].weight;
      cells.resize(count);
      squarify(content(rects[i]), weights.data(), count, cells.data());
      for (uint32_t k = 0; k < count; ++k)
        rects[order[k].index] = cells[k];
    }
    if (!ticker.nextPhase()) return false;

    SizeProperty* sizes = graph->getProperty<SizeProperty>("viewSize");
    tree.forEachInNodeOrder([&](uint32_t i) {
      const TreemapRect& r = rects[i];
      result->setNodeValue(tree.nodes[i], Coord(finiteFloat(r.x + r.w / 2),
                                                finiteFloat(r.y + r.h / 2), float(tree.depth[i])));
      if (sizes) sizes->setNodeValue(tree.nodes[i], Size(finiteFloat(r.w), finiteFloat(r.h), 1.0f));
    });
    straightenEdges(*result);
    return true;
  }

private:
  // The part of an inner node's rectangle left to its children.
  static TreemapRect content(const TreemapRect& r) {
    const double pad = std::min(1.0, 0.05 * std::min(r.w, r.h));
    const double inner = std::max(0.0, r.h - 2 * pad);
    const double header = std::min(4.0, 0.15 * inner);
    return {r.x + pad, r.y + pad, std::max(0.0, r.w - 2 * pad), std::max(0.0, inner - header)};
  }
};

KST_PLUGIN(SquarifiedTreeMap)

} // namespace kst
