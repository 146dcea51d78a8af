// GraphML writer. Nodes and edges are declared in the deepest graph holding them; each
// subgraph is nested in a container node of its own (a node without data or edges, which the
// reader drops again). Node ids come from the string property "id" when its values are
// non-empty and unique, else they are "n0", "n1", ... and "id" is written as an attribute.
// Properties of types GraphML lacks are written as strings with a "kestrin.type" attribute on
// their key, so that they read back with their type. Local properties of subgraphs are not
// written (GraphML keys are global). A value that XML cannot carry (control characters,
// bytes that are not UTF-8) is written in base64 with kestrin.encoding="base64" on its
// element; such ids make the writer number the nodes. The text is streamed, indented by the
// nesting up to a fixed depth.
#include "Formats.h"
#include "GraphWalk.h"
#include "IoCommon.h"
#include "TextEncoding.h"

#include <cstring>
#include <memory>
#include <unordered_set>

namespace kst::io {
namespace {

// Caps the indent at 32 spaces. Without a cap, every line of a deeply nested graph would carry
// blanks in proportion to its depth, and the output would grow with the square of the nesting.
constexpr size_t maxIndentDepth = 16;
// A threshold, not a limit: flush is tried after each node, edge or opened subgraph, so the buffer
// can pass 65536 bytes by the size of the last piece added.
constexpr size_t flushSize = 1 << 16;

// Two spaces per level, up to maxIndentDepth levels.
void appendIndent(std::string& out, size_t depth) {
  out.append(2 * std::min(depth, maxIndentDepth), ' ');
}

// An element's text and the attribute that says how it is encoded.
void appendText(std::string& out, const char* tag, const std::string& attributes,
                std::string_view text) {
  // `attributes` is copied as it stands, so the caller must pass it escaped and with its own
  // leading space, as in ` key="k3"`, or empty.
  out += '<';
  out += tag;
  out += attributes;
  if (xmlCanCarry(text)) {
    out += '>';
    appendXmlEscaped(out, text);
  } else {
    out += " kestrin.encoding=\"base64\">";
    out += base64Encode(text);
  }
  out += "</";
  out += tag;
  out += '>';
}

// Maps a property type name to an attr.type. A type without a counterpart, such as "color", falls
// through to "string", and writeKey then adds the real type beside it.
const char* graphmlType(const std::string& t) {
  if (t == "bool") return "boolean";
  if (t == "int") return "int";
  if (t == "double") return "double";
  return "string";
}

struct PropertyKey {
  PropertyInterface* property;
  std::string nodeKey, edgeKey; // empty when not written
  // Every node's value written: ids that cannot name their nodes, which the reader would
  // otherwise take from the names made up for them.
  bool allNodes = false;
};

// A declared graph attribute. Name and type together identify it: an attribute that is an int in
// one graph and a string in another gets two keys.
struct AttributeKey {
  std::string name, type, id;
};

class GraphMLWriter {
public:
  GraphMLWriter(const Graph& g, std::ostream& os) : graph_(g), os_(os) {}

