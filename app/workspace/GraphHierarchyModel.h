// The subgraph tree of a graph as an item model, listed lazily: a graph's subgraphs become
// rows when a view asks for them (on expanding its row, or on `indexOf` one of them), so a
// hierarchy of any depth or breadth costs only what is shown. Rows live in one flat table,
// so nothing is built or destroyed recursively in the nesting depth.
//
// Rows keep the graph's id, name and counts as listed, not its address: a graph deleted
// since it was listed is looked up anew by id and found missing (`listingOutdated`).
#pragma once

#include <QAbstractItemModel>
#include <QString>
#include <vector>

namespace kst {
class Graph;
}

namespace kst::workspace {

class GraphHierarchyModel : public QAbstractItemModel {
  Q_OBJECT
public:
  explicit GraphHierarchyModel(QObject* parent = nullptr);

  // Lists `root`'s hierarchy (only the root row at first); null lists nothing.
  void setRoot(Graph* root);
  Graph* root() const { return root_; }
  // The row of `graph`, its ancestors listed on the way; invalid when it is not in the
  // hierarchy.
  QModelIndex indexOf(const Graph* graph);
  // The graph of a row; null when it is gone since it was listed.
  Graph* graphAt(const QModelIndex& index) const;
  unsigned graphIdAt(const QModelIndex& index) const;
  // The rows listed so far.
  int listedRows() const { return int(rows_.size()); }

  QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  bool hasChildren(const QModelIndex& parent = {}) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

signals:
  // A row's graph is gone: the listing no longer matches the hierarchy.
  void listingOutdated();

private:
  struct Row {
    unsigned graphId;
    QString name;
    unsigned nodes, edges;
    int parent;   // index in rows_, -1 for the root
    int position; // among its parent's children
    bool hasChildren;
    bool fetched = false;
    std::vector<int> children;
  };
  int addRow(Graph* graph, int parent, int position);
  int rowOf(const QModelIndex& index) const;
  Graph* graphWithId(unsigned id) const;
  // Lists the subgraphs of the row `row` of `graph`.
  void fetch(int row, Graph* graph);

  Graph* root_ = nullptr;
  std::vector<Row> rows_;
};

} // namespace kst::workspace
