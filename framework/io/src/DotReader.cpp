// DOT reader (Graphviz cgraph). Node and edge attributes become properties, Double when every
// value parses as a number, else String; "label" goes to ViewLabel (a node without a label
// shows its name, as Graphviz draws it), "pos" to ViewLayout (node points; edge spline
// points as bends), "color" to ViewColor, and a node's "fillcolor" to ViewColor with its
// "color" then kept in ViewBorderColor. Colours are resolved by Graphviz itself (X11 and
// SVG names, #RRGGBB[AA], HSV). Every subgraph, clusters and anonymous ones alike, becomes a
// subgraph nested as in the file, named by its "label" when it has a plain one (as Graphviz
// titles a cluster), by its name otherwise; a subgraph named by its label keeps its name in
// the attribute "dot.name", which the writer names it by. Elements keep the file's order. A
// node's "id" is its name, or its "kestrin.id" when the file has that attribute.
#include "Formats.h"
#include "GraphvizColor.h"
#include "IoCommon.h"

#include <kestrin/GraphvizDrawing.h>

#include <graphviz/cgraph.h>
#include <graphviz/color.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

// Graphviz's colour resolution, and cgraph's reset of its scanner; exported without a public
// declaration.
extern "C" int colorxlate(char* str, gvcolor_t* color, color_type_t target_type);
extern "C" void aglexbad(void);

namespace kst::io {
namespace {

std::string& lastCgraphError() {
  static std::string message;
  return message;
}

int collectError(char* message) {
  if (message) lastCgraphError() += message;
  return 0;
}

// cgraph keeps its parser and error state in globals.
std::mutex& cgraphMutex() {
  static std::mutex m;
  return m;
}

bool parseColor(const std::string& text, Color& c) {
  std::string first = text.substr(0, text.find_first_of(":;"));
  if (first.empty()) return false;
  gvcolor_t color{};
  std::string buffer = first;
  if (colorxlate(buffer.data(), &color, RGBA_BYTE) != COLOR_OK) return false;
  c = Color(color.u.rgba[0], color.u.rgba[1], color.u.rgba[2], color.u.rgba[3]);
  return true;
}

bool parsePoint(std::string_view s, Coord& c) {
  float v[3] = {0, 0, 0};
  int k = 0;
  while (!s.empty() && k < 3) {
    size_t comma = s.find(',');
    std::string_view part = s.substr(0, comma);
    if (!part.empty() && part.back() == '!') part.remove_suffix(1);
    double d;
    if (!parseDouble(part, d)) return false;
    v[k++] = float(d);
    if (comma == std::string_view::npos) break;
    s.remove_prefix(comma + 1);
  }
  if (k < 2) return false;
  c = Coord(v[0], v[1], v[2]);
  return true;
}

bool parseSpline(std::string_view s, CoordVector& points) {
  points.clear();
  while (!s.empty()) {
    size_t space = s.find_first_of(" \t\n;");
    std::string_view token = s.substr(0, space);
    s = space == std::string_view::npos ? std::string_view() : s.substr(space + 1);
    if (token.empty() || token.substr(0, 2) == "e," || token.substr(0, 2) == "s,") continue;
    Coord c;
    if (!parsePoint(token, c)) return false;
    points.push_back(c);
  }
  return true;
}

template <typename T> std::vector<T*> sortedBySeq(std::vector<T*> v) {
  std::sort(v.begin(), v.end(), [](T* a, T* b) { return AGSEQ(a) < AGSEQ(b); });
  return v;
}

std::string expandLabel(std::string label, const std::string& name) {
  for (size_t at = label.find("\\N"); at != std::string::npos;
       at = label.find("\\N", at + name.size()))
    label.replace(at, 2, name);
  return label;
}

class DotReader {
public:
  DotReader(Agraph_t* g, PluginProgress* progress) : ag_(g), progress_(progress) {}