  void run() {
    placement_ = placeElements(graph_);
    chooseIds();
    out_ += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\" "
            "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
            "xsi:schemaLocation=\"http://graphml.graphdrawing.org/xmlns "
            "http://graphml.graphdrawing.org/xmlns/1.0/graphml.xsd\">\n";
    writePropertyKeys();
    writeAttributeKeys();
    writeGraphs();
    out_ += "</graphml>\n";
    // A threshold of 0 is met by a buffer of any size, so the remainder goes out even when it is
    // short.
    flush(0);
  }

private:
  void chooseIds() {
    auto* ids = dynamic_cast<StringProperty*>(graph_.getProperty("id"));
    std::unordered_set<std::string> seen;
    useIds_ = ids != nullptr;
    if (useIds_)
      for (node n : graph_.nodes()) {
        const std::string& id = ids->getNodeValue(n);
        if (id.empty() || !xmlCanCarry(id) || !seen.insert(id).second) {
          useIds_ = false;
          break;
        }
      }
    // The loop above may have stopped partway, leaving property values that will not be written as
    // ids. The set is refilled with the numbered ids so that container names are checked against
    // what is really used.
    if (!useIds_) {
      seen.clear();
      for (node n : graph_.nodes())
        seen.insert("n" + std::to_string(graph_.nodePos(n)));
    }
    // Edge ids go into a plain id attribute too, so one that XML cannot carry also rules the
    // property out. The set then still holds the property values, but numbered ids start with "n"
    // and container ids with "sg", so they cannot clash.
    if (useIds_)
      for (edge e : graph_.edges())
        if (!xmlCanCarry(ids->getEdgeValue(e))) useIds_ = false;
    idProperty_ = useIds_ ? ids : nullptr;
    // Graph 0 is the outermost one and has no container, hence the start at 1 and the `child - 1`
    // in writeGraphs. If a node is already called "sg1", the container of graph 1 becomes "sg1_".
    for (size_t i = 1; i < placement_.graphs.size(); ++i) {
      std::string id = "sg" + std::to_string(i);
      while (seen.count(id))
        id += "_";
      seen.insert(id);
      containerIds_.push_back(id);
    }
  }

  // The position is taken in the outermost graph, not in the subgraph that declares the node, so
  // an edge written elsewhere names the node the same way.
  std::string nodeId(node n) const {
    return useIds_ ? idProperty_->getNodeValue(n) : "n" + std::to_string(graph_.nodePos(n));
  }

  void writePropertyKeys() {
    Graph& g = const_cast<Graph&>(graph_);
    int k = 0;
    for (const std::string& name : graph_.propertyNames()) {
      PropertyInterface* p = g.getProperty(name);
      if (useIds_ && p == idProperty_) continue;
      PropertyKey key{p, "k" + std::to_string(k++), {}, p == graph_.getProperty("id")};
      std::unique_ptr<PropertyInterface> fresh(p->clonePrototype(&g, ""));
      bool edgeValues = p->getEdgeDefaultStringValue() != fresh->getEdgeDefaultStringValue();
      for (edge e : graph_.edges())
        if (!edgeValues && p->hasNonDefaultEdgeValue(e)) edgeValues = true;
      if (edgeValues) key.edgeKey = "k" + std::to_string(k++);
      writeKey(key.nodeKey, "node", name, p->getTypename(), p->getNodeDefaultStringValue());
      if (edgeValues)
        writeKey(key.edgeKey, "edge", name, p->getTypename(), p->getEdgeDefaultStringValue());
      keys_.push_back(std::move(key));
    }
  }

  // The default matters to the elements as well: nodes and edges holding it get no <data>, and the
  // reader restores it from here.
  void writeKey(const std::string& id, const char* domain, const std::string& name,
                const std::string& type, const std::string& defaultValue) {
    out_ += "  <key id=\"" + id + "\" for=\"" + domain + "\"";
    appendAttribute("attr.name", "kestrin.name", name);
    out_ += std::string(" attr.type=\"") + graphmlType(type) + "\"";
    // "string" is both a real type and the fallback, so the second test keeps the extra attribute
    // off true strings. A "color" key gets attr.type="string" kestrin.type="color".
    if (std::strcmp(graphmlType(type), "string") == 0 && type != "string")
      out_ += " kestrin.type=\"" + type + "\"";
    out_ += ">";
    appendText(out_, "default", "", defaultValue);
    out_ += "</key>\n";
  }

  // Returns false for a value of any other kind, and callers then leave the attribute out. An
  // unsigned value is typed "long" because it may not fit an int: 4000000000 is above 2147483647.
  static bool attributeText(const DataValue& v, std::string& type, std::string& text) {
    if (auto* s = std::get_if<std::string>(&v))
      type = "string", text = *s;
    else if (auto* i = std::get_if<int>(&v))
      type = "int", text = std::to_string(*i);
    else if (auto* u = std::get_if<unsigned>(&v))
      type = "long", text = std::to_string(*u);
    else if (auto* b = std::get_if<bool>(&v))
      type = "boolean", text = *b ? "true" : "false";
    else if (auto* d = std::get_if<double>(&v))
      type = "double", text = DoubleType::toString(*d);
    else if (auto* c = std::get_if<Color>(&v))
      type = "color", text = ColorType::toString(*c);
    else if (auto* p = std::get_if<Coord>(&v))
      type = "point", text = PointType::toString(*p);
    else if (auto* z = std::get_if<Size>(&v))
      type = "size", text = SizeType::toString(*z);
    else
      return false;
    return true;
  }

