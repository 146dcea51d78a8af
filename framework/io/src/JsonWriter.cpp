// JSON writer: node-link JSON as the reader reads it ("nodes", "links", "directed", "graph"
// and "subgraphs"). Node ids come from the string property "id" when its values are
// non-empty and unique, else they are "n0", "n1", ... and the "id" values go under
// "kestrin.id"; a property named as a member the format keeps ("source", "target" of links) is
// written as "kestrin.property:NAME"; strings that are not UTF-8 are written as
// {"base64": ...}.
#include "Formats.h"
#include "IoCommon.h"
#include "JsonText.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace kst::io {
namespace {

using json = nlohmann::json;

json valueJson(const PropertyInterface& p, const std::string& text, bool isNode, uint32_t id) {
  if (auto* d = dynamic_cast<const DoubleProperty*>(&p)) {
    double v = isNode ? d->getNodeValue(node(id)) : d->getEdgeValue(edge(id));
    if (std::isfinite(v)) return v;
  } else if (auto* i = dynamic_cast<const IntegerProperty*>(&p)) {
    return isNode ? i->getNodeValue(node(id)) : i->getEdgeValue(edge(id));
  } else if (auto* b = dynamic_cast<const BooleanProperty*>(&p)) {
    return isNode ? b->getNodeValue(node(id)) : b->getEdgeValue(edge(id));
  }
  return textJson(text);
}

// The member that holds a property: its name, or "kestrin.property:" and its name when the
// name is one the format keeps for itself (a link's "source", ...).
std::string memberName(const std::string& name, std::initializer_list<const char*> reserved) {
  for (const char* r : reserved)
    if (name == r) return "kestrin.property:" + name;
  return name;
}

// The id that names a node in "nodes", "links" and "subgraphs": its "id" value when every
// node has a distinct, non-empty one, else "n" and its position.
class NodeIds {
public:
  explicit NodeIds(const Graph& graph)
      : graph_(graph), property_(dynamic_cast<StringProperty*>(graph.getProperty("id"))) {
    unique_ = property_ != nullptr;
    if (!unique_) return;
    std::unordered_map<std::string, int> seen;
    for (node n : graph.nodes())
      if (property_->getNodeValue(n).empty() || seen[property_->getNodeValue(n)]++) {
        unique_ = false;
        break;
      }
  }

  json operator()(node n) const {
    if (unique_) return textJson(property_->getNodeValue(n));
    return "n" + std::to_string(graph_.nodePos(n));
  }
  // The "id" property, or null when there is none.
  const PropertyInterface* property() const { return property_; }
  // True when the ids are the "id" values, which then need no member of their own.
  bool unique() const { return unique_; }

private:
  const Graph& graph_;
  StringProperty* property_;
  bool unique_;
};

json attributesJson(const Graph& graph) {
  json attributes = json::object();
  for (const auto& [key, value] : graph.getAttributes().getValues())
    std::visit(
        [&, k = key](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>)
            attributes[k] = textJson(v);
          else if constexpr (std::is_same_v<T, int> || std::is_same_v<T, unsigned> ||
                             std::is_same_v<T, bool>)
            attributes[k] = v;
          else if constexpr (std::is_same_v<T, double>)
            attributes[k] = std::isfinite(v) ? json(v) : json(DoubleType::toString(v));
        },
        value);
  return attributes;
}

// The properties written as members, and those whose every value is written: the reader gives
// an element without a member the default of the property it makes for that name, so a
// property whose own default differs has every value written.
struct WrittenProperties {
  std::vector<PropertyInterface*> list;
  std::unordered_set<const PropertyInterface*> allNodeValues, allEdgeValues;
};

