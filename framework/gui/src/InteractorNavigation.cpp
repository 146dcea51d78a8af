/*
 * Turns mouse, wheel and keyboard events on a GlMainWidget into pans and zooms of its scene,
 * followed by a redraw. eventFilter() sorts the events into mouseEvent(), keyEvent() or a node
 * tooltip; true consumes an event and false lets it travel on. A pan lives in dragging_ and
 * lastPosition_ from press to release.
 */
#include "kestrin/InteractorNavigation.h"

#include "InteractorSupport.h"

#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/VisualProperties.h>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

namespace kst {

InteractorNavigation::InteractorNavigation(const PluginContext*) {
  setActionText(tr("Navigate in the view"),
                tr("Navigate: drag to pan, wheel to zoom, double-click to centre or to zoom onto "
                   "a node; arrow keys, + and - and Home from the keyboard"));
  setActionIconPath(":/kestrin/gui/icons/32/interactor_navigation.png");
  setPriority(5);
  setCursorShape(Qt::OpenHandCursor);
}

// Detaches while this class is still whole; the base destructor's second call then finds no target
// and returns.
InteractorNavigation::~InteractorNavigation() {
  uninstall();
}

bool InteractorNavigation::isCompatible(const std::string& viewName) const {
  return isGlViewName(viewName);
}

bool InteractorNavigation::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<GlMainWidget*>(watched);
  if (!widget || watched != target()) return false;
  switch (event->type()) {
  case QEvent::MouseButtonPress:
  case QEvent::MouseButtonRelease:
  case QEvent::MouseMove:
  case QEvent::MouseButtonDblClick:
  case QEvent::Wheel:
    return mouseEvent(widget, event);
  case QEvent::KeyPress:
    return keyEvent(widget, event);
  case QEvent::ToolTip: {
    auto* help = static_cast<QHelpEvent*>(event);
    const node n = widget->getScene()->pickNode(help->pos());
    if (n.isValid())
      QToolTip::showText(help->globalPos(), tooltipText(widget->getScene()->getGraph(), n), widget);
    else
      QToolTip::hideText();
    // Consumed even over empty space, so the widget does not go on to handle the tooltip request
    // itself.
    return true;
  }
  default:
    return false;
  }
}

bool InteractorNavigation::mouseEvent(GlMainWidget* widget, QEvent* event) {
  GlScene* scene = widget->getScene();
  if (event->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(event);
    // A purely horizontal scroll has no y delta, so x stands in for it.
    const int delta =
        wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
    if (delta == 0) return true;
    // Qt reports 120 units for a common wheel notch. The exponent makes steps compose: two deltas
    // of 60 zoom as much as one of 120, and -120 exactly reverses it. The pointer's position is
    // the fixed point of the zoom.
    scene->zoomBy(std::pow(WheelNotchFactor, delta / 120.0), wheel->position());
    widget->draw();
    return true;
  }
  auto* mouse = static_cast<QMouseEvent*>(event);
  switch (event->type()) {
  case QEvent::MouseButtonPress:
    // Other buttons are left unconsumed, so a right click remains available to other handlers.
    if (mouse->button() != Qt::LeftButton && mouse->button() != Qt::MiddleButton) return false;
    dragging_ = true;
    lastPosition_ = mouse->pos();
    widget->setCursor(Qt::ClosedHandCursor);
    return true;
  case QEvent::MouseMove:
    if (!dragging_) return false;
    if (!(mouse->buttons() & (Qt::LeftButton | Qt::MiddleButton))) {
      // The release went elsewhere (a grab by another window).
      dragging_ = false;
      widget->setCursor(cursor());
      return false;
    }
    // Moves by the distance since the last event, not since the press, so lastPosition_ must
    // advance each time. From (10, 10) to (14, 9) the scene shifts by (4, -1).
    scene->translateBy(mouse->pos().x() - lastPosition_.x(), mouse->pos().y() - lastPosition_.y());
    lastPosition_ = mouse->pos();
    widget->draw();
    return true;
  case QEvent::MouseButtonRelease:
    // Releasing either panning button ends the drag, even if the other is still held.
    if (!dragging_ || (mouse->button() != Qt::LeftButton && mouse->button() != Qt::MiddleButton))
      return false;
    dragging_ = false;
    widget->setCursor(cursor());
    return true;
  case QEvent::MouseButtonDblClick: {
    if (mouse->button() != Qt::LeftButton) return false;
    const node n = scene->pickNode(mouse->pos());
    if (n.isValid())
      zoomOntoNode(widget, n);
    else
      scene->centerScene();
    widget->draw();
    return true;
  }
  default:
    return false;
  }
}