  ImportResult run() {
    graph_.reset(newGraph());
    graph_->setAttribute("name", std::string(agnameof(ag_)));
    graph_->setAttribute("directed", bool(agisdirected(ag_)));
    if (agisstrict(ag_)) graph_->setAttribute("strict", true);
    readGraphAttributes(ag_, *graph_);
    std::vector<Agnode_t*> agNodes;
    for (Agnode_t* n = agfstnode(ag_); n; n = agnxtnode(ag_, n))
      agNodes.push_back(n);
    agNodes = sortedBySeq(agNodes);
    std::vector<node> nodes;
    graph_->addNodes(unsigned(agNodes.size()), &nodes);
    for (size_t i = 0; i < agNodes.size(); ++i)
      nodeOf_[agNodes[i]] = nodes[i];
    std::vector<Agedge_t*> agEdges;
    for (Agnode_t* n : agNodes)
      for (Agedge_t* e = agfstout(ag_, n); e; e = agnxtout(ag_, e))
        agEdges.push_back(e);
    agEdges = sortedBySeq(agEdges);
    graph_->reserveEdges(agEdges.size());
    for (Agedge_t* e : agEdges)
      edgeOf_[AGSEQ(e)] = graph_->addEdge(nodeOf_.at(agtail(e)), nodeOf_.at(aghead(e)));
    readAttributes(agNodes, agEdges);
    readSubgraphs();
    return success("dot", std::move(graph_), std::move(warnings_));
  }

private:
  void readGraphAttributes(Agraph_t* g, Graph& target) {
    for (Agsym_t* sym = agnxtattr(ag_, AGRAPH, nullptr); sym; sym = agnxtattr(ag_, AGRAPH, sym)) {
      const char* v = agxget(g, sym);
      if (v && *v) target.setAttribute(sym->name, std::string(v));
    }
  }

  void warn(const std::string& w) {
    if (warnings_.size() < 100) warnings_.push_back(w);
  }

  void readAttributes(const std::vector<Agnode_t*>& agNodes,
                      const std::vector<Agedge_t*>& agEdges) {
    std::vector<Agsym_t*> nodeSyms, edgeSyms;
    for (Agsym_t* s = agnxtattr(ag_, AGNODE, nullptr); s; s = agnxtattr(ag_, AGNODE, s))
      nodeSyms.push_back(s);
    for (Agsym_t* s = agnxtattr(ag_, AGEDGE, nullptr); s; s = agnxtattr(ag_, AGEDGE, s))
      edgeSyms.push_back(s);
    auto* ids = graph_->getLocalProperty<StringProperty>("id");
    auto* labels = graph_->getLocalProperty(ViewLabel);
    for (Agnode_t* n : agNodes) {
      ids->setNodeValue(nodeOf_.at(n), agnameof(n));
      labels->setNodeValue(nodeOf_.at(n), agnameof(n));
    }
    // Plain attributes: one property per name over nodes and edges, typed by all values.
    std::vector<std::string> names;
    std::unordered_map<std::string, ValueTyper> typers;
    auto consider = [&](Agsym_t* s, auto& objects) {
      std::string name = s->name;
      if (name == "label" || name == "pos" || name == "color" || name == "fillcolor" ||
          name == "kestrin.id")
        return;
      if (!typers.count(name)) names.push_back(name);
      ValueTyper& t = typers[name];
      for (auto* o : objects)
        t.add(agxget(o, s));
    };
    for (Agsym_t* s : nodeSyms)
      consider(s, agNodes);
    for (Agsym_t* s : edgeSyms)
      consider(s, agEdges);
    for (const std::string& name : names) {
      std::string type = typers[name].type() == "double" ? "double" : "string";
      PropertyInterface* p = typedProperty(*graph_, name, type);
      if (!p) p = typedProperty(*graph_, "dot." + name, type);
      properties_[name] = p;
    }
    for (Agsym_t* s : nodeSyms)
      readValues(s, agNodes);
    for (Agsym_t* s : edgeSyms)
      readValues(s, agEdges);
  }