  // These attributes travel elsewhere: "name" as the id of <graph>, and the outermost graph's
  // "directed" as edgedefault. A subgraph's own "directed" is still written as data. The key pass
  // and openGraph must apply this same filter, or a value would have no key.
  bool skipAttribute(const Graph& g, const std::string& key) const {
    return key == "name" || (&g == &graph_ && key == "directed");
  }

  void writeAttributeKeys() {
    for (const Graph* g : placement_.graphs)
      for (const auto& [key, value] : g->getAttributes().getValues()) {
        std::string type, text;
        if (skipAttribute(*g, key) || !attributeText(value, type, text)) continue;
        if (findAttributeKey(key, type)) continue;
        // The "g" prefix keeps these ids apart from the "k" ids of properties; the reader holds
        // both in one map.
        attributeKeys_.push_back({key, type, "g" + std::to_string(attributeKeys_.size())});
        const AttributeKey& a = attributeKeys_.back();
        out_ += "  <key id=\"" + a.id + "\" for=\"graph\"";
        appendAttribute("attr.name", "kestrin.name", key);
        bool native = type == "string" || type == "int" || type == "long" || type == "boolean" ||
                      type == "double";
        out_ += " attr.type=\"" + (native ? type : std::string("string")) + "\"";
        if (!native) out_ += " kestrin.type=\"" + type + "\"";
        out_ += "/>\n";
      }
  }

  // The pointer is good only until `attributeKeys_` grows. Once writeAttributeKeys is done,
  // openGraph can dereference the result, since it asks only for pairs that pass has declared.
  const AttributeKey* findAttributeKey(const std::string& name, const std::string& type) const {
    for (const AttributeKey& a : attributeKeys_)
      if (a.name == name && a.type == type) return &a;
    return nullptr;
  }

  // ` attribute="value"`, or its base64 in `encoded` when XML cannot carry the value.
  void appendAttribute(const char* attribute, const char* encoded, const std::string& value) {
    if (xmlCanCarry(value)) {
      out_ += std::string(" ") + attribute + "=\"";
      appendXmlEscaped(out_, value);
      out_ += "\"";
    } else {
      out_ += std::string(" ") + encoded + "=\"" + base64Encode(value) + "\"";
    }
  }

  void indent(size_t depth) { appendIndent(out_, depth); }

  // Hands the text to the stream once it is `atLeast` bytes long.
  void flush(size_t atLeast = flushSize) {
    if (out_.size() < atLeast) return;
    os_.write(out_.data(), std::streamsize(out_.size()));
    out_.clear();
  }

  void openGraph(unsigned gi, size_t depth) {
    const Graph& g = *placement_.graphs[gi];
    indent(depth);
    out_ += "<graph";
    std::string name;
    if (g.getAttribute("name", name)) appendAttribute("id", "kestrin.id", name);
    bool directed = true;
    if (!graph_.getAttribute("directed", directed))
      graph_.getRoot()->getAttribute("directed", directed);
    out_ += directed ? " edgedefault=\"directed\">\n" : " edgedefault=\"undirected\">\n";
    for (const auto& [key, value] : g.getAttributes().getValues()) {
      std::string type, text;
      if (skipAttribute(g, key) || !attributeText(value, type, text)) continue;
      indent(depth + 1);
      appendText(out_, "data", " key=\"" + findAttributeKey(key, type)->id + "\"", text);
      out_ += '\n';
    }
    for (node n : placement_.nodes[gi]) {
      indent(depth + 1);
      out_ += "<node id=\"";
      appendXmlEscaped(out_, nodeId(n));
      out_ += "\"";
      std::string body;
      for (const PropertyKey& k : keys_)
        if (k.allNodes || k.property->hasNonDefaultNodeValue(n))
          appendData(body, depth + 2, k.nodeKey, k.property->getNodeStringValue(n));
      if (body.empty())
        out_ += "/>\n";
      else {
        out_ += ">\n" + body;
        indent(depth + 1);
        out_ += "</node>\n";
      }
      flush();
    }
  }

