// Project file writer. Project files (.kstp): one JSON document holding the whole graph and the
// saved views.
//
//   {"kestrinProject": 1, "nodes": N, "edges": [s0, t0, s1, t1, ...],
//    "graphs": [{"parent": -1, "attributes": DATASET, "nodes": [...], "edges": [...],
//                "properties": [{"name", "type", "nodeDefault", "edgeDefault",
//                                "nodeIds", "nodeValues", "edgeIds", "edgeValues"}]}, ...],
//    "viewStates": [{"plugin": NAME, "state": STATE}]}
//
// Nodes and edges are numbered by their order in the saved graph; "graphs" lists the graph
// and its descendants in pre-order, each with its parent's index and its elements in its own
// order, so nesting of any depth is a flat list. Values keep their types exactly: doubles as
// JSON numbers (non-finite ones as "nan", "inf", "-inf"), points, sizes and colours as flat
// number triples / quadruples, lists as arrays. A DATASET is an array of [key, type, value]
// in insertion order; graphs and properties stored in it are saved as references into the
// saved hierarchy (a pointer outside it is saved as null).
//
// The saved views: "viewStates" holds each view's plug-in name and its state in the readable
// encoding of DataSetJson.h (a STATE is the JSON object that `kestrin render --save-state`
// writes). That encoding cannot refer to the project's graphs and properties, so when a
// state holds such a reference, the views are saved as "views" instead, with DATASET states.
// Both members are optional; files of earlier builds have only "views". The document keeps
// its members in the order written, since a STATE's keys are ordered.
#include "Formats.h"
#include "ProjectValues.h"

#include <kestrin/DataSetJson.h>

#include <algorithm>
#include <unordered_map>

namespace kst::io {
namespace {

using namespace project;

// Whether a DataSet, nested ones included, refers to a graph or a property.
bool holdsReference(const DataSet& state) {
  std::vector<const DataSet*> pending{&state};
  while (!pending.empty()) {
    const DataSet* d = pending.back();
    pending.pop_back();
    for (const auto& [key, value] : d->getValues()) {
      if (const auto* box = std::get_if<DataSetBox>(&value))
        pending.push_back(&box->get());
      else if (std::visit(
                   [](const auto& v) { return std::is_pointer_v<std::decay_t<decltype(v)>>; },
                   value))
        return true;
    }
  }
  return false;
}

class Writer {
public:
  Writer(const Graph& top, const Views& views) : top_(top), views_(views) {}

  std::string run() {
    graphs_.push_back(&top_);
    for (Graph* g : top_.getDescendantGraphs())
      graphs_.push_back(g);
    for (size_t i = 0; i < graphs_.size(); ++i)
      graphIndex_[graphs_[i]] = int(i);

    json doc = json::object();
    doc["nodes"] = top_.numberOfNodes();
    json edges = json::array();
    edges.get_ref<json::array_t&>().reserve(2 * size_t(top_.numberOfEdges()));
    for (edge e : top_.edges()) {
      edges.push_back(top_.nodePos(top_.source(e)));
      edges.push_back(top_.nodePos(top_.target(e)));
    }
    doc["edges"] = std::move(edges);
    json graphs = json::array();
    for (const Graph* g : graphs_)
      graphs.push_back(graphJson(*g));
    doc["graphs"] = std::move(graphs);
    json views = json::array();
    const bool readable = std::none_of(
        views_.begin(), views_.end(), [](const auto& view) { return holdsReference(view.second); });
    for (const auto& [plugin, state] : views_)
      views.push_back({{"plugin", textJson<json>(plugin)},
                       {"state", readable ? dataSetToJson(state) : dataSetJson(state, 0)}});
    doc[readable ? "viewStates" : "views"] = std::move(views);
    // The version member first, where a look at the file's first bytes finds it.
    return "{\"kestrinProject\":" + std::to_string(formatVersion) + "," + doc.dump().substr(1);
  }

private:
  json graphJson(const Graph& g) {
    json j = json::object();
    j["parent"] = &g == &top_ ? -1 : graphIndex_.at(g.getSuperGraph());
    j["attributes"] = dataSetJson(g.getAttributes(), 0);
    if (&g != &top_) {
      json nodes = json::array(), edges = json::array();
      for (node n : g.nodes())
        nodes.push_back(top_.nodePos(n));
      for (edge e : g.edges())
        edges.push_back(top_.edgePos(e));
      j["nodes"] = std::move(nodes);
      j["edges"] = std::move(edges);
    }
    json properties = json::array();
    // The saved top graph keeps what it sees; its descendants keep their own properties.
    for (const std::string& name : &g == &top_ ? g.propertyNames() : g.localPropertyNames())
      properties.push_back(propertyJson(*g.getProperty(name)));
    j["properties"] = std::move(properties);
    return j;
  }

