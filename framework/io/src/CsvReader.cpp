// CSV graphs. A table with an "id" column is a node table; with a "parent" column as well it
// is a hierarchy (one row per node, an edge from each parent to each child; exactly one row
// has an empty parent, the root). A table with "source" and "target" columns and no "id" is
// an edge table whose ends are created as they appear. A node table "X.nodes.csv" with an
// edge table "X.edges.csv" beside it is read as one graph. Every other column becomes a
// property typed by its content (bool, double or string; empty cells keep the default).
// Errors: a duplicate id, a parent or an edge end that is not an id of the node table,
// several roots or a cycle in a hierarchy, a table without the columns above.
#include "CsvTable.h"
#include "Formats.h"
#include "IoCommon.h"

#include <algorithm>
#include <unordered_map>

namespace kst::io {
namespace {

// Ids to nodes: open addressing over a power-of-two table of (hash, node) slots, which
// keeps a million-row lookup to about one cache miss.
class NodeIndex {
public:
  void reserve(size_t n) {
    size_t cap = 16;
    while (cap < 2 * n)
      cap *= 2;
    rehash(cap);
  }
  struct Found {
    node second;
  };
  // The node of `id`, or null when absent.
  const Found* find(std::string_view id) const {
    if (slots_.empty()) return nullptr;
    uint64_t h = hash(id);
    for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      const Slot& s = slots_[i];
      if (!s.n.second.isValid()) return nullptr;
      if (s.h == h && s.id == id) return &s.n;
    }
  }
  // Inserts id -> n unless present; returns the stored node and whether it was inserted.
  std::pair<node, bool> emplace(std::string_view id, node n) {
    if (2 * (size_ + 1) > slots_.size()) rehash(std::max<size_t>(16, 2 * slots_.size()));
    uint64_t h = hash(id);
    for (size_t i = h & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
      Slot& s = slots_[i];
      if (!s.n.second.isValid()) {
        s = Slot{h, id, {n}};
        ++size_;
        return {n, true};
      }
      if (s.h == h && s.id == id) return {s.n.second, false};
    }
  }

private:
  struct Slot {
    uint64_t h = 0;
    std::string_view id;
    Found n{node()};
  };
  static uint64_t hash(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (char c : s)
      h = (h ^ uint8_t(c)) * 1099511628211ull;
    return h ^ (h >> 29);
  }
  void rehash(size_t cap) {
    std::vector<Slot> old(cap);
    old.swap(slots_);
    size_ = 0;
    for (const Slot& s : old)
      if (s.n.second.isValid()) emplace(s.id, s.n.second);
  }
  std::vector<Slot> slots_;
  size_t size_ = 0;
};

std::string rowName(const CsvTable& t, size_t row, const std::string& name) {
  return name + ":" + std::to_string(t.line(row));
}

// Creates one property per column not in `skip` and fills it from the rows.
template <typename E>
bool readColumns(Graph& g, const CsvTable& t, const std::vector<E>& elements,
                 const std::vector<size_t>& skip, const std::string& name,
                 std::vector<std::string>& warnings, std::string& error) {
  for (size_t c = 0; c < t.columns(); ++c) {
    if (std::find(skip.begin(), skip.end(), c) != skip.end()) continue;
    ValueTyper typer;
    for (size_t r = 0; r < t.rows(); ++r)
      typer.add(t.cell(r, c));
    const std::string& column = t.header()[c];
    PropertyInterface* p = typedProperty(g, column, typer.type());
    if (!p) {
      error = name + ":1: column \"" + column + "\" is declared twice with different types";
      return false;
    }
    if (auto* d = dynamic_cast<DoubleProperty*>(p)) {
      for (size_t r = 0; r < t.rows(); ++r) {
        double v;
        if (parseDouble(t.cell(r, c), v)) {
          if constexpr (std::is_same_v<E, node>)
            d->setNodeValue(elements[r], v);
          else
            d->setEdgeValue(elements[r], v);
        }
      }
      continue;
    }
    bool isString = dynamic_cast<StringProperty*>(p) != nullptr;
    size_t bad = 0;
    for (size_t r = 0; r < t.rows(); ++r) {
      std::string_view cell = t.cell(r, c);
      if (!isString) cell = trim(cell);
      if (cell.empty()) continue;
      bool ok;
      if constexpr (std::is_same_v<E, node>)
        ok = p->setNodeStringValue(elements[r], std::string(cell));
      else
        ok = p->setEdgeStringValue(elements[r], std::string(cell));
      if (!ok && bad++ < 10)
        warnings.push_back(rowName(t, r, name) + ": \"" + std::string(cell) + "\" is not a valid " +
                           p->getTypename() + " for column \"" + column + "\"; ignored");
    }
  }
  return true;
}

bool readNodeTable(Graph& g, const CsvTable& t, const std::string& name, NodeIndex& index,
                   std::vector<std::string>& warnings, std::string& error,
                   PluginProgress* progress) {
  size_t idColumn = t.column("id");
  std::vector<node> nodes;
  g.addNodes(unsigned(t.rows()), &nodes);
  index.reserve(t.rows());
  auto* ids = g.getLocalProperty<StringProperty>("id");
  for (size_t r = 0; r < t.rows(); ++r) {
    if (progressCancelled(progress, r, t.rows())) {
      error = name + ": cancelled";
      return false;
    }
    std::string_view id = t.cell(r, idColumn);
    auto [first, inserted] = index.emplace(id, nodes[r]);
    if (!inserted) {
      error = rowName(t, r, name) + ": duplicate id \"" + std::string(id) + "\" (first on line " +
              std::to_string(t.line(g.nodePos(first))) + ")";
      return false;
    }
    ids->setNodeValue(nodes[r], std::string(id));
  }
  size_t parentColumn = t.column("parent");
  if (!readColumns(g, t, nodes, {idColumn, parentColumn}, name, warnings, error)) return false;

  if (parentColumn == CsvTable::npos) return true;
  std::vector<node> parentOf(t.rows());
  size_t root = CsvTable::npos;
  for (size_t r = 0; r < t.rows(); ++r) {
    std::string_view parent = t.cell(r, parentColumn);
    if (parent.empty()) {
      if (root != CsvTable::npos) {
        error = rowName(t, r, name) + ": a second root \"" + std::string(t.cell(r, idColumn)) +
                "\" (the first is on line " + std::to_string(t.line(root)) +
                "); a hierarchy has exactly one row without a parent";
        return false;
      }
      root = r;
      continue;
    }
    auto it = index.find(parent);
    if (!it) {
      error = rowName(t, r, name) + ": parent \"" + std::string(parent) + "\" of \"" +
              std::string(t.cell(r, idColumn)) + "\" is not the id of any row";
      return false;
    }
    parentOf[r] = it->second;
  }
  if (t.rows() == 0) return true;
  if (root == CsvTable::npos) {
    error = name + ": no root: every row has a parent, so the parents form a cycle";
    return false;
  }
  g.reserveEdges(t.rows());
  for (size_t r = 0; r < t.rows(); ++r)
    if (r != root) g.addEdge(parentOf[r], nodes[r]);
  // Every node must hang below the root; a cycle among the others leaves them unreached.
  std::vector<char> reached(t.rows(), 0);
  std::vector<node> stack{nodes[root]};
  reached[root] = 1;
  size_t count = 1;
  while (!stack.empty()) {
    node n = stack.back();
    stack.pop_back();
    g.forEachOutEdge(n, [&](edge e) {
      node child = g.target(e);
      unsigned pos = g.nodePos(child);
      if (!reached[pos]) {
        reached[pos] = 1;
        ++count;
        stack.push_back(child);
      }
    });
  }
  if (count != t.rows()) {
    for (size_t r = 0; r < t.rows(); ++r)
      if (!reached[r]) {
        error = rowName(t, r, name) + ": \"" + std::string(t.cell(r, idColumn)) +
                "\" is not below the root: its parents form a cycle";
        return false;
      }
  }
  return true;
}

bool readEdgeTable(Graph& g, const CsvTable& t, const std::string& name, NodeIndex& index,
                   bool createEnds, std::vector<std::string>& warnings, std::string& error,
                   PluginProgress* progress) {
  size_t sc = t.column("source"), tc = t.column("target");
  if (sc == CsvTable::npos || tc == CsvTable::npos) {
    error = name + ":1: expected \"source\" and \"target\" columns in the edge table";
    return false;
  }
  auto* ids = g.getLocalProperty<StringProperty>("id");
  auto end = [&](size_t r, size_t c, node& n) {
    std::string_view id = t.cell(r, c);
    auto it = index.find(id);
    if (it) {
      n = it->second;
      return true;
    }
    if (!createEnds) {
      error = rowName(t, r, name) + ": " + t.header()[c] + " \"" + std::string(id) +
              "\" is not the id of any node";
      return false;
    }
    n = g.addNode();
    ids->setNodeValue(n, std::string(id));
    index.emplace(id, n);
    return true;
  };
  std::vector<edge> edges;
  edges.reserve(t.rows());
  g.reserveEdges(t.rows());
  for (size_t r = 0; r < t.rows(); ++r) {
    if (progressCancelled(progress, r, t.rows())) {
      error = name + ": cancelled";
      return false;
    }
    node s, d;
    if (!end(r, sc, s) || !end(r, tc, d)) return false;
    edges.push_back(g.addEdge(s, d));
  }
  return readColumns(g, t, edges, {sc, tc}, name, warnings, error);
}

ImportResult finish(std::unique_ptr<Graph> g, std::vector<std::string> warnings) {
  ImportResult r;
  r.format = "csv";
  r.graph = std::move(g);
  r.warnings = std::move(warnings);
  return r;
}

} // namespace

