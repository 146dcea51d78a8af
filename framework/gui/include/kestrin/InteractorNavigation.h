// "InteractorNavigation": moving about a GL view with mouse and keyboard.
//
// Installed on a GlMainWidget (other targets are ignored):
//  - drag with the left or middle button: the picture follows the mouse;
//  - wheel: zoom about the point under the cursor (one notch = a factor of 1.2; trackpads'
//    finer deltas zoom proportionally);
//  - arrow keys: pan by a tenth of the viewport (the view moves in the arrow's direction);
//    "+" and "-": zoom about the viewport's centre; Home: fit the whole graph;
//  - double-click: on a node, zoom so that the node fills most of the view; on empty space,
//    fit the whole graph;
//  - hover tooltip: the node's "viewLabel" and the values of its other properties whose names
//    do not begin with "view" (at most `MaxTooltipProperties`, the rest summarised; long values
//    cut).
// Each camera change asks the widget for one repaint; Qt coalesces them, so dragging stays
// smooth however large the graph is (picking happens only for tooltips and double-clicks).
#pragma once

// moc cannot parse the C++20 standard headers that the core includes.
#ifndef Q_MOC_RUN
#include <kestrin/Element.h>
#endif
#include <kestrin/Interactor.h>

#include <QPoint>
#include <QString>

class QEvent;

namespace kst {

class Graph;
class GlMainWidget;

class InteractorNavigation : public Interactor {
  Q_OBJECT
public:
  explicit InteractorNavigation(const PluginContext* context = nullptr);
  ~InteractorNavigation() override;

  KST_PLUGIN_INFORMATION("InteractorNavigation", "Kestrin Team", "20/12/2026",
                         "Pan, zoom and centre the view", "1.0", "Navigation")

  bool isCompatible(const std::string& viewName) const override;

  static constexpr double WheelNotchFactor = 1.2;
  static constexpr double KeyZoomFactor = 1.25;
  static constexpr int MaxTooltipProperties = 12;
  static constexpr int MaxTooltipValueLength = 80;

  // The text of the hover tooltip of `n` in `graph`.
  static QString tooltipText(const Graph* graph, node n);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool mouseEvent(GlMainWidget* widget, QEvent* event);
  bool keyEvent(GlMainWidget* widget, QEvent* event);
  void zoomOntoNode(GlMainWidget* widget, node n);

  bool dragging_ = false;
  QPoint lastPosition_;
};

} // namespace kst
