/*
 * Keeps the drawable data of one graph in step with that graph. Graph and property events only set
 * stale flags in the SceneData and then call the change handler; the data itself is brought up to
 * date later, through SceneData::update, when sceneData() or in some cases getBoundingBox() asks
 * for it. observed_ records what the composite registered with, so that stopObserving can undo
 * just those registrations before a new round.
 */
#include "kestrin/GlGraphComposite.h"

#include "LayoutBounds.h"
#include "SceneData.h"

#include <kestrin/Graph.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace kst {

namespace {

bool isDrawnProperty(const std::string& name) {
  return std::find(std::begin(DrawnPropertyNames), std::end(DrawnPropertyNames), name) !=
         std::end(DrawnPropertyNames);
}

// A node value of one of these properties makes only the labels stale in treatEvents, and an edge
// value makes nothing stale.
bool isLabelProperty(const std::string& name) {
  return name == ViewLabel.view() || name == ViewLabelColor.view() || name == ViewFontSize.view() ||
         name == ViewLabelPaths.view() || name == ViewLabelPathsSize.view();
}

// A non-empty default counts even if no edge takes it, and one stored non-default value is enough,
// whatever it holds. A null graph or a missing layout means no bends.
bool hasBends(const Graph* graph) {
  const LayoutProperty* layout = graph ? graph->findProperty(ViewLayout) : nullptr;
  if (!layout) return false;
  bool any = !layout->getEdgeDefaultValue().empty();
  layout->forEachNonDefaultEdge([&](edge, const CoordVector&) { any = true; });
  return any;
}

} // namespace

void GlGraphComposite::setDrawnTree(std::shared_ptr<const DrawnTree> tree) {
  drawnTree_ = std::move(tree);
  data_->nodesStale = true; // a window's band is found through the tree
}

GlGraphComposite::GlGraphComposite(Graph* graph)
    : graph_(graph), data_(std::make_unique<SceneData>()) {
  observeGraph();
}

// The observables hold a pointer to this object, so it must be unregistered before it goes.
GlGraphComposite::~GlGraphComposite() {
  stopObserving();
}

// Registers from scratch, so it can be called again without registering twice. With a null graph
// it only drops the old registrations.
void GlGraphComposite::observeGraph() {
  stopObserving();
  if (!graph_) return;
  graph_->addObserver(this);
  observed_.push_back(graph_);
  for (std::string_view name : DrawnPropertyNames) {
    if (PropertyInterface* p = graph_->getProperty(std::string(name))) {
      p->addObserver(this);
      observed_.push_back(p);
    }
  }
}

// Goes by observed_ and not by graph_, which setGraph has already overwritten at this point.
void GlGraphComposite::stopObserving() {
  for (const Observable* o : observed_)
    o->removeObserver(this);
  observed_.clear();
}

// graph_ must be set before observeGraph, which reads it. The handler runs last, so that one which
// draws at once finds the data already marked stale.
void GlGraphComposite::setGraph(Graph* graph) {
  if (graph == graph_) return;
  graph_ = graph;
  observeGraph();
  data_->markAllStale();
  changed();
}

void GlGraphComposite::setRenderingParameters(const GlGraphRenderingParameters& parameters) {
  // Compared before the assignment below overwrites the old value.
  bool reorder = parameters.isElementZOrdered() != parameters_.isElementZOrdered();
  parameters_ = parameters;
  if (reorder) data_->markAllStale();
  changed();
}

void GlGraphComposite::changed() {
  if (changeHandler_) changeHandler_();
}