  template <typename O> void readValues(Agsym_t* s, const std::vector<O*>& objects) {
    constexpr bool isNode = std::is_same_v<O, Agnode_t>;
    std::string name = s->name;
    if constexpr (isNode)
      if (name == "kestrin.id") {
        // Ids that could not name the nodes (empty or repeated), kept by the writer.
        auto* ids = graph_->getLocalProperty<StringProperty>("id");
        for (O* o : objects)
          ids->setNodeValue(nodeOf_.at(o), agxget(o, s) ? agxget(o, s) : "");
        return;
      }
    for (O* o : objects) {
      const char* raw = agxget(o, s);
      if (!raw || !*raw) continue;
      std::string value = raw;
      if (name == "label") {
        auto* p = graph_->getLocalProperty(ViewLabel);
        if constexpr (isNode)
          p->setNodeValue(nodeOf_.at(o), expandLabel(value, agnameof(o)));
        else
          p->setEdgeValue(edgeOf_.at(AGSEQ(o)), value);
      } else if (name == "pos") {
        auto* p = graph_->getLocalProperty(ViewLayout);
        bool ok;
        if constexpr (isNode) {
          Coord c;
          if ((ok = parsePoint(value, c))) p->setNodeValue(nodeOf_.at(o), c);
        } else {
          CoordVector bends;
          if ((ok = parseSpline(value, bends))) p->setEdgeValue(edgeOf_.at(AGSEQ(o)), bends);
        }
        if (!ok)
          warn(std::string(agnameof(o) ? agnameof(o) : "edge") + ": pos \"" + value +
               "\" is not a position; ignored");
      } else if (name == "color" || name == "fillcolor") {
        Color c;
        if (!parseColor(value, c)) {
          warn("unknown colour \"" + value + "\"; ignored");
          continue;
        }
        auto* color = graph_->getLocalProperty(ViewColor);
        if constexpr (isNode) {
          node n = nodeOf_.at(o);
          Agsym_t* fill = agattr(ag_, AGNODE, const_cast<char*>("fillcolor"), nullptr);
          bool hasFill = fill && agxget(o, fill) && *agxget(o, fill);
          if (name == "fillcolor" || !hasFill) color->setNodeValue(n, c);
          if (name == "color" && hasFill)
            graph_->getLocalProperty(ViewBorderColor)->setNodeValue(n, c);
        } else if (name == "color") {
          color->setEdgeValue(edgeOf_.at(AGSEQ(o)), c);
        }
      } else {
        PropertyInterface* p = properties_.at(name);
        if constexpr (isNode)
          p->setNodeStringValue(nodeOf_.at(o), value);
        else
          p->setEdgeStringValue(edgeOf_.at(AGSEQ(o)), value);
      }
    }
  }

  // Subgraphs in file order, nested with an explicit stack.
  void readSubgraphs() {
    std::vector<std::pair<Agraph_t*, Graph*>> stack{{ag_, graph_.get()}};
    while (!stack.empty()) {
      auto [ag, g] = stack.back();
      stack.pop_back();
      std::vector<Agraph_t*> subs;
      for (Agraph_t* s = agfstsubg(ag); s; s = agnxtsubg(s))
        subs.push_back(s);
      subs = sortedBySeq(subs);
      std::vector<std::pair<Agraph_t*, Graph*>> children;
      for (Agraph_t* s : subs) {
        const std::string name = agnameof(s) ? agnameof(s) : "";
        const std::string title = plainLabel(s);
        Graph* sub = g->addSubGraph(title.empty() ? name : title);
        readGraphAttributes(s, *sub);
        if (!title.empty()) sub->setAttribute(DotNameKey, name);
        std::vector<Agnode_t*> nodes;
        for (Agnode_t* n = agfstnode(s); n; n = agnxtnode(s, n))
          nodes.push_back(n);
        for (Agnode_t* n : sortedBySeq(nodes))
          sub->addNode(nodeOf_.at(agsubnode(ag_, n, 0)));
        std::vector<Agedge_t*> edges;
        for (Agnode_t* n : nodes)
          for (Agedge_t* e = agfstout(s, n); e; e = agnxtout(s, e))
            edges.push_back(e);
        for (Agedge_t* e : sortedBySeq(edges))
          sub->addEdge(edgeOf_.at(AGSEQ(e)));
        children.push_back({s, sub});
      }
      for (auto it = children.rbegin(); it != children.rend(); ++it)
        stack.push_back(*it);
    }
  }