  template <typename P> bool tryProperty(const PropertyInterface& base, json& j) {
    auto* p = dynamic_cast<const P*>(&base);
    if (!p) return false;
    j["nodeDefault"] = single(p->getNodeDefaultValue());
    j["edgeDefault"] = single(p->getEdgeDefaultValue());
    // Values in element order, elements outside the saved graph dropped.
    std::vector<std::pair<unsigned, node>> nodes;
    p->forEachNonDefaultNode([&](node n, const auto&) {
      unsigned pos = top_.nodePos(n);
      if (pos != INVALID_ID) nodes.push_back({pos, n});
    });
    std::sort(nodes.begin(), nodes.end());
    json ids = json::array(), values = json::array();
    for (auto [pos, n] : nodes) {
      ids.push_back(pos);
      append(values, p->getNodeValue(n));
    }
    j["nodeIds"] = std::move(ids);
    j["nodeValues"] = std::move(values);
    std::vector<std::pair<unsigned, edge>> edges;
    p->forEachNonDefaultEdge([&](edge e, const auto&) {
      unsigned pos = top_.edgePos(e);
      if (pos != INVALID_ID) edges.push_back({pos, e});
    });
    std::sort(edges.begin(), edges.end());
    ids = json::array();
    values = json::array();
    for (auto [pos, e] : edges) {
      ids.push_back(pos);
      append(values, p->getEdgeValue(e));
    }
    j["edgeIds"] = std::move(ids);
    j["edgeValues"] = std::move(values);
    return true;
  }

  json propertyJson(const PropertyInterface& p) {
    json j = json::object();
    j["name"] = textJson<json>(p.getName());
    j["type"] = p.getTypename();
    bool known = tryProperty<DoubleProperty>(p, j) || tryProperty<IntegerProperty>(p, j) ||
                 tryProperty<BooleanProperty>(p, j) || tryProperty<StringProperty>(p, j) ||
                 tryProperty<ColorProperty>(p, j) || tryProperty<SizeProperty>(p, j) ||
                 tryProperty<LayoutProperty>(p, j) || tryProperty<CoordVectorProperty>(p, j) ||
                 tryProperty<DoubleVectorProperty>(p, j);
    assert(known && "every property type of the core is saved");
    (void)known;
    return j;
  }

  json propertyReference(const PropertyInterface* p) {
    if (!p) return nullptr;
    auto it = graphIndex_.find(p->getGraph());
    if (it == graphIndex_.end() || it->second < 0) return nullptr;
    if (p->getGraph()->getProperty(p->getName()) != p) return nullptr; // unregistered
    return json::array({it->second, textJson<json>(p->getName())});
  }

  json dataSetJson(const DataSet& d, int depth) {
    assert(depth < maxDataSetDepth && "DataSets nest no deeper than the project format reads");
    json a = json::array();
    for (const auto& [name, value] : d.getValues()) {
      const json key = textJson<json>(name);
      json entry = std::visit(
          [&](const auto& v) -> json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
              return {key, "string", textJson<json>(v)};
            else if constexpr (std::is_same_v<T, int>)
              return {key, "int", v};
            else if constexpr (std::is_same_v<T, unsigned>)
              return {key, "unsigned", v};
            else if constexpr (std::is_same_v<T, bool>)
              return {key, "bool", v};
            else if constexpr (std::is_same_v<T, double>)
              return {key, "double", doubleJson(v)};
            else if constexpr (std::is_same_v<T, Color>)
              return {key, "color", single(v)};
            else if constexpr (std::is_same_v<T, Coord>)
              return {key, "coord", single(v)};
            else if constexpr (std::is_same_v<T, Size>)
              return {key, "size", single(v)};
            else if constexpr (std::is_same_v<T, DataSetBox>)
              return {key, "DataSet", dataSetJson(v.get(), depth + 1)};
            else if constexpr (std::is_same_v<T, Graph*>) {
              auto it = graphIndex_.find(v);
              return {key, "graph", it == graphIndex_.end() ? json(nullptr) : json(it->second)};
            } else {
              return {key, "property:" + pointerKind<T>(), propertyReference(v)};
            }
          },
          value);
      a.push_back(std::move(entry));
    }
    return a;
  }

public:
  template <typename T> static std::string pointerKind() {
    if constexpr (std::is_same_v<T, PropertyInterface*>)
      return "any";
    else
      return std::remove_pointer_t<T>::propertyTypename;
  }

private:
  const Graph& top_;
  const Views& views_;
  std::vector<const Graph*> graphs_;
  std::unordered_map<const Graph*, int> graphIndex_;
};

} // namespace

bool writeProject(const Graph& graph, const Views& views, std::ostream& out, std::string&) {
  const std::string text = Writer(graph, views).run();
  out << text;
  const unsigned long long nodes = graph.numberOfNodes();
  if (nodes > maxNodeCount(text.size()))
    out << std::string(size_t((nodes - freeNodes + nodesPerByte - 1) / nodesPerByte - text.size()),
                       ' ');
  return true;
}

} // namespace kst::io
