#include <kestrin/GeoTreemap.h>

#include "geo/CellSubdivision.h"

#include <kestrin/Glyph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/TreeTest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace kst {

namespace {

struct ResultProperty {
  const char* name;
  const char* typeName;
};
constexpr ResultProperty resultProperties[] = {
    {"viewLayout", LayoutProperty::propertyTypename},
    {"viewSize", SizeProperty::propertyTypename},
    {"viewShape", IntegerProperty::propertyTypename},
    {"viewPolygonCoords", CoordVectorProperty::propertyTypename}};

// The "metric" parameter: absent (null, true), a double property (it, true), or of
// another type (false).
bool metricParameter(const DataSet* dataSet, DoubleProperty*& metric) {
  metric = nullptr;
  if (!dataSet || !dataSet->exist("metric")) return true;
  if (dataSet->get("metric", metric)) return true;
  PropertyInterface* any = nullptr;
  if (dataSet->get("metric", any)) {
    metric = dynamic_cast<DoubleProperty*>(any);
    return metric != nullptr || any == nullptr;
  }
  return false;
}

// The tree in breadth-first order: the children of a node are consecutive.
struct Tree {
  std::vector<node> nodes;
  std::vector<unsigned> parent, firstChild, childCount, depth;
};

Tree breadthFirst(const Graph& graph, node root) {
  Tree t;
  const size_t n = graph.numberOfNodes();
  t.nodes.reserve(n);
  t.parent.reserve(n), t.firstChild.reserve(n), t.childCount.reserve(n), t.depth.reserve(n);
  t.nodes.push_back(root);
  t.parent.push_back(std::numeric_limits<unsigned>::max());
  t.depth.push_back(0);
  for (size_t i = 0; i < t.nodes.size(); ++i) {
    t.firstChild.push_back(unsigned(t.nodes.size()));
    unsigned count = 0;
    graph.forEachOutEdge(t.nodes[i], [&](edge e) {
      t.nodes.push_back(graph.target(e));
      t.parent.push_back(unsigned(i));
      t.depth.push_back(t.depth[i] + 1);
      ++count;
    });
    t.childCount.push_back(count);
  }
  return t;
}

std::vector<double> nodeWeights(const Tree& tree, const DoubleProperty* metric) {
  const size_t n = tree.nodes.size();
  std::vector<double> weight(n, 0);
  auto sumUp = [&](auto leafWeight) {
    std::fill(weight.begin(), weight.end(), 0.0);
    for (size_t i = n; i-- > 0;) {
      if (tree.childCount[i] == 0) weight[i] = leafWeight(tree.nodes[i]);
      if (i > 0) weight[tree.parent[i]] += weight[i];
    }
  };
  if (metric)
    sumUp([&](node v) {
      const double w = metric->getNodeValue(v);
      return std::isfinite(w) && w > 0 ? w : 0.0;
    });
  // An overflowing sum is as unusable as a zero one.
  if (!metric || !(weight[0] > 0) || !std::isfinite(weight[0])) sumUp([](node) { return 1.0; });
  return weight;
}

} // namespace

GeoTreemap::GeoTreemap(const PluginContext* context) : Algorithm(context) {}

bool GeoTreemap::check(std::string& errorMessage) {
  if (!graph) {
    errorMessage = "Geo Treemap needs a graph to run on";
    return false;
  }
  if (!TreeTest::isTree(graph)) {
    errorMessage = graph->isEmpty()
                       ? "Geo Treemap needs a tree, but the graph is empty"
                       : "Geo Treemap needs a tree: exactly one root, every other node with "
                         "exactly one parent, and no cycle";
    return false;
  }
  DoubleProperty* metric = nullptr;
  if (!metricParameter(dataSet, metric)) {
    errorMessage = "The parameter \"metric\" of Geo Treemap must be a double property";
    return false;
  }
  for (const ResultProperty& p : resultProperties) {
    const PropertyInterface* existing = graph->getLocalProperty(std::string(p.name));
    if (existing && std::string(existing->getTypename()) != p.typeName) {
      errorMessage = std::string("Geo Treemap writes \"") + p.name + "\" as a " + p.typeName +
                     " property, but the graph has one of type " + existing->getTypename();
      return false;
    }
  }
  return true;
}