  // A subgraph's own "label" as one line of text; empty when it has none, an HTML-like one,
  // or only the one it inherits from the graph around it.
  static std::string plainLabel(Agraph_t* s) {
    char* raw = agget(s, const_cast<char*>("label"));
    if (!raw || !*raw || aghtmlstr(raw)) return "";
    if (Agraph_t* around = agparent(s))
      if (char* inherited = agget(around, const_cast<char*>("label"));
          inherited && std::strcmp(inherited, raw) == 0)
        return "";
    std::string text = raw;
    for (const char* escape : {"\\n", "\\l", "\\r"})
      for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at))
        text.replace(at, 2, " ");
    const std::string name = agnameof(s) ? agnameof(s) : "";
    for (size_t at = text.find("\\G"); at != std::string::npos;
         at = text.find("\\G", at + name.size()))
      text.replace(at, 2, name);
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
  }

  Agraph_t* ag_;
  PluginProgress* progress_;
  std::unique_ptr<Graph> graph_;
  std::unordered_map<Agnode_t*, node> nodeOf_;
  std::unordered_map<uint64_t, edge> edgeOf_; // by cgraph sequence number
  std::unordered_map<std::string, PropertyInterface*> properties_;
  std::vector<std::string> warnings_;
};

// cgraph's scanner keeps its state (inside a quoted string, an HTML-like string or a comment)
// from one text to the next: a text whose parse stopped inside one would make the next file
// fail. A throwaway text ends every such state: enough '>' for HTML-like strings nested as
// deep as the last text could nest them, then "*/" for a comment, then a quote, where a line
// comment hides it when no string was open.
void resetScanner(std::string_view lastText) {
  std::string text(size_t(std::count(lastText.begin(), lastText.end(), '<')) + 1, '>');
  text += " */ // \"\n";
  if (Agraph_t* g = agmemread(text.c_str())) agclose(g);
  aglexbad();
}

} // namespace

bool graphvizColor(const std::string& text, Color& color) {
  std::lock_guard<std::mutex> lock(cgraphMutex());
  return parseColor(text, color);
}

ImportResult readDot(std::string_view data, const std::string& name, PluginProgress* progress) {
  std::lock_guard<std::mutex> lock(cgraphMutex());
  if (data.find('\0') != std::string_view::npos)
    return failure("dot", positionOf(data, data.find('\0'), name) + ": unexpected NUL byte");
  std::string text(data);
  lastCgraphError().clear();
  agseterrf(collectError);
  agseterr(AGERR);
  Agraph_t* g = agmemread(text.c_str());
  // cgraph reads the first graph of the text and keeps the rest in its scanner (all of it when
  // a parse ran out of parser stack), where the next file would find it.
  aglexbad();
  const std::string error = lastCgraphError();
  resetScanner(text);
  lastCgraphError() = error;
  // cgraph can return the part of a graph it read before an error (a nesting too deep for its
  // parser, for one): any error fails the whole file.
  if (!g || !trim(lastCgraphError()).empty()) {
    if (g) agclose(g);
    std::string message =
        trim(lastCgraphError()).empty() ? "expected a graph" : std::string(trim(lastCgraphError()));
    // cgraph says "syntax error in line N near 'x'"; put the line where the others do.
    size_t at = message.find("in line ");
    std::string line;
    if (at != std::string::npos) {
      size_t end = message.find_first_not_of("0123456789", at + 8);
      line = message.substr(at + 8, end - at - 8);
    }
    return failure("dot", name + (line.empty() ? "" : ":" + line) + ": " + message);
  }
  ImportResult r = DotReader(g, progress).run();
  agclose(g);
  return r;
}

} // namespace kst::io
