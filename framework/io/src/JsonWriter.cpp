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

} // namespace

bool writeJson(const Graph& graph, const Views&, std::ostream& out, std::string& error) {
  auto* idProperty = dynamic_cast<StringProperty*>(graph.getProperty("id"));
  auto idOf = [&](node n) -> json {
    if (idProperty && !idProperty->getNodeValue(n).empty())
      return textJson(idProperty->getNodeValue(n));
    return "n" + std::to_string(graph.nodePos(n));
  };
  // Ids must be unique to be usable as link ends; fall back to positions otherwise.
  bool uniqueIds = idProperty != nullptr;
  if (uniqueIds) {
    std::unordered_map<std::string, int> seen;
    for (node n : graph.nodes())
      if (idProperty->getNodeValue(n).empty() || seen[idProperty->getNodeValue(n)]++) {
        uniqueIds = false;
        break;
      }
  }
  auto id = [&](node n) -> json {
    return uniqueIds ? idOf(n) : json("n" + std::to_string(graph.nodePos(n)));
  };
  json doc = json::object();
  bool directed = true;
  graph.getRoot()->getAttribute("directed", directed);
  doc["directed"] = directed;
  // Member names are text: a name that is not UTF-8 has no JSON form.
  auto badName = [&](const std::string& name) {
    if (isUtf8(name)) return false;
    error = "JSON cannot hold the name \"" + name.substr(0, 40) + "\" (not UTF-8)";
    return true;
  };
  json attributes = json::object();
  for (const auto& [key, value] : graph.getAttributes().getValues())
    if (badName(key)) return false;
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
  doc["graph"] = std::move(attributes);
  std::vector<PropertyInterface*> properties;
  for (const std::string& n : graph.propertyNames()) {
    if (badName(n)) return false;
    if (!(uniqueIds && n == "id")) properties.push_back(graph.getProperty(n));
  }
  // The reader gives an element without a member the default of the property it makes for
  // that name: a property whose own default differs has every value written.
  std::unordered_set<const PropertyInterface*> allNodeValues, allEdgeValues;
  std::unique_ptr<Graph> scratch(newGraph());
  for (PropertyInterface* p : properties) {
    const PropertyInterface* read = typedProperty(*scratch, p->getName(), p->getTypename());
    if (!read || p->getNodeDefaultStringValue() != read->getNodeDefaultStringValue())
      allNodeValues.insert(p);
    if (!read || p->getEdgeDefaultStringValue() != read->getEdgeDefaultStringValue())
      allEdgeValues.insert(p);
  }
  json nodes = json::array();
  for (node n : graph.nodes()) {
    json o = json::object();
    o["id"] = id(n);
    for (PropertyInterface* p : properties)
      // An id that cannot name its node is kept even when empty, the reader's fallback
      // being the node's name.
      if (p == idProperty || p->hasNonDefaultNodeValue(n) || allNodeValues.count(p))
        o[p == idProperty ? "kestrin.id" : memberName(p->getName(), {"kestrin.id"})] =
            valueJson(*p, p->getNodeStringValue(n), true, n.id);
    nodes.push_back(std::move(o));
  }
  json links = json::array();
  for (edge e : graph.edges()) {
    json o = json::object();
    o["source"] = id(graph.source(e));
    o["target"] = id(graph.target(e));
    for (PropertyInterface* p : properties)
      if (p->hasNonDefaultEdgeValue(e) || allEdgeValues.count(p))
        o[memberName(p->getName(), {"source", "target"})] =
            valueJson(*p, p->getEdgeStringValue(e), false, e.id);
    links.push_back(std::move(o));
  }
  doc["nodes"] = std::move(nodes);
  doc["links"] = std::move(links);
  std::vector<Graph*> subs = graph.getDescendantGraphs();
  if (!subs.empty()) {
    std::unordered_map<const Graph*, int> index;
    json list = json::array();
    for (size_t i = 0; i < subs.size(); ++i) {
      index[subs[i]] = int(i);
      json s = json::object();
      s["name"] = textJson(subs[i]->getName());
      s["parent"] = subs[i]->getSuperGraph() == &graph ? -1 : index.at(subs[i]->getSuperGraph());
      json members = json::array();
      for (node n : subs[i]->nodes())
        members.push_back(id(n));
      s["nodes"] = std::move(members);
      list.push_back(std::move(s));
    }
    doc["subgraphs"] = std::move(list);
  }
  out << doc.dump(1, '\t') << '\n';
  return true;
}

} // namespace kst::io