bool InteractorNavigation::keyEvent(GlMainWidget* widget, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  GlScene* scene = widget->getScene();
  const Viewport viewport = scene->getViewport();
  // One key press pans a tenth of the viewport: 80 pixels when it is 800 wide.
  const double stepX = viewport.width / 10.0, stepY = viewport.height / 10.0;
  const QPointF centre(viewport.x + viewport.width / 2.0, viewport.y + viewport.height / 2.0);
  switch (key->key()) {
  case Qt::Key_Left:
    // The scene moves opposite to the arrow, so the view appears to travel in the arrow's
    // direction.
    scene->translateBy(stepX, 0);
    break;
  case Qt::Key_Right:
    scene->translateBy(-stepX, 0);
    break;
  case Qt::Key_Up:
    scene->translateBy(0, stepY);
    break;
  case Qt::Key_Down:
    scene->translateBy(0, -stepY);
    break;
  case Qt::Key_Plus:
  case Qt::Key_Equal: // "+" without shift on most layouts
    scene->zoomBy(KeyZoomFactor, centre);
    break;
  case Qt::Key_Minus:
    // The reciprocal factor lets a minus undo a plus around the same centre.
    scene->zoomBy(1 / KeyZoomFactor, centre);
    break;
  case Qt::Key_Home:
    scene->centerScene();
    break;
  default:
    // Returns before the redraw, leaving unhandled keys to the widget.
    return false;
  }
  widget->draw();
  return true;
}

void InteractorNavigation::zoomOntoNode(GlMainWidget* widget, node n) {
  Coord min, max;
  // min and max are set only on success; without a box the camera stays as it is.
  if (!nodeBox(widget->getScene()->getGraph(), n, min, max)) return;
  // A margin around the node, so that its neighbourhood stays in sight.
  const Coord centre = (min + max) * 0.5f;
  // Half the box enlarged by 1.3: a node 2 wide is shown in a rectangle 2.6 wide.
  const Coord half = (max - min) * (0.5f * 1.3f);
  widget->getScene()->zoomToSceneRect(centre - half, centre + half);
}

// Builds rich text: the label, or "node" and the id when it is empty, then one line per property
// up to MaxTooltipProperties, and a count of the rest. Graph text is escaped so that a "<" in it
// is not read as markup.
QString InteractorNavigation::tooltipText(const Graph* graph, node n) {
  if (!graph || !n.isValid()) return QString();
  QString text;
  if (const PropertyInterface* label = graph->getProperty(ViewLabel.name)) {
    const std::string value = label->getNodeStringValue(n);
    if (!value.empty())
      text = QStringLiteral("<b>%1</b>").arg(QString::fromStdString(value).toHtmlEscaped());
  }
  if (text.isEmpty()) text = QStringLiteral("<b>%1</b>").arg(tr("node %1").arg(n.id));
  int shown = 0, hidden = 0;
  for (const std::string& name : graph->propertyNames()) {
    // Searching backwards from position 0 tests only the start of the name, which leaves out
    // properties prefixed "view".
    if (name.rfind("view", 0) == 0) continue;
    if (shown == MaxTooltipProperties) {
      ++hidden;
      continue;
    }
    QString value = QString::fromStdString(graph->getProperty(name)->getNodeStringValue(n));
    // The cut leaves room for the ellipsis, so the result is exactly MaxTooltipValueLength long.
    // It comes before escaping, which could otherwise be split inside an entity.
    if (value.size() > MaxTooltipValueLength)
      value = value.left(MaxTooltipValueLength - 1) + QChar(0x2026);
    // Passing both strings to one arg() call substitutes them together, so a "%2" inside a
    // property name stays literal.
    text += QStringLiteral("<br>%1: %2")
                .arg(QString::fromStdString(name).toHtmlEscaped(), value.toHtmlEscaped());
    ++shown;
  }
  if (hidden > 0) text += QStringLiteral("<br><i>%1</i>").arg(tr("and %n more", nullptr, hidden));
  return text;
}

KST_PLUGIN(InteractorNavigation)

} // namespace kst