ImportResult readCsv(std::string_view data, const std::string& name, PluginProgress* progress) {
  CsvTable t;
  if (!t.parse(data, name)) return failure("csv", t.error());
  std::unique_ptr<Graph> g(newGraph());
  NodeIndex index;
  std::vector<std::string> warnings;
  std::string error;
  if (t.column("id") != CsvTable::npos) {
    if (!readNodeTable(*g, t, name, index, warnings, error, progress)) return failure("csv", error);
  } else if (t.column("source") != CsvTable::npos && t.column("target") != CsvTable::npos) {
    if (!readEdgeTable(*g, t, name, index, true, warnings, error, progress))
      return failure("csv", error);
  } else {
    return failure("csv", name +
                              ":1:1: expected an \"id\" column (a node table, with \"parent\" for "
                              "a hierarchy) or \"source\" and \"target\" columns (an edge table)");
  }
  return finish(std::move(g), std::move(warnings));
}

ImportResult readCsvTables(std::string_view nodes, const std::string& nodesName,
                           std::string_view edges, const std::string& edgesName,
                           PluginProgress* progress) {
  CsvTable nt, et;
  if (!nt.parse(nodes, nodesName)) return failure("csv", nt.error());
  if (!et.parse(edges, edgesName)) return failure("csv", et.error());
  if (nt.column("id") == CsvTable::npos)
    return failure("csv", nodesName + ":1:1: expected an \"id\" column in the node table");
  std::unique_ptr<Graph> g(newGraph());
  NodeIndex index;
  std::vector<std::string> warnings;
  std::string error;
  if (!readNodeTable(*g, nt, nodesName, index, warnings, error, progress) ||
      !readEdgeTable(*g, et, edgesName, index, false, warnings, error, progress))
    return failure("csv", error);
  return finish(std::move(g), std::move(warnings));
}

} // namespace kst::io