bool GeoTreemap::run() {
  std::string ignored;
  if (!check(ignored)) return false;
  DoubleProperty* metric = nullptr;
  metricParameter(dataSet, metric);
  bool cleanup = false;
  parameter("cleanup", cleanup);

  const Tree tree = breadthFirst(*graph, graph->findSourceNode());
  const size_t n = tree.nodes.size();
  const std::vector<double> weight = nodeWeights(tree, metric);

  std::vector<std::vector<geo::Point>> cell(n);
  const double half = RootSide / 2;
  cell[0] = {{-half, -half}, {half, -half}, {half, half}, {-half, half}};

  size_t innerCount = 0, innerDone = 0;
  for (size_t i = 0; i < n; ++i)
    innerCount += tree.childCount[i] > 0;
  geo::CellSubdivision subdivision;
  geo::SubdivisionSettings settings;
  std::vector<double> shares;
  std::vector<unsigned> members;
  std::vector<std::vector<geo::Point>> parts;
  for (size_t i = 0; i < n; ++i) {
    if (tree.childCount[i] == 0) continue;
    const unsigned first = tree.firstChild[i], count = tree.childCount[i];
    shares.clear();
    members.clear();
    if (cell[i].size() >= 3)
      for (unsigned c = first; c < first + count; ++c)
        if (weight[c] > 0) {
          shares.push_back(weight[c]);
          members.push_back(c);
        }
    if (members.size() == 1) {
      cell[members[0]] = cell[i];
    } else if (!members.empty()) {
      const uint64_t seed = 0x6b657374u ^ (uint64_t(i) * 0x9e3779b97f4a7c15ULL);
      subdivision.divide(cell[i], shares, seed, settings, parts);
      for (size_t k = 0; k < members.size(); ++k)
        cell[members[k]] = std::move(parts[k]);
    }
    ++innerDone;
    if (pluginProgress && (innerDone % 64 == 0 || innerDone == innerCount)) {
      const ProgressState state =
          pluginProgress->progress(int(innerDone * 1000 / std::max<size_t>(innerCount, 1)), 1000);
      if (state == KST_CANCEL) return false;
      if (state == KST_STOP) settings.shapeRounds = settings.newtonSteps = 0;
    }
  }

  std::vector<geo::Point> position(n);
  std::vector<double> area(n);
  for (size_t i = 0; i < n; ++i) {
    area[i] = std::abs(geo::signedArea(cell[i]));
    position[i] = cell[i].empty() ? position[tree.parent[i]] : geo::centroid(cell[i]);
  }

  auto* layout = graph->getLocalProperty<LayoutProperty>("viewLayout");
  auto* size = graph->getLocalProperty<SizeProperty>("viewSize");
  auto* shape = graph->getLocalProperty<IntegerProperty>("viewShape");
  auto* polygons = graph->getLocalProperty<CoordVectorProperty>("viewPolygonCoords");
  CoordVector outline;
  for (size_t i = 0; i < n; ++i) {
    const node v = tree.nodes[i];
    const float z = float(tree.depth[i]);
    outline.clear();
    double minX = position[i].x, maxX = minX, minY = position[i].y, maxY = minY;
    for (const geo::Point& p : cell[i]) {
      outline.emplace_back(float(p.x), float(p.y), z);
      minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
      minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    polygons->setNodeValue(v, outline);
    layout->setNodeValue(v, Coord(float(position[i].x), float(position[i].y), z));
    size->setNodeValue(v, Size(float(maxX - minX), float(maxY - minY), 0));
    shape->setNodeValue(v, PolygonGlyphId);
  }

  if (!cleanup) {
    auto writable = [&](const char* name) -> DoubleProperty* {
      const PropertyInterface* existing = graph->getLocalProperty(std::string(name));
      if (existing && !dynamic_cast<const DoubleProperty*>(existing)) return nullptr;
      return graph->getLocalProperty<DoubleProperty>(name);
    };
    DoubleProperty* weights = writable(WeightPropertyName);
    DoubleProperty* errors = writable(AreaErrorPropertyName);
    for (size_t i = 0; i < n; ++i) {
      if (weights) weights->setNodeValue(tree.nodes[i], weight[i]);
      if (!errors) continue;
      double error = 0;
      if (i > 0 && weight[i] > 0) {
        const unsigned p = tree.parent[i];
        const double share = area[p] * weight[i] / weight[p];
        error = share > 0 ? std::abs(area[i] - share) / share : 0;
      }
      errors->setNodeValue(tree.nodes[i], error);
    }
  }
  return true;
}

KST_PLUGIN(GeoTreemap)

} // namespace kst
