// The dock with the subgraph tree of the current view's graph document: the root graph
// and its descendants, each with its node and edge counts. Choosing a graph asks for it to
// be set on the current view. Items keep the graph's id, not its address: choosing the
// item of a graph deleted since it was listed only lists the hierarchy anew.
#pragma once

#include <QDockWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace kst {
class Graph;
}

namespace kst::workspace {

class GraphTreeDock : public QDockWidget {
  Q_OBJECT
public:
  explicit GraphTreeDock(QWidget* parent = nullptr);

  // Lists `root`'s hierarchy with `current` selected; null empties the tree.
  void showHierarchy(Graph* root, Graph* current);
  QTreeWidget* tree() const { return tree_; }
  // The item of `graph`; null when it is not listed.
  QTreeWidgetItem* itemOf(const Graph* graph) const;

signals:
  void graphChosen(kst::Graph* graph);

private:
  // The graph of the listed hierarchy with this id; null when it is no longer there.
  Graph* graphWithId(unsigned id) const;

  QTreeWidget* tree_;
  Graph* root_ = nullptr;
  bool filling_ = false;
};

} // namespace kst::workspace
