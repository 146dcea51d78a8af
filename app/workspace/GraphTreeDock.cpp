#include "GraphTreeDock.h"

#include <kestrin/Graph.h>

#include <QHeaderView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <optional>
#include <utility>
#include <vector>

namespace kst::workspace {
namespace {

unsigned idOf(const QTreeWidgetItem* item) {
  return item->data(0, Qt::UserRole).toUInt();
}

QTreeWidgetItem* makeItem(Graph* graph) {
  QString name = QString::fromStdString(graph->getName());
  if (name.isEmpty())
    name = graph->getSuperGraph() ? GraphTreeDock::tr("unnamed") : GraphTreeDock::tr("graph");
  auto* item = new QTreeWidgetItem(QStringList{name, QString::number(graph->numberOfNodes()),
                                               QString::number(graph->numberOfEdges())});
  item->setData(0, Qt::UserRole, graph->getId());
  return item;
}

} // namespace

GraphTreeDock::GraphTreeDock(QWidget* parent) : QDockWidget(tr("Graphs"), parent) {
  setObjectName("graphDock");
  tree_ = new QTreeWidget(this);
  tree_->setObjectName("graphTree");
  tree_->setHeaderLabels({tr("Graph"), tr("Nodes"), tr("Edges")});
  tree_->header()->setStretchLastSection(false);
  tree_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  tree_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  tree_->header()->setSectionResizeMode(2, QHeaderView::ResizeToContents);
  tree_->setMinimumWidth(200);
  setWidget(tree_);
  connect(tree_, &QTreeWidget::currentItemChanged, this,
          [this](QTreeWidgetItem* item, QTreeWidgetItem* previous) {
            if (filling_ || !item) return;
            if (Graph* graph = graphWithId(idOf(item))) {
              emit graphChosen(graph);
              return;
            }
            // A graph deleted since it was listed: list what is left, the previous choice
            // kept, once the tree is out of its signal.
            const std::optional<unsigned> kept =
                previous ? std::optional(idOf(previous)) : std::nullopt;
            QTimer::singleShot(0, this, [this, kept] {
              showHierarchy(root_, kept ? graphWithId(*kept) : nullptr);
            });
          });
}

Graph* GraphTreeDock::graphWithId(unsigned id) const {
  if (!root_) return nullptr;
  if (root_->getId() == id) return root_;
  for (Graph* g : root_->getDescendantGraphs())
    if (g->getId() == id) return g;
  return nullptr;
}

void GraphTreeDock::showHierarchy(Graph* root, Graph* current) {
  filling_ = true;
  tree_->clear();
  root_ = root;
  if (root) {
    // Breadth by breadth with an explicit list: hierarchies can be deep.
    QTreeWidgetItem* top = makeItem(root);
    tree_->addTopLevelItem(top);
    std::vector<std::pair<Graph*, QTreeWidgetItem*>> pending{{root, top}};
    while (!pending.empty()) {
      auto [graph, item] = pending.back();
      pending.pop_back();
      for (Graph* sub : graph->subGraphs()) {
        QTreeWidgetItem* child = makeItem(sub);
        item->addChild(child);
        pending.emplace_back(sub, child);
      }
    }
    top->setExpanded(true);
    if (QTreeWidgetItem* item = itemOf(current)) tree_->setCurrentItem(item);
  }
  filling_ = false;
}

QTreeWidgetItem* GraphTreeDock::itemOf(const Graph* graph) const {
  for (QTreeWidgetItemIterator it(tree_); *it; ++it)
    if (graph && idOf(*it) == graph->getId()) return *it;
  return nullptr;
}

} // namespace kst::workspace
