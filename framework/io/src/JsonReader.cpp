// JSON reader: graphs in the three shapes d3 users have:
//  - node-link: {"nodes": [{"id": ..., attributes}], "links" or "edges": [{"source", "target",
//    attributes}]}; "source"/"target" name node ids, or node indices when the nodes have no
//    ids. Optional "directed", "graph" (graph attributes) and "subgraphs" ([{"name", "parent"
//    (index of an earlier subgraph or -1), "nodes": [ids]}], written by this writer).
//  - nested tree: {"name": ..., "children": [...], leaf values such as "size" or "value"}.
//  - flat tree (what d3's stratify reads): [{"id": ..., "parentId": ... or null, attributes}],
//    one root, every other node's parent listed, no cycle.
// Attributes become properties typed by their JSON values: numbers -> Double, booleans ->
// Boolean, anything else (or a mix) -> String. A "name" also labels the node (ViewLabel)
// unless the data has its own labels. Errors name the JSON path of the offending value. A string
// may be
// {"base64": ...} (what the writer gives bytes that are not UTF-8).
#include "Formats.h"
#include "IoCommon.h"
#include "JsonText.h"

#include <nlohmann/json.hpp>

#include <unordered_map>

namespace kst::io {
namespace {

using json = nlohmann::json;

// Thrown by the shape readers with the path of the bad value. readJson catches it, puts the
// document's name in front and returns a failed result; the half-built graph is freed as its
// unique_ptr unwinds.
struct JsonError {
  std::string message;
};

// Text form of a JSON value, with its serialized form as the fallback. Node ids, link ends,
// parentIds and subgraph members are compared through this text, so a new lookup must use it too
// or equal ids could stop matching.
std::string idText(const json& v) {
  std::string text;
  return jsonText(v, text) ? text : v.dump();
}

// Collects attribute columns over a list of objects, then writes them into properties.
class Columns {
public:
  // First pass: records which kinds of value a key takes, as bits: 1 number, 2 boolean, 4 anything
  // else. A key with 1 in one object and "x" in another ends as 1 | 4 = 5, which create treats as
  // string. A null registers the key but adds no bit, so a key that is null throughout also
  // becomes a string.
  void add(const json& object, const std::vector<std::string>& skip) {
    for (const auto& item : object.items()) {
      const std::string& key = item.key();
      const json& value = item.value();
      if (std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
      auto [it, inserted] = kinds_.try_emplace(key, 0);
      if (inserted) order_.push_back(key);
      if (value.is_null()) continue;
      it->second |= value.is_number() ? 1 : value.is_boolean() ? 2 : 4;
    }
  }

  // Call after the last add and before the first set: a property's type depends on the values of
  // the whole column, and set looks its properties up here. Properties are made in the order their
  // keys were first seen.
  void create(Graph& g) {
    for (const std::string& key : order_) {
      int k = kinds_[key];
      std::string type = k == 1 ? "double" : k == 2 ? "bool" : "string";
      // "kestrin.property:NAME" holds a property named as a member the format keeps.
      constexpr std::string_view escaped = "kestrin.property:";
      // rfind from position 0 is a starts-with test, so "kestrin.property:id" becomes "id". The
      // properties_ map stays keyed by the original key, which is what set will meet.
      const std::string name = key.rfind(escaped, 0) == 0 ? key.substr(escaped.size()) : key;
      PropertyInterface* p = typedProperty(g, name, type);
      // The name may be taken with another type, since node and edge columns share one graph. If
      // nodes have a numeric "weight" and links a textual one, the nodes get "weight" and the
      // links "json.weight".
      if (!p) p = typedProperty(g, "json." + name, type);
      properties_[key] = p;
    }
  }

  // `where()` names the object in warnings.
  template <typename E, typename Where>
  void set(const json& object, E e, const std::vector<std::string>& skip, const Where& where,
           std::vector<std::string>& warnings) {
    // Second pass over the same objects. The skip list must leave out at least what it left out in
    // add, because properties_.at throws for a key that add never recorded.
    for (const auto& item : object.items()) {
      const std::string& key = item.key();
      const json& value = item.value();
      if (value.is_null() || std::find(skip.begin(), skip.end(), key) != skip.end()) continue;
      PropertyInterface* p = properties_.at(key);
      bool ok = true;
      // Values matching the property's type are stored directly. The rest go through text, which
      // covers mixed columns as well as visual properties whose type was fixed by their name and
      // must parse the value themselves.
      if (auto* d = dynamic_cast<DoubleProperty*>(p); d && value.is_number()) {
        if constexpr (std::is_same_v<E, node>)
          d->setNodeValue(e, value.get<double>());
        else
          d->setEdgeValue(e, value.get<double>());
      } else if (auto* b = dynamic_cast<BooleanProperty*>(p); b && value.is_boolean()) {
        if constexpr (std::is_same_v<E, node>)
          b->setNodeValue(e, value.get<bool>());
        else
          b->setEdgeValue(e, value.get<bool>());
      } else {
        std::string text = idText(value);
        if constexpr (std::is_same_v<E, node>)
          ok = p->setNodeStringValue(e, text);
        else
          ok = p->setEdgeStringValue(e, text);
      }
      // At most 100 messages are kept, counted over the whole vector, which nodes and links share.
      // Later bad values are passed over without a message.
      if (!ok && warnings.size() < 100)
        warnings.push_back(where() + "." + key + ": not a valid " + p->getTypename() + "; ignored");
    }
  }

  // True also for a key whose values were all null.
  bool has(const std::string& key) const { return kinds_.count(key) != 0; }

private:
  // Keys in first-seen order, since the maps below have no useful order of their own.
  std::vector<std::string> order_;
  std::unordered_map<std::string, int> kinds_;
  // Filled by create with raw pointers into the graph, so set must run while that graph is alive.
  std::unordered_map<std::string, PropertyInterface*> properties_;
};

// Must follow create and set, as it reads the finished "name" property. Nodes whose name is still
// the default are left alone, so they do not receive an empty or made-up label.
void labelFromNames(Graph& g, const Columns& columns) {
  if (columns.has(ViewLabel) || !columns.has("name")) return;
  PropertyInterface* names = g.getProperty("name");
  auto* labels = g.getLocalProperty(ViewLabel);
  for (node n : g.nodes())
    if (names->hasNonDefaultNodeValue(n)) labels->setNodeValue(n, names->getNodeStringValue(n));
}

void readGraphAttributes(const json& doc, Graph& g) {
  if (doc.contains("directed") && doc["directed"].is_boolean())
    g.setAttribute("directed", doc["directed"].get<bool>());
  if (doc.contains("graph") && doc["graph"].is_object())
    for (const auto& [key, value] : doc["graph"].items()) {
      if (value.is_number())
        g.setAttribute(key, value.get<double>());
      else if (value.is_boolean())
        g.setAttribute(key, value.get<bool>());
      else
        g.setAttribute(key, value.is_string() ? value.get<std::string>() : value.dump());
    }
}

// The nodes of a node-link document, found by their ids or, when they have none, by index.
struct NodeIds {
  std::vector<node> nodes;
  std::unordered_map<std::string, node> byId;
  bool anyId = false;

