// The working graphs of a rebuild and the three ways of building the tree over them, with the
// depth colouring of the tree's inner nodes.
//
// Tree building and colouring keep explicit stacks: the nesting of subgraphs and the height
// of a tree are the input's, and may be far deeper than the call stack. The trace lines are
// those of a depth-first recursion, in the same order.
#include "Hierarchical.h"

#include "HierarchicalConfigWidget.h"
#include "Trace.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Iterator.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QSignalBlocker>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

namespace kst {

namespace {

constexpr std::string_view initTreeSignature = "void kst::Hierarchical::initTree(bool)";
// This is the text to be traced, not the declaration: it shows the node vector passed by value,
// while the function takes a const reference.
constexpr std::string_view buildSignature =
    "void kst::Hierarchical::buildGraphHierarchy(std::vector<kst::node>, "
    "std::vector<std::string>::const_iterator, std::vector<std::string>::const_iterator, "
    "kst::node)";
constexpr std::string_view createTreeSignature =
    "void kst::Hierarchical::createTree(kst::Graph*, kst::Graph*, kst::node)";

// Goes through an integer because the way a stream prints a pointer differs between libraries. A
// null address gives "display : 0x0".
std::string addressLine(const void* address) {
  std::ostringstream line;
  line << "display : 0x" << std::hex << reinterpret_cast<std::uintptr_t>(address);
  return line.str();
}

// The name stays empty if the graph has no such attribute.
std::string graphName(const Graph* g) {
  std::string name;
  g->getAttribute("name", name);
  return name;
}

} // namespace

// Replaces the displayed graph with a fresh copy of the input and leaves _tree empty for the
// builders. The node map has to be complete before the edges are copied and before loadProperties
// runs, since both translate through it.
void Hierarchical::initTree(bool refreshMetrics) {
  delete _treemap;
  _treemap = newGraph();
  loadGraphOnScene(_treemap);

  GlGraphComposite* composite = getScene()->getGlGraphComposite();
  traceLine(addressLine(composite));
  if (composite) {
    // The settings are changed on a local copy and take effect when it is written back.
    GlGraphRenderingParameters parameters = composite->getRenderingParameters();
    parameters.setLabelScaled(true);
    parameters.setLabelsDensity(100);
    composite->setRenderingParameters(parameters);
  }

  // Ids without a counterpart must read as invalid: the inner nodes added later by the tree
  // builders have no input node, and entries of the previous graph must not survive.
  nkst2trm.setAll(node());
  ekst2trm.setAll(edge());
  etrm2kst.setAll(edge());
  ntrm2kst.setAll(node());

  const std::vector<node>& inputNodes = _input->nodes();
  std::vector<node> copies;
  _treemap->addNodes(unsigned(inputNodes.size()), &copies);
  // Pairs by position: copies[i] stands for inputNodes[i], and both directions are recorded.
  for (size_t i = 0; i < inputNodes.size(); ++i) {
    nkst2trm.set(inputNodes[i].id, copies[i]);
    ntrm2kst.set(copies[i].id, inputNodes[i]);
  }
  const std::vector<edge>& inputEdges = _input->edges();
  std::vector<std::pair<node, node>> ends;
  ends.reserve(inputEdges.size());
  for (edge e : inputEdges)
    ends.emplace_back(nkst2trm.get(_input->source(e).id), nkst2trm.get(_input->target(e).id));
  std::vector<edge> edgeCopies;
  _treemap->addEdges(ends, &edgeCopies);
  for (size_t i = 0; i < inputEdges.size(); ++i) {
    ekst2trm.set(inputEdges[i].id, edgeCopies[i]);
    etrm2kst.set(edgeCopies[i].id, inputEdges[i]);
  }

  // The clone is taken once the copies are in, so it starts with all of them, whereas _tree starts
  // empty and is filled by the builders.
  _original = _treemap->addCloneSubGraph("unnamed", false, false);
  _tree = _treemap->addSubGraph(nullptr, "unnamed");

  refillMeasures();
  configWidget->widget->groupBox2->setVisible(false);
  loadProperties();
  if (refreshMetrics) configWidget->widget->setWidgetParameters(_input, {});
  // initTree runs again on a rebuild; without the unique connection, one signal would then call
  // applySettings several times.
  connect(configWidget, SIGNAL(applySettingsSignal()), this, SLOT(applySettings()),
          Qt::UniqueConnection);
  traceEnd(initTreeSignature);

  _treemap->getLocalProperty(ViewColor)->setAllNodeValue(Color(255, 0, 0, 125));
  _treemap->getLocalProperty(ViewShape)->setAllNodeValue(
      PluginLister::instance()->pluginInformation("2D - Circle").id());
}

// "none", then the input's double properties in its order; the selected measure stays
// selected when the input still has it.
void Hierarchical::refillMeasures() {
  QComboBox* measure = configWidget->measure;
  const QString selected = measure->currentText();
  // Clearing and refilling would otherwise emit change signals for selections the user never made.
  const QSignalBlocker blocker(measure);
  measure->clear();
  measure->addItem(QStringLiteral("none"));
  for (const std::string& name : _input->propertyNames())
    if (dynamic_cast<DoubleProperty*>(_input->getProperty(name)))
      measure->addItem(QString::fromStdString(name));
  const int index = measure->findText(selected, Qt::MatchExactly | Qt::MatchCaseSensitive);
  measure->setCurrentIndex(index < 0 ? 0 : index);
}

// Splits inV by the string value of the first property, each group by the next, and hangs the
// copied nodes under the last groups. With properties A, B and three nodes whose A is x, x, y, the
// root gets children "A: x" with two nodes and "A: y" with one, and B then divides those. An
// invalid n asks for a new root.
void Hierarchical::buildGraphHierarchy(const std::vector<node>& inV,
                                       std::vector<std::string>::const_iterator it,
                                       std::vector<std::string>::const_iterator itE, node n) {
  using Groups = std::vector<std::pair<std::string, std::vector<node>>>;
  struct Level {
    Level(std::vector<node> nodes, std::vector<std::string>::const_iterator it, node n)
        : nodes(std::move(nodes)), it(it), n(n) {}
    std::vector<node> nodes;
    std::vector<std::string>::const_iterator it;
    node n;
    bool started = false;
    Groups groups;
    size_t next = 0;
  };
  StringProperty* label = nullptr;
  std::vector<Level> stack;
  stack.emplace_back(inV, it, n);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (!level.started) {
      level.started = true;
      traceLine(buildSignature);
      label = _treemap->getProperty(ViewLabel);
      // A selected property that the input no longer has gives no level.
      while (level.it != itE && !_input->getProperty(*level.it))
        ++level.it;
      // No property is left, so the nodes become leaves here. The root is still missing only if no
      // usable property was found at all, and it then gets no label.
      if (level.it == itE) {
        if (!level.n.isValid()) level.n = _tree->addNode();
        for (node v : level.nodes) {
          const node copy = nkst2trm.get(v.id);
          // The copy already exists in _treemap; it has to join _tree before an edge of _tree can
          // end at it.
          _tree->addNode(copy);
          _tree->addEdge(level.n, copy);
        }
        stack.pop_back();
        continue;
      }
      if (!level.n.isValid()) {
        level.n = _tree->addNode();
        label->setNodeValue(level.n, *level.it);
      }
      const PropertyInterface* property = _input->getProperty(*level.it);
      // The map orders the groups by text, not by number, so "10" comes before "9".
      std::map<std::string, std::vector<node>> byValue;
      for (node v : level.nodes)
        byValue[property->getNodeStringValue(v)].push_back(v);
      // The node vectors are moved; the value strings are copied, since map keys are const.
      level.groups.assign(std::make_move_iterator(byValue.begin()),
                          std::make_move_iterator(byValue.end()));
      // The swap frees the memory, which clear() need not do; this level stays on the stack while
      // all its groups are processed.
      std::vector<node>().swap(level.nodes);
    }
    if (level.next < level.groups.size()) {
      auto& [value, members] = level.groups[level.next++];
      const node ni = _tree->addNode();
      label->setNodeValue(ni, *level.it + ": " + value);
      _tree->addEdge(level.n, ni);
      // Built before the push, because members and level refer into the stack, which may
      // reallocate. Neither may be used after the push, hence the continue.
      Level child(std::move(members), std::next(level.it), ni);
      stack.push_back(std::move(child));
      continue;
    }
    traceEnd(buildSignature);
    stack.pop_back();
  }
}

