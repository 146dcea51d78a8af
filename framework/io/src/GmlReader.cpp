// GML reader: a small parser for the key-value list syntax (keys, integers, reals, quoted
// strings, [ ] lists, '#' comments), built iteratively, with line and column in every error.
// Interpretation: the first "graph" list; "directed"; each "node" with an "id" (an integer or
// a string) and its keys as properties ("label" -> ViewLabel; "graphics" x, y -> ViewLayout,
// w, h -> ViewSize, fill -> ViewColor); each "edge" with "source" and "target" ids and its
// keys as properties ("graphics" Line points -> bends). Parallel edges are kept as they are.
// Errors: malformed syntax, no graph, a node without id, a duplicate node id, an edge end that
// is not a node id. Nested lists other than graphics are skipped with a warning.
#include "Formats.h"
#include "IoCommon.h"

#include <unordered_map>

namespace kst::io {
namespace {

// One key with its value. The key is a view into the input, which therefore has to outlive the
// items. A list refers to its children by index and not by pointer, so it stays valid while the
// item array grows and while the list item itself is moved.
struct Item {
  enum Kind { Int, Real, String, List } kind;
  std::string_view key;
  std::string text;            // the value's text (strings unquoted)
  size_t offset;               // of the key, for messages
  size_t first = 0, count = 0; // children of a list: items[first .. first+count)
};

// Open lists are kept on an explicit stack and not by recursion, so deep nesting does not use up
// the call stack. An object serves one parse: pos_ is not reset.
class GmlParser {
public:
  GmlParser(std::string_view data, const std::string& name) : data_(data), name_(name) {}

  // Items in a flat array; lists refer to their children, which are contiguous.
  bool parse(std::vector<Item>& items, std::vector<size_t>& top) {
    // stack[0] stands for the file level, which no ']' closes. Each further entry pairs with one
    // entry of pendingLists, so stack.size() is pendingLists.size() + 1 at every turn of the loop.
    std::vector<Open> stack(1);
    std::vector<Item> pendingLists;
    for (;;) {
      skipBlanks();
      if (pos_ >= data_.size()) break;
      if (data_[pos_] == ']') {
        if (stack.size() == 1) return fail(pos_, "unexpected ']' outside any list");
        ++pos_;
        closeList(stack, pendingLists, items);
        continue;
      }
      Item item{Item::Int, {}, {}, pos_};
      if (!readKey(item)) return false;
      if (data_[pos_] == '[') {
        ++pos_;
        item.kind = Item::List;
        // With the file level counted in the stack, 10000 lists can be open at once and the next
        // one is refused.
        if (stack.size() > 10000) return fail(item.offset, "lists nested too deeply");
        pendingLists.push_back(std::move(item));
        stack.emplace_back();
        continue;
      }
      if (!readScalar(item)) return false;
      stack.back().children.push_back(std::move(item));
    }
    if (stack.size() > 1)
      return fail(pendingLists.back().offset, "list \"" + std::string(pendingLists.back().key) +
                                                  "\" is not closed (expected ']')");
    top.clear();
    // For graph [ node [ id 1 ] node [ id 2 ] ] the two ids were stored at 0 and 1 as their nodes
    // closed, the nodes at 2 and 3 when graph closed, and graph itself lands here at 4. So graph
    // has first 2 and count 2, and top is {4}.
    size_t first = items.size();
    for (Item& c : stack[0].children)
      items.push_back(std::move(c));
    for (size_t i = first; i < items.size(); ++i)
      top.push_back(i);
    return true;
  }

  const std::string& error() const { return error_; }

private:
  // An open list gathers its children, then moves them to the end of the items in order, so
  // that a list's children are contiguous.
  struct Open {
    std::vector<Item> children;
  };

  static void closeList(std::vector<Open>& stack, std::vector<Item>& pendingLists,
                        std::vector<Item>& items) {
    Open done = std::move(stack.back());
    stack.pop_back();
    Item list = std::move(pendingLists.back());
    pendingLists.pop_back();
    // Taken before the children are appended. Whatever the children contain was stored earlier,
    // when they closed, so nothing gets between them. After the pop the back of the stack is the
    // parent, which receives the finished list.
    list.first = items.size();
    list.count = done.children.size();
    for (Item& c : done.children)
      items.push_back(std::move(c));
    stack.back().children.push_back(std::move(list));
  }

