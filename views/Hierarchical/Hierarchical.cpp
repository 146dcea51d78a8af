// The view's life: construction, destruction, its state, its settings, its notifications and
// the reload pipeline that every one of them ends in.
#include "Hierarchical.h"

#include "HierarchicalConfigWidget.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/QuickAccessBar.h>
#include <kestrin/TreeTest.h>
#include <kestrin/VisualProperties.h>

#include <QMessageBox>

#include <algorithm>
#include <cassert>

namespace kst {

namespace {

// Releases the observer hold on every way out of a reload.
class ObserverHold {
public:
  ObserverHold() { Observable::holdObservers(); }
  ~ObserverHold() { Observable::unholdObservers(); }
  // A copy would release the same hold a second time.
  ObserverHold(const ObserverHold&) = delete;
  ObserverHold& operator=(const ObserverHold&) = delete;
};

// Null while there is no scene or no graph composite in it; callers then leave the rendering
// parameters out.
GlGraphRenderingParameters* renderingParametersOf(const GlScene* scene) {
  GlGraphComposite* composite = scene ? scene->getGlGraphComposite() : nullptr;
  return composite ? composite->getRenderingParametersPointer() : nullptr;
}

} // namespace

Hierarchical::Hierarchical(const PluginContext*) : NodeLinkDiagramComponent(nullptr) {}

Hierarchical::~Hierarchical() {
  // _tree and _original get no delete of their own; showEmptyScene likewise deletes _treemap alone
  // and then clears all three.
  delete _treemap;
}

QList<QWidget*> Hierarchical::configurationWidgets() const {
  if (!configWidget) return {};
  return {configWidget};
}

// The empty state makes a new graph start from the panel's defaults instead of an earlier graph's
// settings.
void Hierarchical::graphChanged(Graph*) {
  setState(DataSet());
}

void Hierarchical::graphChangedWithState(Graph* graph, const DataSet& state) {
  if (!configWidget) configWidget = new HierarchicalConfigWidget(this);
  // The property list offers the graph's properties before the state chooses among them.
  configWidget->widget->setWidgetParameters(graph, {});
  setState(state);
}

// Reads the nesting that state() writes: "data" holding "parameters" and "configuration". A
// missing level leaves its DataSet empty, and the empty set is still applied. The panel is made
// here if needed, because reload asserts that it exists.
void Hierarchical::setState(const DataSet& dataSet) {
  if (!configWidget) configWidget = new HierarchicalConfigWidget(this);
  _input = graph();

  DataSet data, configuration, parameters;
  if (dataSet.exist("data")) dataSet.get("data", data);
  if (data.exist("parameters")) data.get("parameters", parameters);
  if (data.exist("configuration")) data.get("configuration", configuration);

  configWidget->setData(configuration);
  if (GlGraphRenderingParameters* p = renderingParametersOf(getScene()))
    p->setParameters(parameters);
  reload(true);
}

// Gives an empty DataSet until the panel exists, which setState accepts like any other.
DataSet Hierarchical::state() const {
  if (!configWidget) return DataSet();
  DataSet configuration;
  configWidget->getData(&configuration);
  DataSet parameters;
  if (const GlGraphRenderingParameters* p = renderingParametersOf(getScene()))
    parameters = p->getParameters();
  DataSet data;
  data.set("parameters", parameters);
  data.set("configuration", configuration);
  DataSet result;
  result.set("data", data);
  return result;
}

void Hierarchical::applySettings() {
  if (!configWidget) return;
  if (configWidget->configurationChanged()) reload(false);
}

void Hierarchical::treatEvents(const std::vector<Event>& events) {
  // For a batch of deletions the senders are just forgotten, without a reload. One other event in
  // the batch leads to a full reload. An empty batch counts as deletions, since all_of is true for
  // it, and does nothing.
  const bool onlyDestructions = std::all_of(
      events.begin(), events.end(), [](const Event& e) { return e.type() == Event::KST_DELETE; });
  if (onlyDestructions) {
    for (const Event& e : events)
      observableDestroyed(e.sender());
    return;
  }
  reload(true);
}

void Hierarchical::observableDestroyed(Observable* object) {
  // There is no removeObserver here, unlike in stopObserving: the object is going away, and its
  // address serves merely as the key to erase.
  objObserved.erase(object);
}

void Hierarchical::stopObserving() {
  for (Observable* o : objObserved)
    o->removeObserver(this);
  objObserved.clear();
}

// The order matters: observing ends and the scene is given no graph before _treemap is deleted, so
// neither is left with a graph that is gone.
void Hierarchical::showEmptyScene() {
  stopObserving();
  loadGraphOnScene(nullptr);
  delete _treemap;
  _treemap = _tree = _original = nullptr;
  // An invalid node or edge in these maps means that there is no counterpart, the same mark reload
  // looks for below.
  nkst2trm.setAll(node());
  ntrm2kst.setAll(node());
  ekst2trm.setAll(edge());
  etrm2kst.setAll(edge());
  if (configWidget) configWidget->widget->setWidgetParameters(nullptr, {});
  drawNeeded();
}

void Hierarchical::showDisplayedGraph() {
  getScene()->getGlGraphComposite()->setGraph(_treemap);
}

void Hierarchical::reload(bool refreshMetrics) {
  assert(configWidget && "reload runs after the first setState, which makes the panel");
  if (!_input) {
    showEmptyScene();
    return;
  }
  initTree(refreshMetrics);
  // Lasts until the function returns, the early return for a graph that is no tree included.
  ObserverHold hold;

  // The panel's index chooses how _tree is filled: 0 groups the input's nodes by the selected
  // properties, 1 lets createTree build it from the input, 2 takes the graph as it is and so
  // requires a tree.
  if (configWidget->hierarchyType->currentIndex() == 0) {
    const std::vector<std::string> prop = configWidget->widget->getSelectedGraphProperties();
    const std::vector<node> elements = _input->getNodes();
    buildGraphHierarchy(elements, prop.begin(), prop.end(), node());
  }
  if (configWidget->hierarchyType->currentIndex() == 1) createTree(_input, _tree, node());
  if (configWidget->hierarchyType->currentIndex() == 2) {
    if (!TreeTest::isTree(_treemap)) {
      // The graph is still displayed, but the steps below, which need a filled _tree, are skipped.
      showDisplayedGraph();
      QMessageBox::critical(getGlMainWidget(), QStringLiteral("Tree Map View error"),
                            QStringLiteral("The input graph is not a tree can't use it to "
                                           "generate the treemap"),
                            QMessageBox::Ok, QMessageBox::NoButton);
      return;
    }
    // Nodes go in before edges, whose ends have to be there already.
    _tree->addNodes(_treemap->nodes());
    _tree->addEdges(_treemap->edges());
  }

  drawTree();

  // Taken while _tree is still whole: the root and edges that exist just for the hierarchy are
  // removed below.
  std::shared_ptr<const DrawnTree> drawnTree = makeDrawnTree();
  const node root = _tree->findSourceNode();
  if (root.isValid()) colorize(_tree, root, 0, _treemap->getProperty(ViewBorderColor));
  // A root without a counterpart in the input was made for the hierarchy and is removed after it
  // has served for colouring. A root that stands for an input node stays.
  if (root.isValid() && !ntrm2kst.get(root.id).isValid()) _tree->delNode(root, true);
  // Collected first and deleted afterwards, so that _tree's edges do not change while the loop
  // walks over them.
  std::vector<edge> hierarchyEdges;
  for (edge e : _tree->edges())
    if (!etrm2kst.get(e.id).isValid()) hierarchyEdges.push_back(e);
  _tree->delEdges(hierarchyEdges, true);

  loadProperties();

  showDisplayedGraph();
  getScene()->getGlGraphComposite()->setDrawnTree(std::move(drawnTree));
  setQuickAccessBarVisible(true);
  if (QuickAccessBar* bar = getQuickAccessBar()) bar->reset();
}

} // namespace kst
