/*
 * Serves a graph's subgraph hierarchy to Qt views from a flat table that grows as rows are asked
 * for. Each model index carries its table position as internal id, so going to a parent or child
 * is a table lookup, not a graph walk. `fetchMore`, called by views, and `indexOf`, called by
 * code, both add rows through `fetch`. Entries are only appended until `setRoot` clears the table,
 * which keeps the positions held in indexes valid in between.
 */
#include "GraphHierarchyModel.h"

#include <kestrin/Graph.h>

#include <algorithm>

namespace kst::workspace {

GraphHierarchyModel::GraphHierarchyModel(QObject* parent) : QAbstractItemModel(parent) {}

// Does not notify views, so callers wrap it in a model reset or a row insertion. Appending may
// move the table: hold no reference into `rows_` across this call.
int GraphHierarchyModel::addRow(Graph* graph, int parent, int position) {
  QString name = QString::fromStdString(graph->getName());
  if (name.isEmpty()) name = graph->getSuperGraph() ? tr("unnamed") : tr("graph");
  rows_.push_back(Row{graph->getId(),
                      name,
                      graph->numberOfNodes(),
                      graph->numberOfEdges(),
                      parent,
                      position,
                      !graph->subGraphs().empty(),
                      false,
                      {}});
  return int(rows_.size()) - 1;
}

void GraphHierarchyModel::setRoot(Graph* root) {
  beginResetModel();
  root_ = root;
  rows_.clear();
  if (root) addRow(root, -1, 0);
  endResetModel();
}

// Searches the live hierarchy each time, at a cost linear in its size, so a row of a deleted
// descendant yields null. `root_` itself is a plain pointer and must be replaced through `setRoot`
// before that graph goes.
Graph* GraphHierarchyModel::graphWithId(unsigned id) const {
  if (!root_) return nullptr;
  if (root_->getId() == id) return root_;
  for (Graph* g : root_->getDescendantGraphs())
    if (g->getId() == id) return g;
  return nullptr;
}

int GraphHierarchyModel::rowOf(const QModelIndex& index) const {
  return index.isValid() ? int(index.internalId()) : -1;
}

Graph* GraphHierarchyModel::graphAt(const QModelIndex& index) const {
  const int row = rowOf(index);
  return row < 0 ? nullptr : graphWithId(rows_[size_t(row)].graphId);
}

unsigned GraphHierarchyModel::graphIdAt(const QModelIndex& index) const {
  const int row = rowOf(index);
  return row < 0 ? 0 : rows_[size_t(row)].graphId;
}

QModelIndex GraphHierarchyModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= 3) return {};
  if (!parent.isValid())
    return row == 0 && !rows_.empty() ? createIndex(0, column, quintptr(0)) : QModelIndex();
  const Row& p = rows_[size_t(rowOf(parent))];
  if (size_t(row) >= p.children.size()) return {};
  // The index holds the child's table position, not its row number: if the root's children sit at
  // positions 1, 2, 3, row 2 under the root carries 3.
  return createIndex(row, column, quintptr(p.children[size_t(row)]));
}

QModelIndex GraphHierarchyModel::parent(const QModelIndex& index) const {
  const int row = rowOf(index);
  if (row < 0) return {};
  const int parentRow = rows_[size_t(row)].parent;
  if (parentRow < 0) return {};
  // Column 0, because `rowCount` gives children to the first column only.
  return createIndex(rows_[size_t(parentRow)].position, 0, quintptr(parentRow));
}

int GraphHierarchyModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return rows_.empty() ? 0 : 1;
  if (parent.column() != 0) return 0;
  return int(rows_[size_t(rowOf(parent))].children.size());
}

int GraphHierarchyModel::columnCount(const QModelIndex&) const {
  return 3;
}

bool GraphHierarchyModel::hasChildren(const QModelIndex& parent) const {
  if (!parent.isValid()) return !rows_.empty();
  // Uses the flag taken at listing time, so a row can show as expandable while `rowCount` is still
  // 0.
  return parent.column() == 0 && rows_[size_t(rowOf(parent))].hasChildren;
}

bool GraphHierarchyModel::canFetchMore(const QModelIndex& parent) const {
  if (!parent.isValid() || parent.column() != 0) return false;
  const Row& row = rows_[size_t(rowOf(parent))];
  return row.hasChildren && !row.fetched;
}

void GraphHierarchyModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  const int row = rowOf(parent);
  Graph* graph = graphWithId(rows_[size_t(row)].graphId);
  if (!graph) {
    // The model does not reset itself in the middle of a view's call; the listener decides when to
    // list anew.
    emit listingOutdated();
    return;
  }
  fetch(row, graph);
}

void GraphHierarchyModel::fetch(int row, Graph* graph) {
  const std::vector<Graph*>& subs = graph->subGraphs();
  // Set even when the list turns out empty, so that `canFetchMore` stops offering this row.
  rows_[size_t(row)].fetched = true;
  if (subs.empty()) return;
  const QModelIndex parentIndex = createIndex(rows_[size_t(row)].position, 0, quintptr(row));
  // The last row is inclusive: three subgraphs insert rows 0 to 2. An empty list would give 0 to
  // -1, hence the return above.
  beginInsertRows(parentIndex, 0, int(subs.size()) - 1);
  // Collected locally, since `addRow` may reallocate `rows_` and with it this row's own
  // `children`.
  std::vector<int> children;
  children.reserve(subs.size());
  for (size_t i = 0; i < subs.size(); ++i)
    children.push_back(addRow(subs[i], row, int(i)));
  rows_[size_t(row)].children = std::move(children);
  endInsertRows();
}

QModelIndex GraphHierarchyModel::indexOf(const Graph* graph) {
  if (!graph || !root_) return {};
  // The chain from the graph up to the root, then listed from the top down.
  std::vector<const Graph*> chain;
  for (const Graph* g = graph; g; g = g->getSuperGraph()) {
    chain.push_back(g);
    if (g == root_) break;
  }
  // A graph outside this hierarchy climbs to some other top and is refused here.
  if (chain.back() != root_) return {};
  int row = 0;
  // Starts just below the root: for the chain {g, p, root}, i is 1 and then 0, finding p among the
  // root's children and g among p's. For the root itself the loop does not run and row 0 is
  // returned.
  for (size_t i = chain.size() - 1; i-- > 0;) {
    Graph* parentGraph = const_cast<Graph*>(chain[i + 1]);
    if (!rows_[size_t(row)].fetched) fetch(row, parentGraph);
    const std::vector<int>& children = rows_[size_t(row)].children;
    const auto found = std::find_if(children.begin(), children.end(), [&](int child) {
      return rows_[size_t(child)].graphId == chain[i]->getId();
    });
    // Happens when a subgraph was added after its parent's row was fetched, as a fetched row is
    // not listed again.
    if (found == children.end()) return {};
    row = *found;
  }
  return createIndex(rows_[size_t(row)].position, 0, quintptr(row));
}

QVariant GraphHierarchyModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || role != Qt::DisplayRole) return {};
  const Row& row = rows_[size_t(rowOf(index))];
  switch (index.column()) {
  case 0:
    return row.name;
  case 1:
    return row.nodes;
  default:
    return row.edges;
  }
}

QVariant GraphHierarchyModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  const char* titles[] = {"Graph", "Nodes", "Edges"};
  return section >= 0 && section < 3 ? tr(titles[section]) : QVariant();
}

} // namespace kst::workspace
