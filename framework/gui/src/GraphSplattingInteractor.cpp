/*
 * Paints a density map of the graph's nodes over a GL widget and leaves mouse and keyboard to a
 * navigation interactor installed on the same target. Each paint builds a key from the graph,
 * camera, viewport and a change counter, and computes the image again only when the key differs
 * from the cached one. Setters and the watcher's notifications raise that counter, which is how
 * new settings or data reach the picture. The settings panel is built on demand and calls the same
 * setters as code does.
 */
#include "kestrin/GraphSplattingInteractor.h"

#include "InteractorSupport.h"

#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/InteractorNavigation.h>
#include <kestrin/PluginLister.h>
#include <kestrin/VisualProperties.h>

#include <QComboBox>
#include <QFormLayout>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

namespace kst {

// Listens to the shown graph, its "viewLayout" and the weight property, and tells the
// interactor when the map is stale. Holds no pointer past the sender's deletion.
class GraphSplattingInteractor::GraphWatcher : public Observable {
public:
  explicit GraphWatcher(GraphSplattingInteractor* owner) : owner_(owner) {}
  ~GraphWatcher() override { stop(); }

  const Graph* graph() const { return graph_; }

  // Looks the properties up by name each time, so calling it again with the same graph picks up
  // properties that were added or replaced. A null graph just ends the listening.
  void watch(const Graph* graph, const std::string& weightName) {
    stop();
    graph_ = graph;
    if (!graph_) return;
    graph_->addListener(this);
    layout_ = graph_->getProperty(ViewLayout.name);
    if (layout_) layout_->addListener(this);
    if (!weightName.empty()) {
      weight_ = graph_->getProperty(weightName);
      // When the weight name is that of the layout, both pointers are the same property, which is
      // already being listened to.
      if (weight_ && weight_ != layout_) weight_->addListener(this);
    }
  }

  // May be called repeatedly: the pointers are null afterwards, so a second call does nothing.
  void stop() {
    if (graph_) graph_->removeListener(this);
    if (layout_) layout_->removeListener(this);
    if (weight_) weight_->removeListener(this);
    graph_ = nullptr;
    layout_ = weight_ = nullptr;
  }

