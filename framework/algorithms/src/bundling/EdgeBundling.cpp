// The "Edge bundling" general algorithm: reads positions and boxes from the graph's visual
// properties, routes the edges (EdgeRouter) and writes the bends back.
#include "bundling/EdgeRouter.h"

#include <kestrin/Algorithm.h>
#include <kestrin/EdgeBundling.h>
#include <kestrin/Observable.h>
#include <kestrin/PluginLister.h>

#include <cmath>

namespace kst {

// Settings are range-checked first, then every node's position and size, and only then are edges
// routed and their bends stored. check() and run() both go through prepare(), which resets the
// parameters and fetches the layout and size properties again, so run() relies on nothing left by
// an earlier check(). The router sees no graph, only arrays: boxes in node order, and edge ends as
// indices into them; its bends come back in edge order.
bool EdgeBundlingParameters::read(const DataSet* dataSet, std::string& errorMessage) {
  if (!dataSet) return true;
  dataSet->get("max_thread", maxThreads);
  dataSet->get("iterations", iterations);
  dataSet->get("edge_cost_decay", edgeCostDecay);
  dataSet->get("long_edge_threshold", longEdgeThreshold);
  dataSet->get("smoothing", smoothing);
  // Written as a negated range so that NaN, which fails both comparisons, is rejected too. A decay
  // of 1 makes shared links no cheaper; with 0.5, a link used by one route costs half its length
  // and one used by three a quarter.
  if (!(edgeCostDecay > 0 && edgeCostDecay <= 1)) {
    errorMessage = "\"edge_cost_decay\" must lie in (0, 1]";
    return false;
  }
  // A fraction of the drawing's diagonal: edges at least that long are routed in rounds and lower
  // link costs for later ones.
  if (!(longEdgeThreshold >= 0 && longEdgeThreshold <= 1)) {
    errorMessage = "\"long_edge_threshold\" must lie in [0, 1]";
    return false;
  }
  if (iterations == 0) {
    errorMessage = "\"iterations\" must be at least 1";
    return false;
  }
  return true;
}

namespace {

class EdgeBundling : public Algorithm {
public:
  KST_PLUGIN_INFORMATION(EdgeBundlingName, "Kestrin Team", "20/12/2026",
                         "Routes edges into bundles over a quadtree of the drawing area, "
                         "around the node boxes.",
                         "1.0", "")
  explicit EdgeBundling(const PluginContext* context) : Algorithm(context) {}

  bool check(std::string& errorMessage) override { return prepare(errorMessage); }

  bool run() override {
    std::string error;
    if (!prepare(error)) {
      if (pluginProgress) pluginProgress->setError(error);
      return false;
    }
    const std::vector<node>& nodes = graph->nodes();
    const std::vector<edge>& edges = graph->edges();
    std::vector<bundling::NodeBox> boxes(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
      const Coord p = layout_->getNodeValue(nodes[i]);
      const Size s = size_->getNodeValue(nodes[i]);
      // The router takes half extents; the absolute value turns a width of -4 into 2.
      boxes[i] = {{p.x, p.y}, std::abs(double(s.w)) / 2, std::abs(double(s.h)) / 2};
    }
    std::vector<std::pair<uint32_t, uint32_t>> ends(edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
      ends[i] = {graph->nodePos(graph->source(edges[i])), graph->nodePos(graph->target(edges[i]))};
    if (pluginProgress) pluginProgress->setComment("Routing edges");
    bundling::RoutedEdges routed = bundling::routeEdges(boxes, ends, parameters_, pluginProgress);

    Observable::holdObservers();
    for (size_t i = 0; i < edges.size(); ++i) {
      const std::vector<bundling::Point>& bends = routed.bends[i];
      const float z0 = layout_->getNodeValue(graph->source(edges[i])).z;
      const float z1 = layout_->getNodeValue(graph->target(edges[i])).z;
      CoordVector out(bends.size());
      for (size_t k = 0; k < bends.size(); ++k) {
        // Depth is spread by bend index, not by distance: three bends between z = 0 and z = 4 get
        // 1, 2 and 3.
        const float t = float(k + 1) / float(bends.size() + 1);
        out[k] = Coord(float(bends[k].x), float(bends[k].y), z0 + (z1 - z0) * t);
      }
      layout_->setEdgeValue(edges[i], out);
    }
    Observable::unholdObservers();
    // A stopped run still succeeds, keeping the routes found so far.
    return routed.outcome != bundling::RouteOutcome::Cancelled;
  }

private:
  bool prepare(std::string& errorMessage) {
    if (!graph) {
      errorMessage = "Edge bundling needs a graph";
      return false;
    }
    // A null data set leaves the parameters untouched, so without this reset the previous call's
    // values would persist.
    parameters_ = EdgeBundlingParameters();
    if (!parameters_.read(dataSet, errorMessage)) return false;
    layout_ = graph->getProperty(ViewLayout);
    size_ = graph->getProperty(ViewSize);
    if (!layout_ || !size_) {
      errorMessage = std::string("\"") + ViewLayout.name + "\" must be a layout property and \"" +
                     ViewSize.name + "\" a size property";
      return false;
    }
    // An infinite coordinate would make the drawing's diagonal infinite; z matters too, as bends
    // interpolate it.
    for (node n : graph->nodes()) {
      const Coord p = layout_->getNodeValue(n);
      const Size s = size_->getNodeValue(n);
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
          !std::isfinite(s.w) || !std::isfinite(s.h)) {
        errorMessage =
            "Node " + std::to_string(n.id) + " has a position or size that is not finite";
        return false;
      }
    }
    return true;
  }

  EdgeBundlingParameters parameters_;
  LayoutProperty* layout_ = nullptr;
  SizeProperty* size_ = nullptr;
};

} // namespace

KST_PLUGIN(EdgeBundling)

} // namespace kst
