// The "Hierarchy explorer" view: any graph shown as a hierarchy.
//
// The view never draws its input graph. Every rebuild (`reload`) copies the input graph into
// a displayed graph of its own (`_treemap`), builds a tree over the copy in the subgraph
// `_tree` (from node property values, from the input's subgraph hierarchy, or from the input
// itself when it is a tree), lays the tree out with one of the framework's tree layouts,
// optionally bundles the copied edges over the layout (on the clone subgraph `_original`),
// shades inner tree nodes by depth, removes the tree's own root and edges, and carries the
// input's colours and labels onto the copies. The element maps lead from each input element
// to its copy and back; in `_treemap` exactly the hierarchy's own elements are unmapped.
//
// Trace lines go to standard output, one per line, flushed.
//
// Choices where the framework leaves room:
//  - The measure list is refilled once per rebuild, keeping the selected measure when the
//    input still has it; the panel's apply signal is connected once.
//  - Tree building and depth colouring keep explicit stacks: a chain of a million nodes or
//    subgraphs nested ten thousand deep is an ordinary input. They print the same trace lines,
//    in the same order, as a depth-first recursion would.
//  - A measure that is not a double property gives no metric; a selected property that the
//    input no longer has gives no level; an unnamed graph gets an empty label.
//  - A view without a graph, or whose graph is being destroyed, shows an empty scene and
//    observes nothing; a batch of destruction notices only forgets the destroyed objects.
//  - `state()` and `applySettings()` before the first `setState` give an empty state and do
//    nothing.
//  - Names pass between the graph's byte strings and the panel's texts as UTF-8; the
//    measure list and the property list keep each name's bytes too, so that a name that is
//    no UTF-8 still names its property.
#pragma once

#include <kestrin/NodeLinkDiagramComponent.h>

#ifndef Q_MOC_RUN
#include <kestrin/Element.h>
#include <kestrin/MutableContainer.h>
#endif

#include <QList>

#include <memory>
#include <set>
#include <string>
#include <vector>

class QWidget;

namespace kst {

class ColorProperty;
struct DrawnTree;
class Graph;
class HierarchicalConfigWidget;

class Hierarchical : public NodeLinkDiagramComponent {
  Q_OBJECT
public:
  explicit Hierarchical(const PluginContext* context);
  ~Hierarchical() override;

  QList<QWidget*> configurationWidgets() const override;
  DataSet state() const override;
  void treatEvents(const std::vector<Event>& events) override;
  void setState(const DataSet& dataSet) override;
  void graphChanged(Graph* graph) override;
  // `setState` for the new graph: one rebuild with the state's settings.
  void graphChangedWithState(Graph* graph, const DataSet& state) override;

  std::string name() const override { return "Hierarchy explorer"; }
  std::string author() const override { return "Kestrin Team"; }
  std::string date() const override { return "07/01/2011"; }
  std::string info() const override { return "Hierarchical view for data"; }
  std::string release() const override { return "0.1"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
  std::string group() const override { return "View"; }

  void observableDestroyed(Observable* object);

  // The working graphs and element maps, for the framework's tools and for tests.
  Graph* displayedGraph() const { return _treemap; }
  Graph* treeGraph() const { return _tree; }
  Graph* originalGraph() const { return _original; }
  Graph* inputGraph() const { return _input; }
  node inputToDisplayed(node n) const { return nkst2trm.get(n.id); }
  node displayedToInput(node n) const { return ntrm2kst.get(n.id); }
  edge inputToDisplayed(edge e) const { return ekst2trm.get(e.id); }
  edge displayedToInput(edge e) const { return etrm2kst.get(e.id); }
  HierarchicalConfigWidget* configurationPanel() const { return configWidget; }
  const std::set<Observable*>& observedObjects() const { return objObserved; }

public slots:
  void reload(bool refreshMetrics = true);
  void applySettings() override;

private:
  void initTree(bool refreshMetrics);
  void refillMeasures();
  void buildGraphHierarchy(const std::vector<node>& inV,
                           std::vector<std::string>::const_iterator it,
                           std::vector<std::string>::const_iterator itE, node n);
  void createTree(Graph* g, Graph* tree, node n);
  void drawTree();
  // The layout's results, as the tree sees them, onto the displayed graph.
  void copyLayoutResults();
  // Bundles the original graph's edges over the laid-out tree and writes them into `layout`.
  void bundleEdges(LayoutProperty* layout);
  // The laid-out tree, before its edges are removed, for the scene's exports.
  std::shared_ptr<const DrawnTree> makeDrawnTree() const;
  void loadProperties();
  // The scene follows the displayed graph from now on (initTree has it follow nothing).
  void showDisplayedGraph();
  // Nothing to show: no displayed graph, nothing observed.
  void showEmptyScene();
  void stopObserving();

  Graph* _treemap = nullptr;
  Graph* _tree = nullptr;
  Graph* _original = nullptr;
  Graph* _input = nullptr;
  MutableContainer<node> nkst2trm;
  MutableContainer<node> ntrm2kst;
  MutableContainer<edge> ekst2trm;
  MutableContainer<edge> etrm2kst;
  HierarchicalConfigWidget* configWidget = nullptr;
  std::set<Observable*> objObserved;
};

// Shades the border of every inner node of the subtree of `tree` below `n` by the parity of
// its depth (`depth` is the depth of `n`): white when even, light grey when odd.
void colorize(Graph* tree, node n, unsigned long long depth, ColorProperty* col);
// True when `g` has at least one direct subgraph.
bool hasSubGraphs(Graph* g);

} // namespace kst