  // The key at `item.offset`, and the blanks after it up to its value.
  bool readKey(Item& item) {
    const size_t keyStart = pos_;
    while (pos_ < data_.size() && (std::isalnum((unsigned char)data_[pos_]) || data_[pos_] == '_'))
      ++pos_;
    // A digit may occur inside a key but not start it. On success pos_ is in range at the first
    // character of the value; parse and readScalar index data_ there without a check of their own.
    if (pos_ == keyStart || std::isdigit((unsigned char)data_[keyStart]))
      return fail(keyStart, "expected a key");
    item.key = data_.substr(keyStart, pos_ - keyStart);
    skipBlanks();
    if (pos_ >= data_.size())
      return fail(pos_, "expected a value after key \"" + std::string(item.key) + "\"");
    return true;
  }

  // A quoted string or a number.
  bool readScalar(Item& item) {
    // The string runs to the next '"' whatever lies between, line breaks and '#' included. A quote
    // inside a value has to be written as &quot;.
    if (data_[pos_] == '"') {
      size_t open = pos_++;
      size_t end = data_.find('"', pos_);
      if (end == std::string_view::npos) return fail(open, "unterminated string (expected '\"')");
      item.kind = Item::String;
      item.text = unescape(data_.substr(pos_, end - pos_));
      pos_ = end + 1;
      return true;
    }
    size_t start = pos_;
    // The token ends at a blank or a bracket, so in [ x 1.5] the bracket is left for parse. A '#'
    // does not end it: a comment after a number needs a blank before it.
    while (pos_ < data_.size() && !std::isspace((unsigned char)data_[pos_]) && data_[pos_] != ']' &&
           data_[pos_] != '[')
      ++pos_;
    std::string_view t = data_.substr(start, pos_ - start);
    long long i;
    double d;
    if (parseInt(t, i))
      item.kind = Item::Int;
    else if (parseDouble(t, d))
      item.kind = Item::Real;
    else
      return fail(start, "expected a number, a quoted string or '[' as the value of \"" +
                             std::string(item.key) + "\"");
    item.text = std::string(t);
    return true;
  }

  // A single pass from left to right: the result of a replacement is not looked at again, so
  // &amp;lt; becomes &lt; and not '<'. Other entities and a lone '&' are copied unchanged.
  static std::string unescape(std::string_view s) {
    std::string r;
    r.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '&') {
        static const std::pair<std::string_view, char> entities[] = {
            {"&quot;", '"'}, {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}};
        bool done = false;
        for (auto [e, ch] : entities)
          if (s.substr(i, e.size()) == e) {
            r += ch;
            i += e.size() - 1;
            done = true;
            break;
          }
        if (done) continue;
      }
      r += s[i];
    }
    return r;
  }

  void skipBlanks() {
    while (pos_ < data_.size()) {
      if (std::isspace((unsigned char)data_[pos_]))
        ++pos_;
      else if (data_[pos_] == '#') {
        while (pos_ < data_.size() && data_[pos_] != '\n')
          ++pos_;
      } else
        break;
    }
  }

  bool fail(size_t at, const std::string& what) {
    error_ = positionOf(data_, at, name_) + ": " + what;
    return false;
  }

  std::string_view data_;
  const std::string& name_;
  size_t pos_ = 0;
  std::string error_;
};

// Refers to the name, the items and the input without owning them, so all three have to outlive
// run. The graph and the warnings are moved into the result, so an object serves one run.
class GmlGraph {
public:
  GmlGraph(std::string_view data, const std::string& name, const std::vector<Item>& items)
      : data_(data), name_(name), items_(items) {}

