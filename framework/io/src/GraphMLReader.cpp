// GraphML reader (pugixml).
//
// Choices: keys are typed by attr.type (boolean, int -> Boolean/Integer; long, float, double
// -> Double; string or none -> String; a "kestrin.type" attribute names any property type and
// wins); a visual property name keeps its own type. A nested <graph> inside a <node> becomes a
// subgraph of the enclosing graph; the node that holds it is dropped when it carries no data
// and no edge, else kept as a node of the enclosing graph. Errors: malformed XML, no <graph>,
// a node without id, a duplicate node id, an edge whose end is not declared. Warnings: an
// unknown key, a key used on the wrong kind of element, an unknown attr.type (read as
// string), a value that does not parse, hyperedges.
#include "Formats.h"
#include "IdIndex.h"
#include "IoCommon.h"
#include "TextEncoding.h"

#include <pugixml.hpp>

#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace kst::io {
namespace {

std::string_view localName(const char* name) {
  std::string_view s(name);
  size_t colon = s.find(':');
  return colon == std::string_view::npos ? s : s.substr(colon + 1);
}

bool isElement(const pugi::xml_node& n, std::string_view name) {
  return n.type() == pugi::node_element && localName(n.name()) == name;
}

bool isText(const pugi::xml_node& n) {
  return n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata;
}

// The text of an element: its pcdata and cdata children joined. A single text child is
// returned in place; several are joined in `buffer`.
std::string_view textOf(const pugi::xml_node& n, std::string& buffer) {
  pugi::xml_node c = n.first_child();
  while (c && !isText(c))
    c = c.next_sibling();
  if (!c) return {};
  pugi::xml_node next = c.next_sibling();
  while (next && !isText(next))
    next = next.next_sibling();
  if (!next) return c.value();
  buffer.clear();
  for (; c; c = c.next_sibling())
    if (isText(c)) buffer += c.value();
  return buffer;
}

// An element's text, decoded when it carries kestrin.encoding="base64" (what the writer
// gives text that XML cannot hold); false when that text is not base64.
bool elementText(const pugi::xml_node& n, std::string& buffer, std::string& decoded,
                 std::string_view& text) {
  text = textOf(n, buffer);
  if (std::string_view(n.attribute("kestrin.encoding").value()) != "base64") return true;
  if (!base64Decode(text, decoded)) return false;
  text = decoded;
  return true;
}

// An attribute's value, or the base64 of `encodedName` decoded when that one is present.
std::string attributeText(const pugi::xml_node& n, const char* name, const char* encodedName) {
  std::string decoded;
  if (pugi::xml_attribute a = n.attribute(encodedName); a && base64Decode(a.value(), decoded))
    return decoded;
  return n.attribute(name).value();
}

struct Key {
  std::string name;
  std::string type; // property type name
  bool forNode = false, forEdge = false, forGraph = false;
  PropertyInterface* property = nullptr;     // node values
  PropertyInterface* edgeProperty = nullptr; // edge values (the same unless names clash)
};

class GraphMLReader {
public:
  GraphMLReader(std::string_view data, const std::string& name, PluginProgress* progress)
      : data_(data), name_(name), progress_(progress) {}

  ImportResult run() {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed =
        // A value of blanks alone (<data> </data>) is a value: kept, not dropped as layout.
        doc.load_buffer(data_.data(), data_.size(),
                        pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
    if (!parsed)
      return failure("graphml", positionOf(data_, size_t(parsed.offset), name_) +
                                    ": malformed XML: " + parsed.description());
    pugi::xml_node root;
    for (pugi::xml_node c = doc.first_child(); c; c = c.next_sibling())
      if (isElement(c, "graphml")) root = c;
    if (!root) return failure("graphml", name_ + ":1:1: expected a <graphml> root element");

    graph_.reset(newGraph());
    if (!readKeys(root)) return failure("graphml", error_);
    pugi::xml_node top;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
      if (!isElement(c, "graph")) continue;
      if (top)
        warn(c, "only the first <graph> is read; this one is ignored");
      else
        top = c;
    }
    if (!top) return failure("graphml", where(root) + ": expected a <graph> element in <graphml>");
    if (!readGraphs(top) || !readEdges()) return failure("graphml", error_);
    return success("graphml", std::move(graph_), std::move(warnings_));
  }

private:
  std::string where(const pugi::xml_node& n) const {
    // pugixml gives the offset of the element's name; messages point at its '<'.
    ptrdiff_t off = n.offset_debug();
    return positionOf(data_, off <= 0 ? 0 : size_t(off - 1), name_);
  }
  void warn(const pugi::xml_node& n, const std::string& what) {
    if (warnings_.size() < 100)
      warnings_.push_back(where(n) + ": " + what);
    else if (warnings_.size() == 100)
      warnings_.push_back(name_ + ": more warnings omitted");
  }
  bool fail(const pugi::xml_node& n, const std::string& what) {
    error_ = where(n) + ": " + what;
    return false;
  }

