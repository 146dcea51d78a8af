/*
 * Turns mouse, key and undo actions on a GL view into changes of two entry numbers, drilled_ and
 * selected_, and draws outlines over the picture. Input arrives in eventFilter(), goes through
 * select() or drillTo(), and leaves as a redraw and a signal. Entry numbers hold only for the tree
 * they came from, so invalidate() resets them and tree() rebuilds on its next call. cellOf() is
 * const and reads tree_ as it stands, without rebuilding it.
 */
#include "ExplorerNavigator.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlMainView.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QUndoCommand>
#include <algorithm>

namespace kst::workspace {

// One step of the drill history: the entry drilled into, before and after.
class ZoomStep : public QUndoCommand {
public:
  ZoomStep(ExplorerNavigator* navigator, int from, int to)
      : QUndoCommand(QObject::tr("Zoom")), navigator_(navigator), from_(from), to_(to) {}
  void undo() override { navigator_->showEntry(from_); }
  void redo() override { navigator_->showEntry(to_); }

private:
  // The stack holding these steps is a member of the navigator, so no step outlives what this
  // points to.
  ExplorerNavigator* navigator_;
  int from_, to_;
};

ExplorerNavigator::ExplorerNavigator(GlMainView* view, QObject* parent)
    : QObject(parent), view_(view) {
  if (GlMainWidget* widget = view_->getGlMainWidget()) {
    widget->installEventFilter(this);
    widget->addOverlay(this);
    widget->setMouseTracking(true);
  }
}

ExplorerNavigator::~ExplorerNavigator() {
  // The view must still exist here, as view_ is a plain pointer. Qt drops the event filter by
  // itself.
  if (GlMainWidget* widget = view_->getGlMainWidget()) widget->removeOverlay(this);
}

Graph* ExplorerNavigator::shownGraph() const {
  return view_->getScene()->getGraph();
}

// The measure's name matters only when the view offers no drawn tree; `bytes` is passed to the
// tree either way.
void ExplorerNavigator::setMeasure(const std::string& measure, bool bytes) {
  measure_ = measure;
  bytes_ = bytes;
  invalidate();
}

void ExplorerNavigator::invalidate() {
  // Set before the signals go out, so a listener that calls tree() gets the new one.
  stale_ = true;
  drilled_ = ExplorerTree::root;
  selected_ = -1;
  highlighted_.clear();
  // The steps hold entry numbers of the old tree, which may name other nodes in the new one.
  history_.clear();
  emit drilledChanged(drilled_);
  emit selectionChanged(selected_);
}

const ExplorerTree& ExplorerNavigator::tree() {
  const Graph* graph = shownGraph();
  if (stale_ || graph != treeGraph_) {
    // The view's own graph is the input when it has one; otherwise the shown graph serves as both.
    const Graph* input = view_->graph() ? view_->graph() : graph;
    // The tree the view drew, when it tells: its own nodes (groups of a hierarchy built from
    // attributes or subgraphs) may have lost their edges to their children.
    const GlGraphComposite* composite = view_->getScene()->getGlGraphComposite();
    const DrawnTree* drawn = composite ? composite->drawnTree() : nullptr;
    tree_ = !graph  ? ExplorerTree()
            : drawn ? ExplorerTree(*graph, *input, *drawn, bytes_)
                    : ExplorerTree(*graph, *input, measure_, bytes_);
    treeGraph_ = graph;
    stale_ = false;
  }
  return tree_;
}

int ExplorerNavigator::entryAt(const QPointF& point) {
  const node n = view_->getScene()->pickNode(point);
  return n.isValid() ? tree().entryOf(n) : -1;
}

QString ExplorerNavigator::tooltipAt(const QPointF& point) {
  const int entry = entryAt(point);
  return entry > 0 ? tree().tooltip(entry) : QString();
}

// Gives the box around the node's centre: a centre of (10, 20) and a size of 4 by 6 make min (8,
// 17) and max (12, 23).
bool ExplorerNavigator::cellOf(int entry, Coord& min, Coord& max) const {
  Graph* graph = shownGraph();
  if (!graph || entry <= ExplorerTree::root || entry >= tree_.size()) return false;
  const node n = tree_.nodeOf(entry);
  if (!graph->isElement(n)) return false;
  auto* layout = graph->getProperty(ViewLayout);
  auto* size = graph->getProperty(ViewSize);
  if (!layout || !size) return false;
  const Coord c = layout->getNodeValue(n);
  const Size s = size->getNodeValue(n);
  min = Coord(c.x - s.w / 2, c.y - s.h / 2);
  max = Coord(c.x + s.w / 2, c.y + s.h / 2);
  return true;
}

// Reached through ZoomStep, for a new zoom as well as for undo and redo. The root, or an entry
// without a cell, shows the whole picture.
void ExplorerNavigator::showEntry(int entry) {
  drilled_ = entry;
  Coord min, max;
  if (entry > ExplorerTree::root && cellOf(entry, min, max))
    view_->getScene()->zoomToSceneRect(min, max);
  else
    view_->getScene()->centerScene();
  view_->draw();
  emit drilledChanged(drilled_);
}

void ExplorerNavigator::drillTo(int entry) {
  // Rebuilds a stale tree, so that the range check below uses its present size.
  tree();
  if (entry < 0 || entry >= tree_.size() || entry == drilled_) return;
  // push() calls redo() at once, which does the zoom; calling showEntry() here too would do it
  // twice. The stack takes ownership of the step.
  history_.push(new ZoomStep(this, drilled_, entry));
}

void ExplorerNavigator::drillUp() {
  if (drilled_ > ExplorerTree::root) drillTo(tree().parent(drilled_));
}

void ExplorerNavigator::select(int entry) {
  tree();
  // The root and numbers past the end mean no selection. The signal goes out even when the
  // selection stays the same.
  if (entry >= tree_.size() || entry == ExplorerTree::root) entry = -1;
  selected_ = entry;
  view_->draw();
  emit selectionChanged(selected_);
}

void ExplorerNavigator::highlight(std::vector<int> entries) {
  highlighted_ = std::move(entries);
  nextMatch_ = 0;
  view_->draw();
}

void ExplorerNavigator::centreNextMatch() {
  if (highlighted_.empty()) return;
  // Wraps round: three matches are visited as 0, 1, 2, 0.
  const int entry = highlighted_[nextMatch_ % highlighted_.size()];
  ++nextMatch_;
  centreOn(entry);
  select(entry);
}

void ExplorerNavigator::centreOn(int entry) {
  Coord min, max;
  if (!cellOf(entry, min, max)) return;
  view_->getScene()->getCamera().setCenter(Coord((min.x + max.x) / 2, (min.y + max.y) / 2));
  view_->draw();
}

bool ExplorerNavigator::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
  case QEvent::ToolTip: {
    auto* help = static_cast<QHelpEvent*>(event);
    const QString text = tooltipAt(help->pos());
    if (text.isEmpty())
      QToolTip::hideText();
    else
      QToolTip::showText(help->globalPos(), text, static_cast<QWidget*>(watched));
    return true;
  }
  case QEvent::MouseButtonDblClick: {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) break;
    const int entry = entryAt(mouse->localPos());
    if (entry < 0) break;
    select(entry);
    drillTo(entry);
    return true;
  }
  case QEvent::KeyPress: {
    auto* key = static_cast<QKeyEvent*>(event);
    const ExplorerTree& t = tree();
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (selected_ > 0) drillTo(selected_);
      // Without a selection Enter is left to the widget, while Backspace counts as handled even at
      // the root.
      return selected_ > 0;
    case Qt::Key_Backspace:
      drillUp();
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right: {
      if (selected_ <= 0 || key->modifiers() != Qt::NoModifier) break;
      // Starts as the selected entry, so a key with nowhere to go selects it again: among siblings
      // 4, 7 and 9, Right leads from 7 to 9 and stays at 9 after that.
      int next = selected_;
      const int up = t.parent(selected_);
      const std::vector<int>& siblings = t.children(up);
      const auto at = std::find(siblings.begin(), siblings.end(), selected_) - siblings.begin();
      if (key->key() == Qt::Key_Up && up > ExplorerTree::root) next = up;
      if (key->key() == Qt::Key_Down && !t.children(selected_).empty())
        next = t.children(selected_).front();
      if (key->key() == Qt::Key_Left && at > 0) next = siblings[size_t(at - 1)];
      if (key->key() == Qt::Key_Right && size_t(at + 1) < siblings.size())
        next = siblings[size_t(at + 1)];
      select(next);
      return true;
    }
    default:
      break;
    }
    break;
  }
  default:
    break;
  }
  return QObject::eventFilter(watched, event);
}

void ExplorerNavigator::drawOverlay(GlMainWidget* widget, QPainter& painter) {
  if (stale_ && highlighted_.empty() && selected_ < 0) return;
  GlScene* scene = widget->getScene();
  const QRectF visible(QPointF(0, 0), QSizeF(widget->size()));
  auto outline = [&](int entry, const QColor& colour, qreal width) {
    Coord min, max;
    if (!cellOf(entry, min, max)) return;
    const QRectF box = QRectF(scene->sceneToScreen(min), scene->sceneToScreen(max)).normalized();
    if (!box.intersects(visible)) return;
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    // A cell under 3 pixels wide grows by 2 on each side, so a width of 1 becomes 5 and can still
    // be seen.
    painter.drawRect(box.width() < 3 ? box.adjusted(-2, -2, 2, 2) : box);
  };
  // Only what is on screen is drawn; a few thousand outlines at most.
  size_t drawn = 0;
  for (int entry : highlighted_) {
    if (++drawn > 5000) break;
    outline(entry, QColor(255, 140, 0), 2);
  }
  // Drawn last, to lie over a match outline on the same cell.
  if (selected_ > 0) outline(selected_, QColor(0, 90, 255), 3);
}

} // namespace kst::workspace