WrittenProperties writtenProperties(const Graph& graph, const NodeIds& ids) {
  WrittenProperties written;
  for (const std::string& n : graph.propertyNames())
    if (!(ids.unique() && n == "id")) written.list.push_back(graph.getProperty(n));
  std::unique_ptr<Graph> scratch(newGraph());
  for (PropertyInterface* p : written.list) {
    const PropertyInterface* read = typedProperty(*scratch, p->getName(), p->getTypename());
    if (!read || p->getNodeDefaultStringValue() != read->getNodeDefaultStringValue())
      written.allNodeValues.insert(p);
    if (!read || p->getEdgeDefaultStringValue() != read->getEdgeDefaultStringValue())
      written.allEdgeValues.insert(p);
  }
  return written;
}

json nodesJson(const Graph& graph, const NodeIds& ids, const WrittenProperties& written) {
  json nodes = json::array();
  for (node n : graph.nodes()) {
    json o = json::object();
    o["id"] = ids(n);
    for (PropertyInterface* p : written.list)
      // An id that cannot name its node is kept even when empty, the reader's fallback
      // being the node's name.
      if (p == ids.property() || p->hasNonDefaultNodeValue(n) || written.allNodeValues.count(p))
        o[p == ids.property() ? "kestrin.id" : memberName(p->getName(), {"kestrin.id"})] =
            valueJson(*p, p->getNodeStringValue(n), true, n.id);
    nodes.push_back(std::move(o));
  }
  return nodes;
}

json linksJson(const Graph& graph, const NodeIds& ids, const WrittenProperties& written) {
  json links = json::array();
  for (edge e : graph.edges()) {
    json o = json::object();
    o["source"] = ids(graph.source(e));
    o["target"] = ids(graph.target(e));
    for (PropertyInterface* p : written.list)
      if (p->hasNonDefaultEdgeValue(e) || written.allEdgeValues.count(p))
        o[memberName(p->getName(), {"source", "target"})] =
            valueJson(*p, p->getEdgeStringValue(e), false, e.id);
    links.push_back(std::move(o));
  }
  return links;
}

// Every subgraph, parents before their children, with the ids of its nodes.
json subgraphsJson(const Graph& graph, const std::vector<Graph*>& subs, const NodeIds& ids) {
  std::unordered_map<const Graph*, int> index;
  json list = json::array();
  for (size_t i = 0; i < subs.size(); ++i) {
    index[subs[i]] = int(i);
    json s = json::object();
    s["name"] = textJson(subs[i]->getName());
    s["parent"] = subs[i]->getSuperGraph() == &graph ? -1 : index.at(subs[i]->getSuperGraph());
    json members = json::array();
    for (node n : subs[i]->nodes())
      members.push_back(ids(n));
    s["nodes"] = std::move(members);
    list.push_back(std::move(s));
  }
  return list;
}

// Member names are text: a name that is not UTF-8 has no JSON form.
bool namesAreText(const Graph& graph, std::string& error) {
  auto badName = [&](const std::string& name) {
    if (isUtf8(name)) return false;
    error = "JSON cannot hold the name \"" + name.substr(0, 40) + "\" (not UTF-8)";
    return true;
  };
  for (const auto& [key, value] : graph.getAttributes().getValues())
    if (badName(key)) return false;
  for (const std::string& n : graph.propertyNames())
    if (badName(n)) return false;
  return true;
}

} // namespace

bool writeJson(const Graph& graph, const Views&, std::ostream& out, std::string& error) {
  if (!namesAreText(graph, error)) return false;
  const NodeIds ids(graph);
  json doc = json::object();
  bool directed = true;
  graph.getRoot()->getAttribute("directed", directed);
  doc["directed"] = directed;
  doc["graph"] = attributesJson(graph);
  const WrittenProperties written = writtenProperties(graph, ids);
  doc["nodes"] = nodesJson(graph, ids, written);
  doc["links"] = linksJson(graph, ids, written);
  std::vector<Graph*> subs = graph.getDescendantGraphs();
  if (!subs.empty()) doc["subgraphs"] = subgraphsJson(graph, subs, ids);
  out << doc.dump(1, '\t') << '\n';
  return true;
}

} // namespace kst::io
