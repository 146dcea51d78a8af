// DOT writer. Node names come from the string property "id" when its values are non-empty
// and unique, else they are "n0", "n1", ... with every id kept under kestrin.id; visual properties
// are written under the attribute names the reader maps them from (ViewLabel -> label, ViewLayout
// -> pos, ViewColor -> fillcolor on nodes and color on edges, ViewBorderColor -> color on nodes, as
// #RRGGBBAA), the other properties under their own names. Subgraphs are nested as in the hierarchy,
// named by their "dot.name" attribute when they have one (the DOT name of a subgraph the reader
// titled by its label), else by their name; each element is declared in the deepest subgraph that
// holds it.
#include "Formats.h"
#include "GraphWalk.h"
#include "IoCommon.h"

#include <kestrin/GraphvizDrawing.h>

#include <cstdio>
#include <memory>
#include <unordered_set>

namespace kst::io {
namespace {

constexpr size_t maxIndentDepth = 16;
constexpr size_t flushSize = 1 << 16;

// How a string reads back exactly: DOT's quoted strings keep every byte except that "\\\""
// stands for a quote and backslashes before a line break join the lines, so an odd run of
// backslashes cannot end the string or stand before a quote, no backslash can stand before a
// line break, and a line break that is the whole text between the start, an escaped quote,
// a backslash or the end is dropped. Such strings are
// written as HTML-like strings <...>, which keep their bytes when their angle brackets pair
// up. A NUL byte fits neither. The scanner takes strings under 16 KB: long quoted strings are
// written as pieces joined by '+', cut between two bytes that no escape or rule above
// involves; an HTML-like string cannot be cut.
enum class DotForm { Quoted, Html, None };

constexpr size_t pieceSize = 4096;    // raw bytes after which a quoted string is cut
constexpr size_t maxPieceSize = 8000; // beyond this (16,000 once escaped) it cannot be read

bool cuttableBetween(char before, char after) {
  auto plain = [](char c) { return c != '\\' && c != '"' && c != '\n' && c != '\r'; };
  return plain(before) && plain(after) && ((unsigned char)after & 0xC0) != 0x80;
}

DotForm dotForm(std::string_view s) {
  if (s.find('\0') != std::string_view::npos) return DotForm::None;
  bool quotable = true;
  for (size_t i = 0; i < s.size() && quotable; ++i)
    if (s[i] == '\n') {
      // The scanner drops a line break that is all the text between escapes and ends.
      const bool alone =
          (i == 0 || s[i - 1] == '"') && (i + 1 == s.size() || s[i + 1] == '\\' || s[i + 1] == '"');
      if (alone) quotable = false;
    } else if (s[i] == '\\') {
      size_t run = 1;
      while (i + run < s.size() && s[i + run] == '\\')
        ++run;
      const size_t next = i + run;
      const bool odd = run % 2 == 1;
      if (next == s.size() ? odd : s[next] == '\n' || (s[next] == '"' && odd)) quotable = false;
      i = next - 1;
    }
  if (quotable) return DotForm::Quoted;
  long depth = 0;
  for (char c : s) {
    depth += c == '<' ? 1 : c == '>' ? -1 : 0;
    if (depth < 0) return DotForm::None;
  }
  return depth == 0 ? DotForm::Html : DotForm::None;
}

struct DotStringError {
  std::string text, why;
};

void appendQuoted(std::string& out, std::string_view s) {
  switch (dotForm(s)) {
  case DotForm::Quoted: {
    out += '"';
    size_t piece = 0;
    for (size_t i = 0; i < s.size(); ++i, ++piece) {
      if (piece >= pieceSize && cuttableBetween(s[i - 1], s[i])) {
        out += "\" + \"";
        piece = 0;
      } else if (piece >= maxPieceSize) {
        throw DotStringError{std::string(s), "no place to cut it into pieces DOT can read"};
      }
      if (s[i] == '"') out += '\\';
      out += s[i];
    }
    out += '"';
    return;
  }
  case DotForm::Html:
    if (s.size() > maxPieceSize)
      throw DotStringError{std::string(s), "too long for an HTML-like string"};
    out += '<';
    out += s;
    out += '>';
    return;
  case DotForm::None:
    throw DotStringError{std::string(s), "a NUL byte, or a backslash where a quoted string cannot "
                                         "have one, with unpaired angle brackets"};
  }
}

// A node name: cgraph takes a name that starts with '%' for one of its own.
void appendNodeName(std::string& out, std::string_view s) {
  if (!s.empty() && s.front() == '%')
    throw DotStringError{std::string(s), "a node name that starts with %"};
  appendQuoted(out, s);
}

std::string hexColor(const Color& c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x%02x", c.r, c.g, c.b, c.a);
  return buffer;
}

std::string pointText(const Coord& c) {
  std::string s = DoubleType::toString(c.x);
  s += ',';
  s += DoubleType::toString(c.y);
  if (c.z != 0) {
    s += ',';
    s += DoubleType::toString(c.z);
  }
  return s;
}

class DotWriter {
public:
  DotWriter(const Graph& g, std::ostream& os) : g_(g), os_(os) {}