  ImportResult run(const std::vector<size_t>& top) {
    const Item* graph = nullptr;
    for (size_t i : top)
      if (items_[i].key == "graph" && items_[i].kind == Item::List) {
        graph = &items_[i];
        break;
      }
    if (!graph) return failure("gml", name_ + ":1:1: expected a \"graph [ ... ]\" list");
    g_.reset(newGraph());
    g_->setAttribute("directed", false);
    // Columns first: one property per key over all nodes and edges, typed by the values.
    std::vector<std::string> names;
    // Every value of a key is seen before its property is made, since nodes and edges share it:
    // weight 1 on a node and weight 2.5 on an edge go to the same typer. names keeps the order of
    // first appearance, which the map does not.
    std::unordered_map<std::string, ValueTyper> typers;
    for (size_t k = 0; k < graph->count; ++k) {
      const Item& it = items_[graph->first + k];
      if (it.kind == Item::List && (it.key == "node" || it.key == "edge"))
        for (size_t c = 0; c < it.count; ++c) {
          const Item& f = items_[it.first + c];
          // These entries get no column. readFields sets the same ones apart before it calls
          // properties_.at, which throws for a key not collected here, so the two tests have to
          // change together.
          if (f.kind == Item::List || f.key == "id" || f.key == "label" ||
              (it.key == "edge" && (f.key == "source" || f.key == "target")))
            continue;
          std::string key(f.key);
          if (!typers.count(key)) names.push_back(key);
          // A quoted value gives the typer a fixed marker in place of its text, so "12" in quotes
          // is not judged by its digits.
          typers[key].add(f.kind == Item::String ? std::string_view("\x01")
                                                 : std::string_view(f.text));
        }
    }
    for (const std::string& n : names) {
      PropertyInterface* p = typedProperty(*g_, n, typers[n].type());
      // When the plain name gives no property of this type, a prefixed name is tried. properties_
      // keeps the key as the file has it, so readFields needs no special case.
      if (!p) p = typedProperty(*g_, "gml." + n, typers[n].type());
      properties_[n] = p;
    }
    ids_ = g_->getLocalProperty<StringProperty>("id");
    // All nodes are made in this pass and edges only in the next, so an edge may stand before its
    // nodes in the file.
    for (size_t k = 0; k < graph->count; ++k) {
      const Item& it = items_[graph->first + k];
      if (it.key == "directed" && it.kind == Item::Int)
        g_->setAttribute("directed", it.text != "0");
      else if (it.key == "node" && it.kind == Item::List) {
        if (!readNode(it)) return failure("gml", error_);
      } else if (it.kind != Item::List && it.key != "edge") {
        g_->setAttribute(std::string(it.key), it.text);
      }
    }
    for (size_t k = 0; k < graph->count; ++k) {
      const Item& it = items_[graph->first + k];
      if (it.key == "edge" && it.kind == Item::List && !readEdge(it)) return failure("gml", error_);
    }
    return success("gml", std::move(g_), std::move(warnings_));
  }

private:
  bool fail(const Item& at, const std::string& what) {
    error_ = positionOf(data_, at.offset, name_) + ": " + what;
    return false;
  }
  void warn(const Item& at, const std::string& what) {
    if (warnings_.size() < 100)
      warnings_.push_back(positionOf(data_, at.offset, name_) + ": " + what);
  }

  // Gives the first item with this key, null when there is none. readFields visits every item
  // instead, so for repeated plain keys a later value replaces an earlier one.
  const Item* find(const Item& list, std::string_view key) const {
    for (size_t c = 0; c < list.count; ++c)
      if (items_[list.first + c].key == key) return &items_[list.first + c];
    return nullptr;
  }

  template <typename E> void readFields(const Item& list, E e, bool isNode) {
    for (size_t c = 0; c < list.count; ++c) {
      const Item& f = items_[list.first + c];
      // In a node, source and target are ordinary keys with a column. An edge's id is passed over
      // and not stored.
      if (f.key == "id" || (!isNode && (f.key == "source" || f.key == "target"))) continue;
      if (f.key == "label" && f.kind != Item::List) {
        auto* labels = g_->getLocalProperty(ViewLabel);
        if constexpr (std::is_same_v<E, node>)
          labels->setNodeValue(e, f.text);
        else
          labels->setEdgeValue(e, f.text);
        continue;
      }
      if (f.kind == Item::List) {
        if (f.key == "graphics")
          readGraphics(f, e);
        else
          warn(f, "nested list \"" + std::string(f.key) + "\" is not read");
        continue;
      }
      PropertyInterface* p = properties_.at(std::string(f.key));
      bool ok;
      if constexpr (std::is_same_v<E, node>)
        ok = p->setNodeStringValue(e, f.text);
      else
        ok = p->setEdgeStringValue(e, f.text);
      if (!ok) warn(f, "\"" + f.text + "\" is not a valid " + p->getTypename() + "; ignored");
    }
  }

  // Writes v only on success, so a missing or unreadable number leaves the caller's default in
  // place. A quoted number does not count.
  static bool number(const Item* it, float& v) {
    double d;
    if (!it || it->kind == Item::List || it->kind == Item::String || !parseDouble(it->text, d))
      return false;
    v = float(d);
    return true;
  }

