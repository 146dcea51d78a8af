// Common frame of the tree layout plug-ins: `check` reads the graph into a TreeHierarchy
// (failing with the reason when it is not a tree), `run` computes the layout into arrays
// and only then writes the results, so a failed or cancelled run leaves every property as
// it was.
#pragma once

#include "LayoutProgress.h"

#include <kestrin/Algorithm.h>
#include <kestrin/Graph.h>
#include <kestrin/Parallel.h>
#include <kestrin/Property.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace kst {

template <typename Base> class TreeLayoutBase : public Base, public TreeLayoutPlugin {
public:
  using Base::Base;

  bool check(std::string& errorMessage) override {
    if (!this->graph) {
      errorMessage = "No graph to lay out";
      return false;
    }
    built_ = TreeHierarchy::build(*this->graph, metric(), tree, errorMessage, this->pluginProgress,
                                  this->threads());
    return built_;
  }

  bool run() override {
    if (!built_) {
      std::string error;
      if (!check(error)) {
        if (this->pluginProgress) this->pluginProgress->setError(error);
        return false;
      }
    }
    return layout();
  }

protected:
  // Computes and writes the layout of `tree`; false when cancelled (nothing written).
  virtual bool layout() = 0;

  // The "metric" parameter: a DoubleProperty of leaf weights; null when absent.
  DoubleProperty* metric() const {
    DoubleProperty* p = nullptr;
    if (this->parameter("metric", p)) return p;
    PropertyInterface* any = nullptr;
    if (this->parameter("metric", any)) return dynamic_cast<DoubleProperty*>(any);
    return nullptr;
  }

  // Sets p's value of every tree node to valueOf(index), computed on several threads.
  template <typename P, typename F> void writeNodes(P& p, F&& valueOf) const {
    p.setNodeValues(tree.nodes.data(), tree.size(), valueOf, this->threads());
  }

  // Turns p's value of every tree node into the new one in place, with fill(index, value),
  // on several threads.
  template <typename P, typename F> void fillNodes(P& p, F&& fill) const {
    p.fillNodeValues(tree.nodes.data(), tree.size(), fill, this->threads());
  }

  // Node sizes from the graph's ViewSize when there is one (without creating it); the
  // default size otherwise. Negative and non-finite components count as 0.
  struct Box {
    double w, h;
  };
  FilledVector<Box> nodeSizes() const {
    FilledVector<Box> boxes(tree.size());
    auto* sizes = this->graph->findProperty(ViewSize);
    auto clean = [](float v) { return std::isfinite(v) && v > 0 ? double(v) : 0.0; };
    parallelFor(tree.size(), TreeHierarchy::LevelGrain * 8, this->threads(),
                [&](size_t b, size_t e) {
                  for (size_t i = b; i < e; ++i) {
                    if (!sizes) {
                      boxes[i] = Box{1.0, 1.0};
                      continue;
                    }
                    const Size& s = sizes->getNodeValue(tree.nodes[i]);
                    boxes[i] = Box{clean(s.w), clean(s.h)};
                  }
                });
    return boxes;
  }

  // Clears stale bends of the tree's edges in a layout that draws them straight. Visits the
  // bent edges only (usually none), not every edge of the tree.
  void straightenEdges(LayoutProperty& layout) const {
    std::vector<edge> bent;
    layout.forEachNonDefaultEdge([&](edge e, const CoordVector&) {
      if (this->graph->isElement(e)) bent.push_back(e);
    });
    for (edge e : bent)
      layout.setEdgeValue(e, CoordVector());
  }

  // The "aspect_ratio" parameter, width / height, within its bounds; the default when it
  // is absent or not a positive number.
  double aspectRatio() const {
    double aspect = DefaultAspectRatio;
    this->parameter(AspectRatioKey, aspect);
    return std::isfinite(aspect) && aspect > 0 ? std::clamp(aspect, 0.001, 1000.0)
                                               : DefaultAspectRatio;
  }

  // Records the kind of drawing made and its depth axis (see TreeLayouts.h) on the graph
  // laid out and on the graph of `target`, the property written into.
  void recordDrawing(const char* kind, const char* depthAxis,
                     const PropertyInterface* target = nullptr) const {
    auto record = [&](Graph* g) {
      g->setAttribute(DrawingKindKey, std::string(kind));
      g->setAttribute(DepthAxisKey, std::string(depthAxis));
    };
    record(this->graph);
    if (target && target->getGraph() && target->getGraph() != this->graph)
      record(target->getGraph());
  }

  // Frees the hierarchy once the layout has written its results (a large tree's arrays are
  // better given back before the caller goes on); a later run reads the graph again.
  void releaseTree() {
    tree = TreeHierarchy();
    built_ = false;
  }

  TreeHierarchy tree;

private:
  bool built_ = false;
};

// Converts to float for a property, keeping results finite.
inline float finiteFloat(double v) {
  if (!std::isfinite(v)) return 0.0f;
  return float(std::clamp(v, -3.0e38, 3.0e38));
}

} // namespace kst
