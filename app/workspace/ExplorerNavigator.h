// Exploring a view's picture with the mouse and the keys, on its GL widget:
//  - a tooltip on the node under the pointer (label, path, measure, shares, leaves);
//  - double-click or Enter drills into a node: its cell fills the view; Backspace goes up
//    one level; every zoom of the drill history can be undone (`undoStack`);
//  - the arrow keys move the selected node to its parent (Up), first child (Down) and
//    siblings (Left, Right);
//  - the matches of a search and the selected node are outlined over the picture.
// The tree behind it (ExplorerTree) is built from the displayed graph when first needed and
// again after `invalidate()` or when the view shows another graph.
#pragma once

#include "ExplorerTree.h"

#ifndef Q_MOC_RUN
#include <kestrin/GlMainWidget.h>
#endif

#include <QObject>
#include <QUndoStack>
#include <memory>
#include <string>
#include <vector>

namespace kst {
class GlMainView;
class Graph;
} // namespace kst

namespace kst::workspace {

class ExplorerNavigator : public QObject, public GlOverlay {
  Q_OBJECT
public:
  explicit ExplorerNavigator(GlMainView* view, QObject* parent = nullptr);
  ~ExplorerNavigator() override;

  // The measure the picture is sized by; `bytes` when it counts bytes. Rebuilds the tree.
  void setMeasure(const std::string& measure, bool bytes);
  // The picture was rebuilt: the tree is built anew when next needed.
  void invalidate();
  const ExplorerTree& tree();

  // The entry drilled into (ExplorerTree::root at first) and its path from the top.
  int drilled() const { return drilled_; }
  // Fits the view on `entry`'s cell (the whole picture for the root entry), as one step of
  // the undoable history.
  void drillTo(int entry);
  void drillUp();
  int selected() const { return selected_; }
  void select(int entry);
  // Outlines these entries; the first `limit` only.
  void highlight(std::vector<int> entries);
  const std::vector<int>& highlighted() const { return highlighted_; }
  // Centres the view on the entry's cell, at the same zoom.
  void centreOn(int entry);
  // Centres the next highlighted entry (after the last centred one) and selects it.
  void centreNextMatch();
  QUndoStack* undoStack() { return &history_; }
  // The tooltip of the node under a widget point; empty over no node.
  QString tooltipAt(const QPointF& point);
  int entryAt(const QPointF& point);
  // The entry's cell in the scene; false when it has none (the root entry, a gone node).
  bool cellOf(int entry, Coord& min, Coord& max) const;

  void drawOverlay(GlMainWidget* widget, QPainter& painter) override;

signals:
  void drilledChanged(int entry);
  void selectionChanged(int entry);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  friend class ZoomStep;
  void showEntry(int entry);
  Graph* shownGraph() const;

  GlMainView* view_;
  ExplorerTree tree_;
  const Graph* treeGraph_ = nullptr;
  bool stale_ = true;
  std::string measure_;
  bool bytes_ = false;
  int drilled_ = ExplorerTree::root;
  int selected_ = -1;
  std::vector<int> highlighted_;
  size_t nextMatch_ = 0;
  QUndoStack history_;
};

} // namespace kst::workspace