  void run() {
    placement_ = placeElements(g_);
    auto* ids = dynamic_cast<StringProperty*>(g_.getProperty("id"));
    std::unordered_set<std::string> seen;
    ids_ = ids;
    for (node n : g_.nodes())
      // cgraph takes a name that starts with '%' for one of its own: such ids go in an
      // attribute, as repeated ones do.
      if (!ids || ids->getNodeValue(n).empty() || ids->getNodeValue(n).front() == '%' ||
          !seen.insert(ids->getNodeValue(n)).second) {
        ids_ = nullptr;
        break;
      }
    // The reader gives an element without an attribute the default of the property it makes
    // for that name: a property whose own default differs has every value written.
    std::unique_ptr<Graph> scratch(newGraph());
    for (const std::string& name : g_.propertyNames()) {
      PropertyInterface* p = const_cast<Graph&>(g_).getProperty(name);
      if (ids_ && p == ids_) continue;
      properties_.push_back(p);
      // Ids that cannot name their nodes go under kestrin.id, every one of them: the reader
      // would otherwise take the names made up for them.
      if (p == ids) {
        keptIds_ = p;
        allNodeValues_.insert(p);
      }
      const PropertyInterface* read = typedProperty(*scratch, name, p->getTypename());
      if (!read || p->getNodeDefaultStringValue() != read->getNodeDefaultStringValue())
        allNodeValues_.insert(p);
      if (!read || p->getEdgeDefaultStringValue() != read->getEdgeDefaultStringValue())
        allEdgeValues_.insert(p);
    }
    bool directed = true;
    g_.getRoot()->getAttribute("directed", directed);
    bool strict = false;
    g_.getRoot()->getAttribute("strict", strict);
    arrow_ = directed ? " -> " : " -- ";
    if (strict) out_ += "strict ";
    out_ += directed ? "digraph " : "graph ";
    appendQuoted(out_, g_.getName());
    out_ += " {\n";
    // DOT merges sibling subgraphs of the same name: a repeated name gets a suffix.
    struct Frame {
      unsigned graph;
      size_t next;
      std::unordered_set<std::string> childNames;
    };
    writeBody(0, 1);
    std::vector<Frame> stack(1, Frame{0, 0, {}});
    while (!stack.empty()) {
      Frame& f = stack.back();
      const Graph* g = placement_.graphs[f.graph];
      if (f.next < g->subGraphs().size()) {
        unsigned child = placement_.index.at(g->subGraphs()[f.next++]);
        size_t depth = stack.size();
        indent(depth);
        out_ += "subgraph ";
        const std::string given = dotName(*placement_.graphs[child]);
        std::string name = given;
        for (int k = 2; !f.childNames.insert(name).second; ++k)
          name = given + " (" + std::to_string(k) + ")";
        appendQuoted(out_, name);
        out_ += " {\n";
        writeBody(child, depth + 1);
        stack.push_back({child, 0, {}});
        continue;
      }
      writeEdges(f.graph, stack.size());
      stack.pop_back();
      indent(stack.size());
      out_ += "}\n";
      flush();
    }
    flush(0);
  }

private:
  static std::string dotName(const Graph& g) {
    std::string name;
    return g.getAttribute(DotNameKey, name) && !name.empty() ? name : g.getName();
  }

  void indent(size_t depth) { out_.append(2 * std::min(depth, maxIndentDepth), ' '); }

  // Hands the text to the stream once it is `atLeast` bytes long.
  void flush(size_t atLeast = flushSize) {
    if (out_.size() < atLeast) return;
    os_.write(out_.data(), std::streamsize(out_.size()));
    out_.clear();
  }

  std::string nodeName(node n) const {
    return ids_ ? ids_->getNodeValue(n) : "n" + std::to_string(g_.nodePos(n));
  }

