// "Squarified Tree Map": nested squarified treemap (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <algorithm>
#include <memory>

namespace kst {

// Parameters: "metric" (optional leaf weights), "aspect_ratio" (the root rectangle's width /
// height). The root rectangle's area is 100 x leaves, so an average leaf cell is about
// 10 x 10 whatever the tree's size. An inner node keeps a
// padding of 1 (at most 5 % of its smaller side) and a header band of 4 (at most 15 % of its
// height) above its children. O(n log k) for fan-out k (children sorted by weight, ties in
// child order).
class SquarifiedTreeMap : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(SquarifiedTreeMapName, "Kestrin Team", "20/12/2026",
                         "Nested squarified treemap (“Squarified Treemaps”, 2000)", "1.0", "Tree")

  TreeLayoutTraits treeLayoutTraits() const override {
    return {.drawing = TreeDrawing::NestedBoxes,
            .parameters = {aspectRatioParameter("width / height of the drawing's rectangle"),
                           threadsParameter()}};
  }

protected:
  bool layout() override {
    const size_t n = tree.size();
    LayoutProgress ticker(pluginProgress, n, 2);
    // Every cell is written before it is read: the root's here, the others by their parent.
    const auto rects = makeLargeArray<TreemapRect>(n);
    const double side = 10.0 * std::sqrt(double(std::max(1u, tree.leaves())));
    const double stretch = std::sqrt(aspectRatio());
    rects[0] = {0.0, 0.0, side * stretch, side / stretch};
    // Level by level from the root: a node's children are squarified into its content area
    // once its own rectangle is known; the nodes of a wide level share the threads.
    const bool finished = tree.forEachLevelRange(
        true, threads(),
        [&](uint32_t first, uint32_t last) {
          Scratch scratch;
          for (uint32_t i = first; i < last; ++i)
            if (!tree.isLeaf(i)) layOutChildren(i, rects.get(), scratch);
        },
        [&](size_t done) { return ticker.reach(done); });
    if (!finished || !ticker.nextPhase()) return false;

    SizeProperty* sizes = graph->getProperty(ViewSize);
    writeNodes(*result, [&](size_t i) {
      const TreemapRect& r = rects[i];
      return Coord(finiteFloat(r.x + r.w / 2), finiteFloat(r.y + r.h / 2), float(tree.depth[i]));
    });
    if (sizes)
      writeNodes(*sizes, [&](size_t i) {
        const TreemapRect& r = rects[i];
        return Size(finiteFloat(r.w), finiteFloat(r.h), 1.0f);
      });
    straightenEdges(*result);
    recordDrawing("nested", "", result);
    return true;
  }

private:
  struct Child {
    double weight;
    uint32_t index;
  };
  struct Scratch {
    std::vector<Child> order;
    std::vector<double> weights;
    std::vector<TreemapRect> cells;
  };

  // Squarifies the children of inner node i into its content area.
  void layOutChildren(uint32_t i, TreemapRect* rects, Scratch& s) const {
    const uint32_t begin = tree.childBegin[i], count = tree.childCount(i);
    if (count == 1) { // chains: nothing to order
      squarify(content(rects[i]), &tree.weight[begin], 1, &rects[begin]);
      return;
    }
    s.order.resize(count);
    for (uint32_t k = 0; k < count; ++k)
      s.order[k] = {tree.weight[begin + k], begin + k};
    // Heavier first, ties in child order: a stable sort of children listed in child order.
    // Fan-outs are mostly small, where insertion sort is fastest.
    if (count <= 32) {
      for (uint32_t k = 1; k < count; ++k) {
        const Child c = s.order[k];
        uint32_t j = k;
        for (; j > 0 && s.order[j - 1].weight < c.weight; --j)
          s.order[j] = s.order[j - 1];
        s.order[j] = c;
      }
    } else {
      std::stable_sort(s.order.begin(), s.order.end(),
                       [](const Child& a, const Child& b) { return a.weight > b.weight; });
    }
    s.weights.resize(count);
    for (uint32_t k = 0; k < count; ++k)
      s.weights[k] = s.order[k].weight;
    s.cells.resize(count);
    squarify(content(rects[i]), s.weights.data(), count, s.cells.data());
    for (uint32_t k = 0; k < count; ++k)
      rects[s.order[k].index] = s.cells[k];
  }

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