// Gathers a batch of events into flags, so that observers are registered again and the handler is
// called at most once per batch.
void GlGraphComposite::treatEvents(const std::vector<Event>& events) {
  bool reobserve = false, any = false;
  for (const Event& event : events) {
    Observable* sender = event.sender();
    if (event.type() == Event::KST_DELETE) {
      // A deleted sender must leave the list first, or a later stopObserving would call into it.
      observed_.erase(std::remove(observed_.begin(), observed_.end(), sender), observed_.end());
      if (sender == graph_) {
        graph_ = nullptr;
        stopObserving();
      }
      data_->markAllStale();
      any = true;
      continue;
    }
    any = true;
    if (const GraphEvent* ge = event.asGraphEvent()) {
      switch (ge->getType()) {
      case GraphEvent::KST_ADD_NODE:
      case GraphEvent::KST_DEL_NODE:
      case GraphEvent::KST_ADD_NODES:
        data_->markAllStale();
        break;
      case GraphEvent::KST_ADD_EDGE:
      case GraphEvent::KST_DEL_EDGE:
      case GraphEvent::KST_ADD_EDGES:
      case GraphEvent::KST_REVERSE_EDGE:
      case GraphEvent::KST_AFTER_SET_ENDS:
        data_->edgesStale = true;
        break;
      case GraphEvent::KST_ADD_LOCAL_PROPERTY:
      case GraphEvent::KST_ADD_INHERITED_PROPERTY:
      case GraphEvent::KST_AFTER_DEL_LOCAL_PROPERTY:
      case GraphEvent::KST_AFTER_DEL_INHERITED_PROPERTY:
        // The name may now stand for another property object, so observers are attached anew, but
        // only after the loop.
        if (isDrawnProperty(ge->getPropertyName())) {
          reobserve = true;
          data_->markAllStale();
        }
        break;
      default:
        break;
      }
    } else if (const PropertyEvent* pe = event.asPropertyEvent()) {
      const std::string& name = pe->getProperty()->getName();
      bool nodeEvent = pe->getType() == PropertyEvent::KST_AFTER_SET_NODE_VALUE ||
                       pe->getType() == PropertyEvent::KST_AFTER_SET_ALL_NODE_VALUE;
      if (nodeEvent) {
        if (isLabelProperty(name)) {
          data_->labelsStale = true;
        } else {
          data_->nodesStale = true;
          data_->labelsStale = true;
          // Edges run between their ends' outlines.
          if (name == ViewLayout.view() || name == ViewSize.view() || name == ViewShape.view())
            data_->edgesStale = true;
        }
      } else if (!isLabelProperty(name)) {
        // Reached by every property event other than the two node events tested above.
        data_->edgesStale = true;
      }
    }
  }
  if (reobserve) observeGraph();
  if (any) changed();
}

const SceneData& GlGraphComposite::sceneData() const {
  data_->update(graph_, parameters_.isElementZOrdered(), parameters_.isDisplayEdges(), true,
                drawnTree_.get());
  return *data_;
}

const SceneData& SceneDataAccess::of(const GlGraphComposite& composite) {
  return composite.sceneData();
}

// Updates the data first, so that pending changes already count in the sum.
unsigned long long GlGraphComposite::dataVersion() const {
  const SceneData& d = sceneData();
  return d.nodesVersion + d.edgesVersion + d.labelsVersion;
}

// On false, min and max are left as they were.
bool GlGraphComposite::getBoundingBox(Coord& min, Coord& max) const {
  if (!graph_) return false;
  // Labels take no room in the box, and edges without bends run between their ends' centres,
  // inside their boxes: the box comes from the layout itself, without the drawable data,
  // unless an edge may leave the nodes' box (bends, or an end drawn as a polygon, whose
  // outline need not hold its centre).
  bool anyPolygon = false;
  const BoundsBox box = nodeBounds(*graph_, anyPolygon);
  if (parameters_.isDisplayEdges() && (anyPolygon || hasBends(graph_))) {
    data_->update(graph_, parameters_.isElementZOrdered(), true, false, drawnTree_.get());
    if (!data_->hasBounds) return false;
    min = data_->min;
    max = data_->max;
    return true;
  }
  if (!box.any) return false;
  min = box.min;
  max = box.max;
  return true;
}

} // namespace kst