// Mirrors the nesting of subgraphs: one tree node per graph, labelled with its name, and copied
// nodes attached only below graphs that have no subgraphs. A valid n serves as the node for g
// itself; otherwise a root is made.
void Hierarchical::createTree(Graph* g, Graph* tree, node n) {
  struct Level {
    Graph* g;
    node n;
    size_t next = 0;
  };
  StringProperty* label = nullptr;
  std::vector<Level> stack;
  auto enter = [&](Graph* graph, node parent) {
    traceLine(createTreeSignature);
    label = _treemap->getProperty(ViewLabel);
    traceLine(createTreeSignature);
    // Can hold only for the first call, as subgraphs are entered with a node just created.
    if (!parent.isValid()) {
      parent = tree->addNode();
      label->setNodeValue(parent, graphName(graph));
    }
    stack.push_back({graph, parent});
  };
  enter(g, n);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (hasSubGraphs(level.g)) {
      const std::vector<Graph*>& subs = level.g->subGraphs();
      if (level.next < subs.size()) {
        Graph* sub = subs[level.next++];
        const node ni = tree->addNode();
        label->setNodeValue(ni, graphName(sub));
        tree->addEdge(level.n, ni);
        // enter pushes onto the stack and may invalidate level, so the loop starts over at once.
        enter(sub, ni);
        continue;
      }
    } else {
      for (node v : level.g->nodes()) {
        const node copy = nkst2trm.get(v.id);
        tree->addNode(copy);
        tree->addEdge(level.n, copy);
      }
    }
    traceEnd(createTreeSignature);
    stack.pop_back();
  }
}

// The caller owns the returned iterator, so it is held in a unique_ptr.
bool hasSubGraphs(Graph* g) {
  std::unique_ptr<Iterator<Graph*>> subs(g->getSubGraphs());
  return subs->hasNext();
}

// Colours inner nodes by the parity of their depth: starting from 0, the root is white, its inner
// children grey (200), their inner children white again. Visited nodes are not marked, so the
// graph must have no cycle below n.
void colorize(Graph* tree, node n, unsigned long long depth, ColorProperty* col) {
  const Color even(255, 255, 255, 255), odd(200, 200, 200, 255);
  std::vector<std::pair<node, unsigned long long>> stack{{n, depth}};
  while (!stack.empty()) {
    const auto [v, d] = stack.back();
    stack.pop_back();
    // Leaves keep the colour they have.
    if (tree->outdeg(v) == 0) continue;
    col->setNodeValue(v, d % 2 == 0 ? even : odd);
    const std::vector<node> children = tree->getOutNodes(v);
    // Pushed in reverse so that the first child is popped first, as in a recursion.
    for (auto c = children.rbegin(); c != children.rend(); ++c)
      stack.emplace_back(*c, d + 1);
  }
}

} // namespace kst
