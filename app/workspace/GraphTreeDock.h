// The dock with the subgraph tree of the current view's graph document: the root graph
// and its descendants, each with its node and edge counts, listed lazily (see
// GraphHierarchyModel). Choosing a graph asks for it to be set on the current view.
// Choosing the row of a graph deleted since it was listed only lists the hierarchy anew.
#pragma once

#include <QDockWidget>

class QModelIndex;
class QTreeView;

namespace kst {
class Graph;
}

namespace kst::workspace {

class GraphHierarchyModel;

class GraphTreeDock : public QDockWidget {
  Q_OBJECT
public:
  explicit GraphTreeDock(QWidget* parent = nullptr);

  // Lists `root`'s hierarchy with `current` selected; null empties the tree.
  void showHierarchy(Graph* root, Graph* current);
  QTreeView* tree() const { return tree_; }
  GraphHierarchyModel* model() const { return model_; }
  // The row of `graph`, listing its ancestors on the way; invalid when it is not listed.
  QModelIndex indexOf(const Graph* graph) const;

signals:
  void graphChosen(kst::Graph* graph);

private:
  void chosen(const QModelIndex& index, const QModelIndex& previous);

  QTreeView* tree_;
  GraphHierarchyModel* model_;
  bool filling_ = false;
};

} // namespace kst::workspace
