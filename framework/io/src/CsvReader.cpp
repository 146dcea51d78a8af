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
#include "IdIndex.h"
#include "IoCommon.h"

#include <algorithm>

namespace kst::io {
namespace {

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

// One node a row, with its "id"; a repeated id is an error.
bool addNodeRows(Graph& g, const CsvTable& t, size_t idColumn, const std::string& name,
                 IdIndex& index, std::vector<node>& nodes, std::string& error,
                 PluginProgress* progress) {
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
  return true;
}

// Each row's parent node, and the one row without a parent (npos when there is none).
bool readParents(const CsvTable& t, size_t idColumn, size_t parentColumn, const std::string& name,
                 const IdIndex& index, std::vector<node>& parentOf, size_t& root,
                 std::string& error) {
  parentOf.assign(t.rows(), node());
  root = CsvTable::npos;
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
    node p = index.find(parent);
    if (!p.isValid()) {
      error = rowName(t, r, name) + ": parent \"" + std::string(parent) + "\" of \"" +
              std::string(t.cell(r, idColumn)) + "\" is not the id of any row";
      return false;
    }
    parentOf[r] = p;
  }
  return true;
}

// Every node must hang below the root; a cycle among the others leaves them unreached. Each
// row's parent chain is walked up to a row already known to reach the root (or not); every
// row is settled once.
bool checkBelowRoot(const CsvTable& t, size_t idColumn, size_t root, const std::string& name,
                    const std::vector<node>& nodes, const std::vector<node>& parentOf,
                    std::string& error) {
  std::vector<uint32_t> rowOfNode;
  for (size_t r = 0; r < t.rows(); ++r) {
    if (nodes[r].id >= rowOfNode.size()) rowOfNode.resize(size_t(nodes[r].id) + 1, 0);
    rowOfNode[nodes[r].id] = uint32_t(r);
  }
  enum : char { unknown, onPath, reachesRoot, unreached };
  std::vector<char> state(t.rows(), unknown);
  state[root] = reachesRoot;
  std::vector<uint32_t> path;
  for (size_t r = 0; r < t.rows(); ++r) {
    uint32_t x = uint32_t(r);
    path.clear();
    while (state[x] == unknown) {
      state[x] = onPath;
      path.push_back(x);
      x = rowOfNode[parentOf[x].id];
    }
    char settled = state[x] == reachesRoot ? reachesRoot : unreached;
    for (uint32_t y : path)
      state[y] = settled;
    // Rows before r all reach the root, so r is the first row that does not.
    if (state[r] == unreached) {
      error = rowName(t, r, name) + ": \"" + std::string(t.cell(r, idColumn)) +
              "\" is not below the root: its parents form a cycle";
      return false;
    }
  }
  return true;
}

bool readNodeTable(Graph& g, const CsvTable& t, const std::string& name, IdIndex& index,
                   std::vector<std::string>& warnings, std::string& error,
                   PluginProgress* progress) {
  const size_t idColumn = t.column("id");
  std::vector<node> nodes;
  if (!addNodeRows(g, t, idColumn, name, index, nodes, error, progress)) return false;
  const size_t parentColumn = t.column("parent");
  if (!readColumns(g, t, nodes, {idColumn, parentColumn}, name, warnings, error)) return false;

  if (parentColumn == CsvTable::npos) return true;
  std::vector<node> parentOf;
  size_t root = CsvTable::npos;
  if (!readParents(t, idColumn, parentColumn, name, index, parentOf, root, error)) return false;
  if (t.rows() == 0) return true;
  if (root == CsvTable::npos) {
    error = name + ": no root: every row has a parent, so the parents form a cycle";
    return false;
  }
  std::vector<std::pair<node, node>> treeEdges;
  treeEdges.reserve(t.rows());
  for (size_t r = 0; r < t.rows(); ++r)
    if (r != root) treeEdges.emplace_back(parentOf[r], nodes[r]);
  g.reserveEdges(treeEdges.size());
  g.addEdges(treeEdges);
  return checkBelowRoot(t, idColumn, root, name, nodes, parentOf, error);
}

bool readEdgeTable(Graph& g, const CsvTable& t, const std::string& name, IdIndex& index,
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
    n = index.find(id);
    if (n.isValid()) return true;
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
  if (createEnds) index.reserve(2 * t.rows());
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
  return success("csv", std::move(g), std::move(warnings));
}

} // namespace

ImportResult readCsv(std::string_view data, const std::string& name, PluginProgress* progress) {
  CsvTable t;
  if (!t.parse(data, name)) return failure("csv", t.error());
  std::unique_ptr<Graph> g(newGraph());
  IdIndex index;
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
  IdIndex index;
  std::vector<std::string> warnings;
  std::string error;
  if (!readNodeTable(*g, nt, nodesName, index, warnings, error, progress) ||
      !readEdgeTable(*g, et, edgesName, index, false, warnings, error, progress))
    return failure("csv", error);
  return finish(std::move(g), std::move(warnings));
}

} // namespace kst::io
