// A shown GlMainWidget on a scene of a graph of our own, and real input events for it.
#pragma once

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace kst::test {

// Owns the graph, the scene and the widget, and sends events straight to the widget, so a test can
// act on it and then read the graph or the picture.
class GlTestWidget {
public:
  // The scene gets its graph composite before the widget is made on it. Waiting for exposure
  // matters because a window that is not yet exposed may not have painted. The check is an EXPECT
  // because GoogleTest's ASSERT macros cannot be used in a constructor.
  explicit GlTestWidget(int width = 400, int height = 300) : graph_(newGraph()) {
    layout_ = graph_->getProperty<LayoutProperty>("viewLayout");
    size_ = graph_->getProperty<SizeProperty>("viewSize");
    scene_.setGlGraphComposite(std::make_unique<GlGraphComposite>(graph_.get()));
    widget_ = std::make_unique<GlMainWidget>(nullptr, &scene_);
    widget_->resize(width, height);
    widget_->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget_.get()));
    settle();
  }

  Graph* graph() const { return graph_.get(); }
  GlScene& scene() { return scene_; }
  GlMainWidget* widget() const { return widget_.get(); }
  LayoutProperty* layout() const { return layout_; }

  node addNode(const Coord& position, const Size& size = Size(1, 1, 1)) {
    node n = graph_->addNode();
    layout_->setNodeValue(n, position);
    size_->setNodeValue(n, size);
    return n;
  }

  // Lets pending repaints and events run.
  void settle() {
    // Handling one event can post another, so a single pass might leave work behind.
    for (int i = 0; i < 3; ++i)
      QApplication::processEvents();
  }

  // The picture as drawn now, overlays included.
  QImage grab() {
    settle();
    // RGB32 ignores alpha, so pictures compare by colour alone.
    return widget_->grabFramebuffer().convertToFormat(QImage::Format_RGB32);
  }

  // The held buttons are passed in, because a drag is recognised by the buttons in the move event.
  void move(const QPoint& position, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, position, widget_->mapToGlobal(position), Qt::NoButton,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(widget_.get(), &event);
  }

  void drag(const QPoint& from, const QPoint& to, Qt::MouseButton button = Qt::LeftButton) {
    QTest::mousePress(widget_.get(), button, Qt::NoModifier, from);
    // The halfway stop gives the widget two moves with the button down, not one jump.
    move((from + to) / 2, button);
    move(to, button);
    QTest::mouseRelease(widget_.get(), button, Qt::NoModifier, to);
  }

  // Only the angle delta is filled in; Qt counts 120 for one notch of a common mouse wheel.
  void wheel(const QPoint& position, int delta) {
    QWheelEvent event(QPointF(position), QPointF(widget_->mapToGlobal(position)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget_.get(), &event);
  }

private:
  // Members are destroyed in reverse order: the widget goes before the scene it shows, and the
  // scene before the graph. The two property pointers belong to the graph.
  std::unique_ptr<Graph> graph_;
  LayoutProperty* layout_;
  SizeProperty* size_;
  GlScene scene_;
  std::unique_ptr<GlMainWidget> widget_;
};

inline double distance(const QPointF& a, const QPointF& b) {
  return std::hypot(a.x() - b.x(), a.y() - b.y());
}

inline double distance(const Coord& a, const Coord& b) {
  return (a - b).norm();
}

} // namespace kst::test