  bool readKeys(const pugi::xml_node& root) {
    for (pugi::xml_node k = root.first_child(); k; k = k.next_sibling()) {
      if (!isElement(k, "key")) continue;
      std::string_view id = k.attribute("id").value();
      if (id.empty()) return fail(k, "expected an id attribute on <key>");
      Key key;
      key.name = k.attribute("attr.name") || k.attribute("kestrin.name")
                     ? attributeText(k, "attr.name", "kestrin.name")
                     : std::string(id);
      std::string domain = k.attribute("for") ? k.attribute("for").value() : "all";
      key.forNode = domain == "node" || domain == "all";
      key.forEdge = domain == "edge" || domain == "all";
      key.forGraph = domain == "graph" || domain == "all";
      std::string t = toLowerAscii(k.attribute("attr.type").value());
      if (t.empty() || t == "string")
        key.type = "string";
      else if (t == "boolean")
        key.type = "bool";
      else if (t == "int")
        key.type = "int";
      else if (t == "long" || t == "float" || t == "double")
        key.type = "double";
      else {
        warn(k, "unknown attr.type \"" + t + "\"; values read as strings");
        key.type = "string";
      }
      if (pugi::xml_attribute kt = k.attribute("kestrin.type")) key.type = kt.value();
      if (key.forNode || key.forEdge) {
        key.property = typedProperty(*graph_, key.name, key.type);
        if (!key.property) {
          // Same name declared with another type (typically a node key and an edge key).
          key.property = typedProperty(*graph_, key.name + "." + domain, key.type);
          if (!key.property)
            return fail(k, "cannot create a property of type \"" + key.type + "\"");
          warn(k, "attribute \"" + key.name + "\" already declared with another type; read as \"" +
                      key.name + "." + domain + "\"");
        }
        key.edgeProperty = key.property;
        pugi::xml_node def;
        for (pugi::xml_node c = k.first_child(); c; c = c.next_sibling())
          if (isElement(c, "default")) def = c;
        std::string_view defaultText;
        if (def && !elementText(def, text_, decoded_, defaultText))
          warn(def, "default is not valid base64; ignored");
        else if (def) {
          std::string text(defaultText);
          if ((key.forNode && !setDefault(*key.property, text, true)) ||
              (key.forEdge && !setDefault(*key.property, text, false)))
            warn(def, "default \"" + text + "\" is not a valid " + key.type + "; ignored");
        }
      }
      keys_[id] = std::move(key);
    }
    return true;
  }

  // The property's own form, read case-insensitively.
  static bool parseBool(std::string_view text, bool& v) {
    return BooleanType::fromString(v, toLowerAscii(text));
  }

  static std::string normalized(const PropertyInterface& p, const std::string& text) {
    if (std::strcmp(p.getTypename(), "string") == 0) return text;
    return std::string(trim(text));
  }

  static bool setDefault(PropertyInterface& p, const std::string& text, bool nodes) {
    if (auto* b = dynamic_cast<BooleanProperty*>(&p)) {
      bool v;
      if (!parseBool(text, v)) return false;
      nodes ? b->setAllNodeValue(v) : b->setAllEdgeValue(v);
      return true;
    }
    std::string t = normalized(p, text);
    return nodes ? p.setAllNodeStringValue(t) : p.setAllEdgeStringValue(t);
  }

  // `text` may point into `value_`; the string form is assembled in `value_`.
  template <typename E> bool setValue(PropertyInterface& p, E e, std::string_view text) {
    if (auto* b = dynamic_cast<BooleanProperty*>(&p)) {
      bool v;
      if (!parseBool(text, v)) return false;
      if constexpr (std::is_same_v<E, node>)
        b->setNodeValue(e, v);
      else
        b->setEdgeValue(e, v);
      return true;
    }
    std::string_view t = std::strcmp(p.getTypename(), "string") == 0 ? text : trim(text);
    if (t.data() != value_.data())
      value_.assign(t);
    else
      value_.resize(t.size());
    if constexpr (std::is_same_v<E, node>)
      return p.setNodeStringValue(e, value_);
    else
      return p.setEdgeStringValue(e, value_);
  }