  // The node that a link's "source" or "target" names.
  node end(const json& link, const char* key, const std::string& where) const {
    auto it = link.find(key);
    if (it == link.end()) throw JsonError{where + ": expected \"" + key + "\""};
    if (anyId) {
      auto found = byId.find(idText(*it));
      if (found != byId.end()) return found->second;
      throw JsonError{where + "." + key + ": " + it->dump() + " is not the id of any node"};
    }
    if (it->is_number_unsigned() && it->get<unsigned long long>() < nodes.size())
      return nodes[size_t(it->get<unsigned long long>())];
    throw JsonError{where + "." + key + ": expected the index of a node (the nodes have no ids)"};
  }
};

// One node an entry of "nodes", with its id; their attribute columns go to `columns`.
NodeIds addNodes(const json& nodes, Graph& g, Columns& columns) {
  NodeIds index;
  g.addNodes(unsigned(nodes.size()), &index.nodes);
  index.byId.reserve(nodes.size());
  auto* ids = g.getLocalProperty<StringProperty>("id");
  for (size_t i = 0; i < nodes.size(); ++i) {
    const json& n = nodes[i];
    const node v = index.nodes[i];
    if (!n.is_object()) throw JsonError{"nodes[" + std::to_string(i) + "]: expected an object"};
    columns.add(n, {"id", "kestrin.id"});
    if (auto it = n.find("id"); it != n.end() && !it->is_null()) {
      index.anyId = true;
      std::string id = idText(*it);
      if (!index.byId.emplace(id, v).second)
        throw JsonError{"nodes[" + std::to_string(i) + "].id: duplicate id " + it->dump()};
      ids->setNodeValue(v, id);
    }
    // Ids that could not name the nodes (empty or repeated), kept by the writer.
    if (auto it = n.find("kestrin.id"); it != n.end()) ids->setNodeValue(v, idText(*it));
  }
  return index;
}

// The "subgraphs" list: each names its parent (an earlier entry, or -1 for the graph) and
// its member nodes; edges between members come along.
void readSubgraphs(const json& list, Graph& g, const NodeIds& index) {
  if (!list.is_array()) throw JsonError{"subgraphs: expected an array"};
  std::vector<Graph*> subs;
  for (size_t i = 0; i < list.size(); ++i) {
    std::string where = "subgraphs[" + std::to_string(i) + "]";
    const json& s = list[i];
    if (!s.is_object()) throw JsonError{where + ": expected an object"};
    Graph* parent = &g;
    if (auto p = s.find("parent"); p != s.end() && *p != -1) {
      if (!p->is_number_unsigned() || p->get<unsigned long long>() >= i)
        throw JsonError{where + ".parent: expected -1 or the index of an earlier subgraph"};
      parent = subs[size_t(p->get<unsigned long long>())];
    }
    std::string sgName = s.contains("name") ? idText(s["name"]) : "unnamed";
    Graph* sub = parent->addSubGraph(sgName);
    subs.push_back(sub);
    if (auto members = s.find("nodes"); members != s.end() && members->is_array())
      for (const json& m : *members) {
        auto found = index.byId.find(idText(m));
        if (found == index.byId.end() || !parent->isElement(found->second))
          throw JsonError{where + ".nodes: " + m.dump() + " is not a node of the parent graph"};
        sub->addNode(found->second);
      }
    // Edges between members belong to the subgraph.
    for (node n : sub->nodes())
      for (edge e : g.getOutEdges(n))
        if (sub->isElement(g.target(e)) && parent->isElement(e)) sub->addEdge(e);
  }
}

ImportResult readNodeLink(const json& doc) {
  const json& nodes = doc["nodes"];
  if (!nodes.is_array()) throw JsonError{"nodes: expected an array"};
  const char* linkKey = doc.contains("links") ? "links" : doc.contains("edges") ? "edges" : nullptr;
  static const json empty = json::array();
  const json& links = linkKey ? doc[linkKey] : empty;
  if (!links.is_array()) throw JsonError{std::string(linkKey) + ": expected an array"};
  std::unique_ptr<Graph> g(newGraph());
  std::vector<std::string> warnings;
  readGraphAttributes(doc, *g);
  Columns nodeColumns, edgeColumns;
  const NodeIds index = addNodes(nodes, *g, nodeColumns);
  for (size_t i = 0; i < links.size(); ++i)
    if (links[i].is_object()) edgeColumns.add(links[i], {"source", "target"});
  nodeColumns.create(*g);
  edgeColumns.create(*g);
  for (size_t i = 0; i < nodes.size(); ++i)
    nodeColumns.set(
        nodes[i], index.nodes[i], {"id", "kestrin.id"},
        [i] { return "nodes[" + std::to_string(i) + "]"; }, warnings);
  g->reserveEdges(links.size());
  for (size_t i = 0; i < links.size(); ++i) {
    std::string where = std::string(linkKey) + "[" + std::to_string(i) + "]";
    const json& l = links[i];
    if (!l.is_object()) throw JsonError{where + ": expected an object"};
    edge e = g->addEdge(index.end(l, "source", where), index.end(l, "target", where));
    edgeColumns.set(
        l, e, {"source", "target"}, [&] { return where; }, warnings);
  }
  if (auto it = doc.find("subgraphs"); it != doc.end()) readSubgraphs(*it, *g, index);
  labelFromNames(*g, nodeColumns);
  return success("json", std::move(g), std::move(warnings));
}

// The JSON path of tree object `i` ("root.children[2].children[0]"), built only for messages:
// keeping every object's path would cost memory that grows with the depth squared.
struct TreePlace {
  size_t parent; // index of the parent object, or SIZE_MAX for the root
  size_t child;  // position in the parent's "children"
};

// Climbs from object i to the root, collecting child positions from the innermost outwards, then
// writes them in reverse. Positions collected as 0, 2 give "root.children[2].children[0]".
std::string treePath(const std::vector<TreePlace>& places, size_t i) {
  std::vector<size_t> chain;
  for (; places[i].parent != SIZE_MAX; i = places[i].parent)
    chain.push_back(places[i].child);
  std::string path = "root";
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    path += ".children[" + std::to_string(*it) + "]";
  return path;
}

// Visits the objects once to build nodes and edges and to collect columns, then goes over them
// again to store the values. The explicit stack keeps this walk's depth off the call stack.
ImportResult readTree(const json& doc) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<std::string> warnings;
  Columns columns;
  // Pre-order over the nesting with an explicit stack of objects still to visit.
  struct Item {
    const json* object;
    TreePlace place;
  };
  // objects, places and nodes grow together, so one index fits all three. The pointers refer into
  // doc, which must stay alive and unchanged until the values are set.
  std::vector<const json*> objects;
  std::vector<TreePlace> places;
  std::vector<node> nodes;
  std::vector<Item> stack{{&doc, {SIZE_MAX, 0}}};
  while (!stack.empty()) {
    // Copied because pop_back destroys the stacked item.
    Item item = stack.back();
    stack.pop_back();
    const size_t index = objects.size();
    objects.push_back(item.object);
    // Recorded before the type check so that treePath can name the failing object too.
    places.push_back(item.place);
    if (!item.object->is_object())
      throw JsonError{treePath(places, index) + ": expected an object"};
    node n = g->addNode();
    // The parent was visited earlier, so its node is already in the list.
    if (item.place.parent != SIZE_MAX) g->addEdge(nodes[item.place.parent], n);
    nodes.push_back(n);
    columns.add(*item.object, {"children"});
    if (auto it = item.object->find("children"); it != item.object->end()) {
      if (!it->is_array())
        throw JsonError{treePath(places, index) + ".children: expected an array"};
      // Pushed last to first so that child 0 is popped first and nodes follow document order. The
      // test before the decrement also handles an empty array, where i starts at 0.
      for (size_t i = it->size(); i-- > 0;)
        stack.push_back({&(*it)[i], {index, i}});
    }
  }
  columns.create(*g);
  for (size_t i = 0; i < nodes.size(); ++i)
    columns.set(
        *objects[i], nodes[i], {"children"}, [&] { return treePath(places, i); }, warnings);
  labelFromNames(*g, columns);
  return success("json", std::move(g), std::move(warnings));
}

// Collects the ids of the whole array before resolving parents, so a row may come before its
// parent. Edges are added only while walking down from the root, which lets the walk double as the
// cycle check. An empty array gives an empty graph.
ImportResult readFlatTree(const json& rows) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<std::string> warnings;
  auto where = [](size_t i) { return "[" + std::to_string(i) + "]"; };
  std::vector<node> nodes;
  g->addNodes(unsigned(rows.size()), &nodes);
  // Maps to row numbers rather than nodes, since parents and children are tracked by row.
  std::unordered_map<std::string, size_t> byId;
  byId.reserve(rows.size());
  Columns columns;
  auto* ids = g->getLocalProperty<StringProperty>("id");
  for (size_t i = 0; i < rows.size(); ++i) {
    const json& row = rows[i];
    if (!row.is_object()) throw JsonError{where(i) + ": expected an object"};
    auto id = row.find("id");
    if (id == row.end() || id->is_null()) throw JsonError{where(i) + ": expected an \"id\""};
    if (!byId.emplace(idText(*id), i).second)
      throw JsonError{where(i) + ".id: duplicate id " + id->dump()};
    ids->setNodeValue(nodes[i], idText(*id));
    columns.add(row, {"id", "parentId"});
  }
  // Parents by row; then a walk down from the root must meet every row once.
  std::vector<size_t> parent(rows.size(), SIZE_MAX);
  size_t root = SIZE_MAX;
  for (size_t i = 0; i < rows.size(); ++i) {
    auto p = rows[i].find("parentId");
    // A missing, null or empty-string parentId marks the root.
    if (p == rows[i].end() || p->is_null() ||
        (p->is_string() && p->get_ref<const std::string&>().empty())) {
      if (root != SIZE_MAX)
        throw JsonError{where(i) + ": a second root (" + rows[root]["id"].dump() + " is one)"};
      root = i;
      continue;
    }
    auto found = byId.find(idText(*p));
    if (found == byId.end())
      throw JsonError{where(i) + ".parentId: " + p->dump() + " is not the id of any row"};
    parent[i] = found->second;
  }
  // With a finite number of rows that each name a listed parent, following parents must come back
  // to a row already seen.
  if (root == SIZE_MAX && !rows.empty())
    throw JsonError{"no root: every row has a parentId, so the rows form a cycle"};
  std::vector<std::vector<size_t>> children(rows.size());
  for (size_t i = 0; i < rows.size(); ++i)
    if (parent[i] != SIZE_MAX) children[parent[i]].push_back(i);
  // Each row has at most one parent and the root has none, so the walk cannot meet a row twice and
  // needs no visited marks.
  size_t reached = 0;
  std::vector<size_t> stack;
  if (root != SIZE_MAX) stack.push_back(root);
  while (!stack.empty()) {
    const size_t i = stack.back();
    stack.pop_back();
    ++reached;
    for (size_t c : children[i]) {
      g->addEdge(nodes[i], nodes[c]);
      stack.push_back(c);
    }
  }
  // Rows the walk missed have no incoming edge yet. With root a, b under c and c under b, one of
  // three rows is reached and b is reported. A row hanging below such a cycle can be the one named
  // as well.
  if (reached != rows.size())
    for (size_t i = 0; i < rows.size(); ++i)
      if (parent[i] != SIZE_MAX && g->indeg(nodes[i]) == 0)
        throw JsonError{where(i) + ": " + rows[i]["id"].dump() +
                        " is not below the root: its parentIds go round a cycle"};
  columns.create(*g);
  for (size_t i = 0; i < rows.size(); ++i)
    columns.set(
        rows[i], nodes[i], {"id", "parentId"}, [&] { return where(i); }, warnings);
  labelFromNames(*g, columns);
  return success("json", std::move(g), std::move(warnings));
}

} // namespace

ImportResult readJson(std::string_view data, const std::string& name, PluginProgress* progress) {
  (void)progress;
  json doc;
  std::string error;
  if (!parseJsonDocument(data, name, doc, error, maxGraphJsonDepth)) return failure("json", error);
  try {
    if (doc.is_array()) return readFlatTree(doc);
    if (!doc.is_object())
      throw JsonError{"expected an object with \"nodes\", a tree object or an array of rows"};
    if (doc.contains("nodes")) return readNodeLink(doc);
    return readTree(doc);
  } catch (const JsonError& e) {
    return failure("json", name + ": " + e.message);
  } catch (const json::exception& e) {
    return failure("json", name + ": " + e.what());
  }
}

} // namespace kst::io