  void appendData(std::string& body, size_t depth, const std::string& key,
                  const std::string& value) {
    appendIndent(body, depth);
    appendText(body, "data", " key=\"" + key + "\"", value);
    body += '\n';
  }

  // Edges come after the nested graphs, so nodes declared in those already appear in the file when
  // an edge names them.
  void closeGraph(unsigned gi, size_t depth) {
    for (edge e : placement_.edges[gi]) {
      indent(depth + 1);
      out_ += "<edge source=\"";
      appendXmlEscaped(out_, nodeId(graph_.source(e)));
      out_ += "\" target=\"";
      appendXmlEscaped(out_, nodeId(graph_.target(e)));
      out_ += "\"";
      if (idProperty_ && !idProperty_->getEdgeValue(e).empty()) {
        out_ += " id=\"";
        appendXmlEscaped(out_, idProperty_->getEdgeValue(e));
        out_ += "\"";
      }
      std::string body;
      for (const PropertyKey& k : keys_)
        if (!k.edgeKey.empty() && k.property->hasNonDefaultEdgeValue(e))
          appendData(body, depth + 2, k.edgeKey, k.property->getEdgeStringValue(e));
      if (body.empty())
        out_ += "/>\n";
      else {
        out_ += ">\n" + body;
        indent(depth + 1);
        out_ += "</edge>\n";
      }
      flush();
    }
    indent(depth);
    out_ += "</graph>\n";
  }

  // Depth-first over the hierarchy with an explicit stack of (graph, next child).
  void writeGraphs() {
    // `graph` indexes the placement, `next` is the child to visit when control returns to this
    // frame, and `depth` is the level of the <graph> tag.
    struct Frame {
      unsigned graph;
      size_t next;
      size_t depth;
    };
    std::vector<Frame> stack{{0, 0, 1}};
    openGraph(0, 1);
    while (!stack.empty()) {
      Frame& f = stack.back();
      const Graph* g = placement_.graphs[f.graph];
      if (f.next < g->subGraphs().size()) {
        // `next` moves on before the child is pushed, so the walk resumes at the following
        // sibling. `f` must not be used after the push_back below, which may move the frames.
        unsigned child = placement_.index.at(g->subGraphs()[f.next++]);
        // The container sits one level below its parent graph and the child graph two: a top graph
        // at 1 gives a container at 2 and a subgraph at 3. On the way back, `depth - 1` is 2 again
        // for the closing </node>.
        size_t depth = f.depth + 1;
        indent(depth);
        out_ += "<node id=\"" + containerIds_[child - 1] + "\">\n";
        openGraph(child, depth + 1);
        flush();
        stack.push_back({child, 0, depth + 1});
        continue;
      }
      closeGraph(f.graph, f.depth);
      size_t depth = f.depth;
      stack.pop_back();
      // An empty stack means the outermost graph has just closed, and it has no container to end.
      if (!stack.empty()) {
        indent(depth - 1);
        out_ += "</node>\n";
      }
    }
  }

  // The graph and the stream are held by reference and must outlive the writer.
  const Graph& graph_;
  std::ostream& os_;
  Placement placement_;
  bool useIds_ = false;
  StringProperty* idProperty_ = nullptr;
  std::vector<std::string> containerIds_;
  std::vector<PropertyKey> keys_;
  std::vector<AttributeKey> attributeKeys_;
  std::string out_;
};

} // namespace

bool writeGraphML(const Graph& graph, const Views&, std::ostream& out, std::string&) {
  GraphMLWriter(graph, out).run();
  return true;
}

} // namespace kst::io