  void treatEvent(const Event& event) override {
    if (event.type() == Event::KST_DELETE) {
      // The sender is being destroyed: forget it without calling it.
      if (event.sender() == graph_) graph_ = nullptr;
      // Separate tests rather than a chain, because one property can be both layout and weight and
      // then both pointers must go.
      if (event.sender() == layout_) layout_ = nullptr;
      if (event.sender() == weight_) weight_ = nullptr;
      owner_->graphChanged(true);
      return;
    }
    if (const GraphEvent* graphEvent = event.asGraphEvent()) {
      switch (graphEvent->getType()) {
      case GraphEvent::KST_ADD_LOCAL_PROPERTY:
      case GraphEvent::KST_AFTER_DEL_LOCAL_PROPERTY:
      case GraphEvent::KST_ADD_INHERITED_PROPERTY:
      case GraphEvent::KST_AFTER_DEL_INHERITED_PROPERTY:
        // The set of properties changed, so the names may now lead to other objects and must be
        // looked up again.
        owner_->graphChanged(true);
        return;
      case GraphEvent::KST_ADD_NODE:
      case GraphEvent::KST_DEL_NODE:
      case GraphEvent::KST_ADD_NODES:
        // Nodes change the points of the map but not which properties are listened to, so no new
        // lookup is needed.
        owner_->graphChanged(false);
        return;
      default:
        // Other graph events, such as those about edges, leave the map as it is: it is made from
        // node positions and weights.
        return;
      }
    }
    if (event.asPropertyEvent()) owner_->graphChanged(false);
  }

private:
  GraphSplattingInteractor* owner_;
  const Graph* graph_ = nullptr;
  PropertyInterface* layout_ = nullptr;
  PropertyInterface* weight_ = nullptr;
};

GraphSplattingInteractor::GraphSplattingInteractor(const PluginContext*)
    : watcher_(std::make_unique<GraphWatcher>(this)) {
  setActionText(tr("Node density"),
                tr("Graph splatting: shows where the nodes are dense as a colour map; drag, "
                   "wheel and keys navigate as usual"));
  setActionIconPath(":/kestrin/gui/icons/32/interactor_splatting.png");
  setPriority(1);
  setCursorShape(Qt::OpenHandCursor);
}

GraphSplattingInteractor::~GraphSplattingInteractor() {
  // Takes the overlay off the widget while this object is still whole. It uses watcher_, so it has
  // to run before the reset.
  uninstall();
  watcher_.reset();
  delete configurationWidget_.data();
}

bool GraphSplattingInteractor::isCompatible(const std::string& viewName) const {
  return isGlViewName(viewName);
}

void GraphSplattingInteractor::install(QObject* target) {
  // Installing on the current target again keeps the navigation and the cached image. On a target
  // that is not a GlMainWidget only the base class's installation takes place.
  if (target == this->target()) return;
  uninstall();
  Interactor::install(target);
  auto* widget = qobject_cast<GlMainWidget*>(target);
  if (!widget) return;
  navigation_ = std::make_unique<InteractorNavigation>();
  navigation_->install(target);
  watch(widget->getScene()->getGraph());
  cacheValid_ = false;
  widget->addOverlay(this);
  widget->draw();
}

void GraphSplattingInteractor::uninstall() {
  // The widget is found through target(), so the base class's uninstall() comes last. If the
  // widget has already been destroyed, target() is null and the overlay steps are skipped.
  if (auto* widget = qobject_cast<GlMainWidget*>(target())) {
    widget->removeOverlay(this);
    widget->draw();
  }
  navigation_.reset();
  watcher_->stop();
  Interactor::uninstall();
}

void GraphSplattingInteractor::setRadius(double pixels) {
  // A radius that is not finite becomes 24, then the value is limited to 1 to 500: 0.2 gives 1 and
  // 900 gives 500.
  pixels = std::clamp(std::isfinite(pixels) ? pixels : 24.0, 1.0, 500.0);
  if (pixels == parameters_.radius) return;
  parameters_.radius = pixels;
  if (radiusSpinBox_) {
    // The spin box holds whole pixels. For a radius of 10.4 it shows 10, and without the blocker
    // its signal would call setRadius(10) and overwrite the 10.4.
    QSignalBlocker block(radiusSpinBox_);
    radiusSpinBox_->setValue(int(std::lround(pixels)));
  }
  settingsChanged();
}

void GraphSplattingInteractor::setWeightProperty(const std::string& name) {
  if (name == weightProperty_) return;
  weightProperty_ = name;
  // Listens to the new weight property in place of the old one, on the same graph.
  watch(watcher_->graph());
  refreshWeightChoices();
  settingsChanged();
}

void GraphSplattingInteractor::setColorScale(SplatColorScale scale) {
  if (scale == parameters_.scale) return;
  parameters_.scale = scale;
  if (colorScaleComboBox_) {
    QSignalBlocker block(colorScaleComboBox_);
    colorScaleComboBox_->setCurrentIndex(int(scale));
  }
  settingsChanged();
}

void GraphSplattingInteractor::settingsChanged() {
  // The counter is part of the cache key, so it must go up for the repaint to compute a new image.
  ++changes_;
  if (auto* widget = qobject_cast<GlMainWidget*>(target())) widget->draw();
}

void GraphSplattingInteractor::watch(const Graph* graph) {
  watcher_->watch(graph, weightProperty_);
  ++changes_;
  refreshWeightChoices();
}

void GraphSplattingInteractor::graphChanged(bool propertiesChanged) {
  // True only if no change has come since the last computed image. With an image made at count 7,
  // the first event finds 7, raises it to 8 and asks for a repaint; the second finds 8 and asks
  // for none, as one is already pending.
  const bool wasCurrent = cacheValid_ && cacheKey_.changes == changes_;
  ++changes_;
  if (propertiesChanged) {
    // Properties appeared or went: follow "viewLayout" and the weight under their names.
    // Deferred, since the graph is in the middle of notifying.
    QMetaObject::invokeMethod(
        this, [this] { watch(watcher_->graph()); }, Qt::QueuedConnection);
  }
  // One repaint per burst of changes, not one per changed value.
  if (wasCurrent)
    if (auto* widget = qobject_cast<GlMainWidget*>(target())) widget->draw();
}

QImage GraphSplattingInteractor::computeOverlay(const GlScene& scene) const {
  const Viewport viewport = scene.getViewport();
  const QSize size(viewport.width, viewport.height);
  const Graph* graph = scene.getGraph();
  std::vector<QPointF> points;
  // Stays empty without a numeric weight property; otherwise it holds one entry per point, in the
  // same order.
  std::vector<float> weights;
  const auto* layout = graph ? graph->findProperty(ViewLayout) : nullptr;
  if (layout) {
    const PropertyInterface* weight =
        weightProperty_.empty() ? nullptr : graph->getProperty(weightProperty_);
    const auto* doubles = dynamic_cast<const DoubleProperty*>(weight);
    const auto* integers = dynamic_cast<const IntegerProperty*>(weight);
    const std::vector<node>& nodes = graph->nodes();
    points.reserve(nodes.size());
    if (doubles || integers) weights.reserve(nodes.size());
    for (node n : nodes) {
      // Positions are projected to screen pixels first, so the kernel radius is in pixels whatever
      // the zoom.
      points.push_back(scene.sceneToScreen(layout->getNodeValue(n)));
      if (doubles)
        weights.push_back(float(doubles->getNodeValue(n)));
      else if (integers)
        weights.push_back(float(integers->getNodeValue(n)));
    }
  }
  return renderDensityMap(points, weights, size, parameters_);
}

void GraphSplattingInteractor::drawOverlay(GlMainWidget* widget, QPainter& painter) {
  GlScene* scene = widget->getScene();
  // The scene may have been given another graph since the last paint. This has to precede the key,
  // because watch() raises changes_.
  if (scene->getGraph() != watcher_->graph()) watch(scene->getGraph());
  CacheKey key;
  key.graph = scene->getGraph();
  key.center = scene->getCamera().getCenter();
  key.zoom = scene->getCamera().getZoom();
  key.viewport = scene->getViewport();
  key.dataVersion = scene->getGlGraphComposite() ? scene->getGlGraphComposite()->dataVersion() : 0;
  key.changes = changes_;
  if (!cacheValid_ || !(key == cacheKey_)) {
    overlay_ = computeOverlay(*scene);
    ++computations_;
    cacheKey_ = key;
    cacheValid_ = true;
  }
  // Screen coordinates are widget coordinates.
  if (!overlay_.isNull()) painter.drawImage(QPointF(0, 0), overlay_);
}

QWidget* GraphSplattingInteractor::configurationWidget() const {
  if (!configurationWidget_) buildConfigurationWidget();
  return configurationWidget_;
}

void GraphSplattingInteractor::buildConfigurationWidget() const {
  // The panel is built from a const getter, but its signals must call setters that are not const.
  auto* self = const_cast<GraphSplattingInteractor*>(this);
  auto* widget = new QWidget();
  widget->setObjectName("GraphSplattingConfiguration");
  widget->setWindowTitle(tr("Node density"));
  auto* form = new QFormLayout(widget);

  radiusSpinBox_ = new QSpinBox(widget);
  radiusSpinBox_->setObjectName("radiusSpinBox");
  radiusSpinBox_->setRange(1, 500);
  radiusSpinBox_->setSuffix(tr(" px"));
  radiusSpinBox_->setValue(int(std::lround(parameters_.radius)));
  radiusSpinBox_->setToolTip(tr("Radius of each node's kernel on the screen"));
  form->addRow(tr("Radius"), radiusSpinBox_);

  weightComboBox_ = new QComboBox(widget);
  weightComboBox_->setObjectName("weightComboBox");
  weightComboBox_->setToolTip(tr("Numeric node property that weights each node"));
  form->addRow(tr("Weight"), weightComboBox_);

  colorScaleComboBox_ = new QComboBox(widget);
  colorScaleComboBox_->setObjectName("colorScaleComboBox");
  colorScaleComboBox_->addItems(splatColorScaleNames());
  colorScaleComboBox_->setCurrentIndex(int(parameters_.scale));
  form->addRow(tr("Colour scale"), colorScaleComboBox_);

  // Set before the choices are filled in, since refreshWeightChoices() returns at once while there
  // is no panel. The signals are connected last, so filling the controls does not call the
  // setters.
  configurationWidget_ = widget;
  refreshWeightChoices();

  connect(radiusSpinBox_, QOverload<int>::of(&QSpinBox::valueChanged), self,
          [self](int value) { self->setRadius(value); });
  // activated is emitted only when the user picks an entry, so refilling the list leaves the
  // weight alone. "None" is recognised by its index 0, not its text, so translation does not
  // matter and a property of that name can still be chosen.
  connect(weightComboBox_, QOverload<int>::of(&QComboBox::activated), self, [self](int index) {
    self->setWeightProperty(index <= 0 ? std::string()
                                       : self->weightComboBox_->itemText(index).toStdString());
  });
  connect(colorScaleComboBox_, QOverload<int>::of(&QComboBox::currentIndexChanged), self,
          [self](int index) {
            if (index >= 0) self->setColorScale(SplatColorScale(index));
          });
}

void GraphSplattingInteractor::refreshWeightChoices() const {
  if (!configurationWidget_ || !weightComboBox_) return;
  QSignalBlocker block(weightComboBox_);
  weightComboBox_->clear();
  weightComboBox_->addItem(tr("None"));
  // Index 0 is "None", so 0 after the loop means that the chosen weight was not found or that
  // there is none.
  int current = 0;
  if (const Graph* graph = watcher_->graph()) {
    for (const std::string& name : graph->propertyNames()) {
      const PropertyInterface* property = graph->getProperty(name);
      if (!dynamic_cast<const DoubleProperty*>(property) &&
          !dynamic_cast<const IntegerProperty*>(property))
        continue;
      // Glyph ids and font sizes are integers but no weights.
      if (name == ViewShape.view() || name == ViewFontSize.view()) continue;
      weightComboBox_->addItem(QString::fromStdString(name));
      if (name == weightProperty_) current = weightComboBox_->count() - 1;
    }
  }
  if (current == 0 && !weightProperty_.empty()) {
    // A chosen weight the graph does not (yet) have stays visible as chosen.
    weightComboBox_->addItem(QString::fromStdString(weightProperty_));
    // With None and degree listed and a missing weight "age", "age" is appended at index 2 and
    // selected.
    current = weightComboBox_->count() - 1;
  }
  weightComboBox_->setCurrentIndex(current);
}

KST_PLUGIN(GraphSplattingInteractor)

} // namespace kst