  void readGraphics(const Item& gr, node n) {
    Coord c;
    bool hasX = number(find(gr, "x"), c.x), hasY = number(find(gr, "y"), c.y);
    number(find(gr, "z"), c.z);
    // One of x and y is enough, and the other keeps its initial value; z alone sets no position.
    if (hasX || hasY) g_->getLocalProperty(ViewLayout)->setNodeValue(n, c);
    Size s;
    // The operator is | and not || because both calls have to run: with || the height would not be
    // read once a width was found.
    if (number(find(gr, "w"), s.w) | number(find(gr, "h"), s.h))
      g_->getLocalProperty(ViewSize)->setNodeValue(n, s);
    if (const Item* fill = find(gr, "fill")) {
      Color col;
      if (parseHexColor(fill->text, col)) g_->getLocalProperty(ViewColor)->setNodeValue(n, col);
    }
  }
  void readGraphics(const Item& gr, edge e) {
    const Item* line = find(gr, "Line");
    if (line && line->kind == Item::List) {
      CoordVector bends;
      for (size_t c = 0; c < line->count; ++c) {
        const Item& p = items_[line->first + c];
        Coord pt;
        if (p.kind == Item::List && number(find(p, "x"), pt.x) && number(find(p, "y"), pt.y))
          bends.push_back(pt);
      }
      g_->getLocalProperty(ViewLayout)->setEdgeValue(e, bends);
    }
    if (const Item* fill = find(gr, "fill")) {
      Color col;
      if (parseHexColor(fill->text, col)) g_->getLocalProperty(ViewColor)->setEdgeValue(e, col);
    }
  }

  // Takes '#' and 6 or 8 hex digits: length 7 gives three rounds of the loop, length 9 four, and
  // without the fourth alpha stays 255. #ff8000 becomes 255, 128, 0, 255. Any other form leaves c
  // untouched.
  static bool parseHexColor(const std::string& s, Color& c) {
    if ((s.size() != 7 && s.size() != 9) || s[0] != '#') return false;
    unsigned v[4] = {0, 0, 0, 255};
    for (size_t i = 0; i + 1 < s.size() / 2 + 1 && i < 4; ++i) {
      size_t at = 1 + 2 * i;
      if (at + 2 > s.size()) break;
      unsigned x = 0;
      for (size_t k = at; k < at + 2; ++k) {
        char ch = char(std::tolower((unsigned char)s[k]));
        if (!std::isxdigit((unsigned char)ch)) return false;
        x = x * 16 + unsigned(std::isdigit((unsigned char)ch) ? ch - '0' : ch - 'a' + 10);
      }
      v[i] = x;
    }
    c = Color(uint8_t(v[0]), uint8_t(v[1]), uint8_t(v[2]), uint8_t(v[3]));
    return true;
  }

  bool readNode(const Item& list) {
    const Item* id = find(list, "id");
    if (!id || id->kind == Item::List) return fail(list, "expected an \"id\" in the node");
    node n = g_->addNode();
    // Ids are compared as text: id 7 and id "7" are the same node, 7 and 07 are two. The node is
    // already in the graph when a duplicate shows up, but the failure then abandons the whole
    // graph.
    if (!byId_.emplace(id->text, n).second) return fail(*id, "duplicate node id " + id->text);
    ids_->setNodeValue(n, id->text);
    readFields(list, n, true);
    return true;
  }

  bool readEdge(const Item& list) {
    node ends[2];
    const char* keys[2] = {"source", "target"};
    for (int i = 0; i < 2; ++i) {
      const Item* it = find(list, keys[i]);
      if (!it || it->kind == Item::List)
        return fail(list, std::string("expected a \"") + keys[i] + "\" in the edge");
      auto found = byId_.find(it->text);
      if (found == byId_.end())
        return fail(*it, std::string("edge ") + keys[i] + " " + it->text + " is not a node id");
      ends[i] = found->second;
    }
    edge e = g_->addEdge(ends[0], ends[1]);
    readFields(list, e, false);
    return true;
  }

  std::string_view data_;
  const std::string& name_;
  const std::vector<Item>& items_;
  std::unique_ptr<Graph> g_;
  StringProperty* ids_ = nullptr;
  std::unordered_map<std::string, node> byId_;
  std::unordered_map<std::string, PropertyInterface*> properties_;
  std::vector<std::string> warnings_;
  std::string error_;
};

} // namespace

// The syntax of the whole file is checked before any graph is built, so an error after the graph
// list fails the import too.
ImportResult readGml(std::string_view data, const std::string& name, PluginProgress* progress) {
  (void)progress;
  std::vector<Item> items;
  std::vector<size_t> top;
  GmlParser parser(data, name);
  if (!parser.parse(items, top)) return failure("gml", parser.error());
  return GmlGraph(data, name, items).run(top);
}

} // namespace kst::io