  // The key a <data> element names, when it is declared for the kind of element it is in
  // (`forKind`, named `kinds` in the warning); null, with a warning, when it is not.
  const Key* dataKey(const pugi::xml_node& d, bool Key::*forKind, const char* kinds) {
    auto it = keys_.find(d.attribute("key").value());
    if (it == keys_.end()) {
      warn(d, std::string("undeclared key \"") + d.attribute("key").value() + "\"; ignored");
      return nullptr;
    }
    if (!(it->second.*forKind)) {
      warn(d, "key \"" + std::string(it->first) + "\" is not declared for " + kinds + "; ignored");
      return nullptr;
    }
    return &it->second;
  }

  template <typename E> void readData(const pugi::xml_node& element, E e) {
    for (pugi::xml_node d = element.first_child(); d; d = d.next_sibling()) {
      if (!isElement(d, "data")) continue;
      const Key* found = std::is_same_v<E, node> ? dataKey(d, &Key::forNode, "nodes")
                                                 : dataKey(d, &Key::forEdge, "edges");
      if (!found) continue;
      const Key& key = *found;
      std::string_view text;
      if (!elementText(d, value_, decoded_, text)) {
        warn(d, "value is not valid base64; ignored");
        continue;
      }
      if (!setValue(std::is_same_v<E, node> ? *key.property : *key.edgeProperty, e, text))
        warn(d,
             "\"" + std::string(textOf(d, value_)) + "\" is not a valid " + key.type + "; ignored");
    }
  }

  void readGraphData(const pugi::xml_node& element, Graph& g) {
    if (element.attribute("id") || element.attribute("kestrin.id"))
      g.setAttribute("name", attributeText(element, "id", "kestrin.id"));
    for (pugi::xml_node d = element.first_child(); d; d = d.next_sibling()) {
      if (!isElement(d, "data")) continue;
      const Key* found = dataKey(d, &Key::forGraph, "graphs");
      if (!found) continue;
      const Key& key = *found;
      std::string_view raw;
      if (!elementText(d, text_, decoded_, raw)) {
        warn(d, "value is not valid base64; ignored");
        continue;
      }
      std::string text(raw);
      bool ok = true;
      if (key.type == "bool") {
        bool v;
        if ((ok = parseBool(text, v))) g.setAttribute(key.name, v);
      } else if (key.type == "int") {
        long long v;
        if ((ok = parseInt(text, v) && v >= INT32_MIN && v <= INT32_MAX))
          g.setAttribute(key.name, int(v));
      } else if (key.type == "double") {
        double v;
        if ((ok = DoubleType::fromString(v, std::string(trim(text))))) g.setAttribute(key.name, v);
      } else if (key.type == "color") {
        Color v;
        if ((ok = ColorType::fromString(v, std::string(trim(text))))) g.setAttribute(key.name, v);
      } else {
        g.setAttribute(key.name, text);
      }
      if (!ok) warn(d, "\"" + text + "\" is not a valid " + key.type + "; ignored");
    }
  }

  // The ids of the nodes that only hold a nested graph and that no edge names: those nodes
  // are not made. Only <graph> elements and their <node> children are looked at.
  void findContainers(const pugi::xml_node& top) {
    std::vector<pugi::xml_node> graphs{top};
    for (size_t i = 0; i < graphs.size(); ++i)
      for (pugi::xml_node c = graphs[i].first_child(); c; c = c.next_sibling()) {
        if (!isElement(c, "node")) continue;
        bool hasData = false, hasGraph = false;
        for (pugi::xml_node d = c.first_child(); d; d = d.next_sibling())
          if (isElement(d, "graph")) {
            hasGraph = true;
            graphs.push_back(d);
          } else {
            hasData |= isElement(d, "data");
          }
        if (hasGraph && !hasData) containers_.insert(c.attribute("id").value());
      }
    if (containers_.empty()) return;
    for (const pugi::xml_node& g : graphs)
      for (pugi::xml_node c = g.first_child(); c; c = c.next_sibling())
        if (isElement(c, "edge")) {
          containers_.erase(c.attribute("source").value());
          containers_.erase(c.attribute("target").value());
        }
  }