  void attribute(std::string& list, std::string_view key, std::string_view value) {
    list += list.empty() ? " [" : ", ";
    appendQuoted(list, key);
    list += '=';
    appendQuoted(list, value);
  }

  template <typename E> std::string attributes(E e) {
    constexpr bool isNode = std::is_same_v<E, node>;
    std::string list;
    for (PropertyInterface* p : properties_) {
      if constexpr (isNode) {
        if (!p->hasNonDefaultNodeValue(e) && !allNodeValues_.count(p)) continue;
      } else if (!p->hasNonDefaultEdgeValue(e) && !allEdgeValues_.count(p))
        continue;
      const std::string& name = p->getName();
      if (name == ViewLabel.name) {
        attribute(list, "label",
                  isNode ? p->getNodeStringValue(node(e.id)) : p->getEdgeStringValue(edge(e.id)));
      } else if (auto* layout = dynamic_cast<LayoutProperty*>(p);
                 layout && name == ViewLayout.name) {
        if constexpr (isNode)
          attribute(list, "pos", pointText(layout->getNodeValue(e)));
        else {
          std::string pts;
          for (const Coord& c : layout->getEdgeValue(e)) {
            if (!pts.empty()) pts += ' ';
            pts += pointText(c);
          }
          attribute(list, "pos", pts);
        }
      } else if (auto* color = dynamic_cast<ColorProperty*>(p);
                 color && (name == ViewColor.name || name == ViewBorderColor.name)) {
        const char* key = isNode && name == ViewColor.name ? "fillcolor"
                          : name == ViewColor.name         ? "color"
                          : isNode                         ? "color"
                                                           : nullptr;
        if (!key) continue;
        if constexpr (isNode)
          attribute(list, key, hexColor(color->getNodeValue(e)));
        else
          attribute(list, key, hexColor(color->getEdgeValue(e)));
      } else {
        if constexpr (isNode)
          attribute(list, p == keptIds_ ? "kestrin.id" : name, p->getNodeStringValue(e));
        else
          attribute(list, name, p->getEdgeStringValue(e));
      }
    }
    if (!list.empty()) list += "]";
    return list;
  }

  void writeBody(unsigned gi, size_t depth) {
    const Graph* g = placement_.graphs[gi];
    for (const auto& [key, value] : g->getAttributes().getValues()) {
      if (key == "name" || key == "directed" || key == "strict" || key == DotNameKey) continue;
      std::string text;
      if (auto* s = std::get_if<std::string>(&value))
        text = *s;
      else if (auto* d = std::get_if<double>(&value))
        text = DoubleType::toString(*d);
      else if (auto* i = std::get_if<int>(&value))
        text = std::to_string(*i);
      else if (auto* u = std::get_if<unsigned>(&value))
        text = std::to_string(*u);
      else if (auto* b = std::get_if<bool>(&value))
        text = *b ? "true" : "false";
      else
        continue;
      indent(depth);
      appendQuoted(out_, key);
      out_ += '=';
      appendQuoted(out_, text);
      out_ += ";\n";
    }
    for (node n : placement_.nodes[gi]) {
      indent(depth);
      appendNodeName(out_, nodeName(n));
      out_ += attributes(n);
      out_ += ";\n";
      flush();
    }
  }

  void writeEdges(unsigned gi, size_t depth) {
    for (edge e : placement_.edges[gi]) {
      indent(depth);
      appendNodeName(out_, nodeName(g_.source(e)));
      out_ += arrow_;
      appendNodeName(out_, nodeName(g_.target(e)));
      out_ += attributes(e);
      out_ += ";\n";
      flush();
    }
  }

  const Graph& g_;
  std::ostream& os_;
  Placement placement_;
  StringProperty* ids_ = nullptr;
  const PropertyInterface* keptIds_ = nullptr;
  std::vector<PropertyInterface*> properties_;
  std::unordered_set<const PropertyInterface*> allNodeValues_, allEdgeValues_;
  const char* arrow_ = " -> ";
  std::string out_;
};

} // namespace

bool writeDot(const Graph& graph, const Views&, std::ostream& out, std::string& error) {
  try {
    DotWriter(graph, out).run();
  } catch (const DotStringError& e) {
    error = "DOT cannot hold the string \"" + e.text.substr(0, 40) + "\" (" + e.why + ")";
    return false;
  }
  return true;
}

} // namespace kst::io
