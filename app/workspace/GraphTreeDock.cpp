/*
 * Shows a graph hierarchy in a tree view and reports a change of the current row as `graphChosen`.
 * `showHierarchy` refills the model with `filling_` raised, so that its own selection is not
 * reported as a choice. When choosing or expanding a row meets a deleted graph, the refill waits
 * on a zero timer until the view has finished its call.
 */
#include "GraphTreeDock.h"

#include "GraphHierarchyModel.h"

#include <kestrin/Graph.h>

#include <QHeaderView>
#include <QTimer>
#include <QTreeView>
#include <optional>

namespace kst::workspace {

GraphTreeDock::GraphTreeDock(QWidget* parent) : QDockWidget(tr("Graphs"), parent) {
  setObjectName("graphDock");
  tree_ = new QTreeView(this);
  tree_->setObjectName("graphTree");
  model_ = new GraphHierarchyModel(tree_);
  tree_->setModel(model_);
  tree_->setUniformRowHeights(true);
  // Scrolling to a row expands all its ancestors: a deep graph would unfold its whole chain.
  tree_->setAutoScroll(false);
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  tree_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  tree_->setMinimumWidth(200);
  setWidget(tree_);
  // Must come after `setModel`, which gives the view a new selection model.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
          &GraphTreeDock::chosen);
  connect(model_, &GraphHierarchyModel::listingOutdated, this, [this] {
    QTimer::singleShot(0, this, [this] { showHierarchy(model_->root(), nullptr); });
  });
}

void GraphTreeDock::chosen(const QModelIndex& index, const QModelIndex& previous) {
  if (filling_ || !index.isValid()) return;
  if (Graph* graph = model_->graphAt(index)) {
    emit graphChosen(graph);
    return;
  }
  // A graph deleted since it was listed: list what is left, the previous choice kept, once
  // the tree is out of its signal.
  const std::optional<unsigned> kept =
      previous.isValid() ? std::optional(model_->graphIdAt(previous)) : std::nullopt;
  // Captures an id and not a pointer, as that graph may also be gone when the timer fires. In that
  // case `keep` stays null and the tree is refilled with no graph selected.
  QTimer::singleShot(0, this, [this, kept] {
    Graph* root = model_->root();
    Graph* keep = nullptr;
    if (root && kept) {
      if (root->getId() == *kept) keep = root;
      for (Graph* g : root->getDescendantGraphs())
        if (g->getId() == *kept) keep = g;
    }
    showHierarchy(root, keep);
  });
}

void GraphTreeDock::showHierarchy(Graph* root, Graph* current) {
  filling_ = true;
  model_->setRoot(root);
  if (root) {
    tree_->expand(model_->index(0, 0));
    // Lists the ancestors of `current` as needed; a null `current` gives an invalid index, and no
    // row is made current here.
    const QModelIndex index = model_->indexOf(current);
    if (index.isValid()) tree_->setCurrentIndex(index);
  }
  filling_ = false;
}

QModelIndex GraphTreeDock::indexOf(const Graph* graph) const {
  return model_->indexOf(graph);
}

} // namespace kst::workspace