  // Walks the graph elements with an explicit stack: nesting can be as deep as the file is.
  // A node that only holds a nested graph (no data, no edge) is not made at all: made and
  // dropped again, it would cost every ancestor graph a slot, so time and memory would grow
  // with the nesting depth squared.
  bool readGraphs(const pugi::xml_node& top) {
    findContainers(top);
    std::string_view edgeDefault = top.attribute("edgedefault").value();
    graph_->setAttribute("directed", edgeDefault != "undirected");
    readGraphData(top, *graph_);
    std::vector<std::pair<pugi::xml_node, Graph*>> stack{{top, graph_.get()}};
    size_t count = 0;
    while (!stack.empty()) {
      auto [xg, g] = stack.back();
      stack.pop_back();
      std::vector<std::pair<pugi::xml_node, Graph*>> nested;
      for (pugi::xml_node c = xg.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        std::string_view tag = localName(c.name());
        if (tag == "node") {
          if (progressCancelled(progress_, ++count, data_.size() / 64 + 1))
            return fail(c, "cancelled");
          std::string_view id = c.attribute("id").value();
          if (id.empty()) return fail(c, "expected an id attribute on <node>");
          const bool container = containers_.count(id) != 0;
          if (seenContainers_.count(id) || (container && nodeById_.find(id).isValid()))
            return fail(c, "duplicate node id \"" + std::string(id) + "\"");
          if (container) {
            seenContainers_.insert(id);
          } else {
            node n = g->addNode();
            if (!nodeById_.emplace(id, n).second)
              return fail(c, "duplicate node id \"" + std::string(id) + "\"");
            idProperty()->setNodeValue(n, std::string(id));
            readData(c, n);
          }
          for (pugi::xml_node d = c.first_child(); d; d = d.next_sibling()) {
            if (!isElement(d, "graph")) continue;
            Graph* sub = g->addSubGraph("unnamed");
            readGraphData(d, *sub);
            if (!d.attribute("id") && !d.attribute("kestrin.id"))
              sub->setAttribute("name", std::string(id));
            nested.push_back({d, sub});
          }
        } else if (tag == "edge") {
          edges_.push_back({c, g});
        } else if (tag == "hyperedge") {
          warn(c, "hyperedges are not supported; ignored");
        }
      }
      // Reverse so that subgraphs are visited in file order.
      for (auto it = nested.rbegin(); it != nested.rend(); ++it)
        stack.push_back(*it);
    }
    return true;
  }

  bool readEdges() {
    // Ends first, in a loop of independent lookups, then the edges in file order.
    std::vector<std::pair<node, node>> ends(edges_.size());
    for (size_t k = 0; k < edges_.size(); ++k) {
      const pugi::xml_node& xe = edges_[k].first;
      node* end[2] = {&ends[k].first, &ends[k].second};
      const char* attrs[2] = {"source", "target"};
      for (int i = 0; i < 2; ++i) {
        std::string_view id = xe.attribute(attrs[i]).value();
        if (id.empty())
          return fail(xe, std::string("expected a ") + attrs[i] + " attribute on <edge>");
        *end[i] = nodeById_.find(id);
        if (!end[i]->isValid())
          return fail(xe, std::string("edge ") + attrs[i] + " \"" + std::string(id) +
                              "\" is not a declared node");
      }
    }
    // All edges go into the root in file order at once; nested ones then join their graph.
    std::vector<edge> created;
    graph_->reserveEdges(edges_.size());
    graph_->addEdges(ends, &created);
    size_t count = 0;
    for (size_t k = 0; k < edges_.size(); ++k) {
      auto& [xe, g] = edges_[k];
      if (progressCancelled(progress_, ++count, edges_.size())) return fail(xe, "cancelled");
      edge e = created[k];
      if (g != graph_.get()) g->addEdge(e);
      if (pugi::xml_attribute id = xe.attribute("id")) idProperty()->setEdgeValue(e, id.value());
      readData(xe, e);
    }
    return true;
  }

  StringProperty* idProperty() {
    if (!id_) {
      id_ = dynamic_cast<StringProperty*>(graph_->getLocalProperty("id", "string"));
      if (!id_) id_ = graph_->getLocalProperty<StringProperty>("graphml.id");
    }
    return id_;
  }

  std::string_view data_;
  const std::string& name_;
  PluginProgress* progress_;
  std::unique_ptr<Graph> graph_;
  std::unordered_map<std::string_view, Key> keys_; // ids point into the parsed document
  IdIndex nodeById_;
  std::vector<std::pair<pugi::xml_node, Graph*>> edges_;
  // Ids (views into the document) of the nodes not made, and of those of them read so far.
  std::unordered_set<std::string_view> containers_, seenContainers_;
  StringProperty* id_ = nullptr;
  std::vector<std::string> warnings_;
  std::string error_;
  std::string text_, value_, decoded_; // reused buffers for element text
};

} // namespace

ImportResult readGraphML(std::string_view data, const std::string& name, PluginProgress* progress) {
  return GraphMLReader(data, name, progress).run();
}

} // namespace kst::io
