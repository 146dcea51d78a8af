// The working graphs of a rebuild and the three ways of building the tree over them, with the
// depth colouring of the tree's inner nodes.
//
// Tree building and colouring keep explicit stacks: the nesting of subgraphs and the height
// of a tree are the input's, and may be far deeper than the call stack. The trace lines are
// those of a depth-first recursion, in the same order.
#include "Hierarchical.h"

#include "HierarchicalConfigWidget.h"
#include "Trace.h"
#include "ValueGroups.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Iterator.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <QSignalBlocker>

#include <algorithm>
#include <cstdint>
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

// The tree as the builders make it: its nodes in the order in which they join it (new
// hierarchy nodes and copies alike) and its edges in the order in which they are made.
// Handed to the tree in two batches, it gives the tree that adding them one by one would.
class TreePlan {
public:
  explicit TreePlan(Graph* displayed) : displayed_(displayed) {}
  node addNode() {
    const node n = displayed_->addNode();
    nodes_.push_back(n);
    return n;
  }
  void addNode(node existing) { nodes_.push_back(existing); }
  void addEdge(node from, node to) { edges_.emplace_back(from, to); }
  void applyTo(Graph* tree) const {
    tree->addNodes(nodes_);
    tree->addEdges(edges_);
  }

private:
  Graph* displayed_;
  std::vector<node> nodes_;
  std::vector<std::pair<node, node>> edges_;
};

// The name stays empty if the graph has no such attribute.
std::string graphName(const Graph* g) {
  std::string name;
  g->getAttribute("name", name);
  return name;
}

} // namespace

void Hierarchical::initTree(bool refreshMetrics) {
  // The scene is shown the displayed graph once the rebuild has made it (showDisplayedGraph):
  // following it meanwhile would cost an event for every element and value made.
  if (!getScene()->getGlGraphComposite()) loadGraphOnScene(nullptr);
  GlGraphComposite* composite = getScene()->getGlGraphComposite();
  composite->setGraph(nullptr);
  delete _treemap;
  _treemap = newGraph();

  traceLine(addressLine(composite));
  GlGraphRenderingParameters parameters = composite->getRenderingParameters();
  parameters.setLabelScaled(true);
  parameters.setLabelsDensity(100);
  composite->setRenderingParameters(parameters);

  nkst2trm.setAll(node());
  ekst2trm.setAll(edge());
  etrm2kst.setAll(edge());
  ntrm2kst.setAll(node());

  // Room beside the copy for the hierarchy's nodes and edges, about one of each per input
  // node, so that building it moves no table.
  const size_t n = _input->numberOfNodes(), m = _input->numberOfEdges();
  const size_t hierarchy = configWidget->hierarchyType->currentIndex() == 2 ? 0 : n + n / 4 + 64;
  _treemap->reserveNodes(n + hierarchy);
  _treemap->reserveEdges(m + hierarchy);
  std::vector<node> copies;
  std::vector<edge> edgeCopies;
  _treemap->addCopyOf(*_input, copies, edgeCopies);
  // Each input element and its copy, both ways.
  auto pair = [](auto& toCopy, auto& toInput, const auto& inputs, const auto& copied) {
    toCopy.setMany(
        inputs.size(), [&](size_t i) { return inputs[i].id; }, [&](size_t i) { return copied[i]; });
    toInput.setMany(
        copied.size(), [&](size_t i) { return copied[i].id; }, [&](size_t i) { return inputs[i]; });
  };
  pair(nkst2trm, ntrm2kst, _input->nodes(), copies);
  pair(ekst2trm, etrm2kst, _input->edges(), edgeCopies);

  _original = _treemap->addCloneSubGraph("unnamed", false, false);
  _tree = _treemap->addSubGraph(nullptr, "unnamed");

  refillMeasures();
  configWidget->widget->groupBox2->setVisible(false);
  loadProperties();
  if (refreshMetrics) configWidget->widget->setWidgetParameters(_input, {});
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
  const QVariant selected = measure->currentData();
  const QSignalBlocker blocker(measure);
  measure->clear();
  measure->addItem(QStringLiteral("none"));
  for (const std::string& name : _input->propertyNames())
    if (dynamic_cast<DoubleProperty*>(_input->getProperty(name)))
      measure->addItem(QString::fromStdString(name), QByteArray::fromStdString(name));
  const int index = selected.isValid() ? measure->findData(selected) : -1;
  measure->setCurrentIndex(index < 0 ? 0 : index);
}

void Hierarchical::buildGraphHierarchy(const std::vector<node>& inV,
                                       std::vector<std::string>::const_iterator it,
                                       std::vector<std::string>::const_iterator itE, node n) {
  using Groups = ValueGroups;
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
  TreePlan plan(_treemap);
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
      if (level.it == itE) {
        if (!level.n.isValid()) level.n = plan.addNode();
        for (node v : level.nodes) {
          const node copy = nkst2trm.get(v.id);
          plan.addNode(copy);
          plan.addEdge(level.n, copy);
        }
        stack.pop_back();
        continue;
      }
      if (!level.n.isValid()) {
        level.n = plan.addNode();
        label->setNodeValue(level.n, *level.it);
      }
      level.groups = groupByValue(level.nodes, *_input->getProperty(*level.it));
      std::vector<node>().swap(level.nodes);
    }
    if (level.next < level.groups.size()) {
      auto& [value, members] = level.groups[level.next++];
      const node ni = plan.addNode();
      label->setNodeValue(ni, *level.it + ": " + value);
      plan.addEdge(level.n, ni);
      Level child(std::move(members), std::next(level.it), ni);
      stack.push_back(std::move(child));
      continue;
    }
    traceEnd(buildSignature);
    stack.pop_back();
  }
  plan.applyTo(_tree);
}

void Hierarchical::createTree(Graph* g, Graph* tree, node n) {
  struct Level {
    Graph* g;
    node n;
    size_t next = 0;
  };
  StringProperty* label = nullptr;
  TreePlan plan(tree->getRoot());
  std::vector<Level> stack;
  auto enter = [&](Graph* graph, node parent) {
    traceLine(createTreeSignature);
    label = _treemap->getProperty(ViewLabel);
    traceLine(createTreeSignature);
    if (!parent.isValid()) {
      parent = plan.addNode();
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
        const node ni = plan.addNode();
        label->setNodeValue(ni, graphName(sub));
        plan.addEdge(level.n, ni);
        enter(sub, ni);
        continue;
      }
    } else {
      for (node v : level.g->nodes()) {
        const node copy = nkst2trm.get(v.id);
        plan.addNode(copy);
        plan.addEdge(level.n, copy);
      }
    }
    traceEnd(createTreeSignature);
    stack.pop_back();
  }
  plan.applyTo(tree);
}

// The caller owns the returned iterator, so it is held in a unique_ptr.
bool hasSubGraphs(Graph* g) {
  std::unique_ptr<Iterator<Graph*>> subs(g->getSubGraphs());
  return subs->hasNext();
}

namespace {

constexpr Color evenDepthBorder(255, 255, 255, 255), oddDepthBorder(200, 200, 200, 255);

// The inner nodes below `n` and their depths' parities, read from flat tables of parent links
// by id: a walk down the incidence lists of a large tree jumps about memory. False when some
// node has several parents, where the walk down decides.
bool innerNodesByParents(const Graph& tree, node n, unsigned long long depth,
                         std::vector<node>& inner, std::vector<char>& even) {
  const uint32_t bound = nodeIdBound(tree);
  if (!tree.isElement(n)) return true;
  std::vector<uint32_t> parent(bound, INVALID_ID);
  for (edge e : tree.edges()) {
    const node target = tree.target(e);
    if (parent[target.id] != INVALID_ID || target == tree.source(e)) return false;
    parent[target.id] = tree.source(e).id;
  }
  // Per id: not yet known, on the current walk up, outside the subtree of n, or below it at
  // an even or odd depth.
  enum : uint8_t { Unseen, OnWalk, Outside, Even, Odd };
  std::vector<uint8_t> state(bound, Unseen);
  std::vector<char> hasChild(bound, 0);
  state[n.id] = depth % 2 == 0 ? Even : Odd;
  std::vector<uint32_t> walk;
  for (node v : tree.nodes()) {
    if (parent[v.id] != INVALID_ID) hasChild[parent[v.id]] = 1;
    uint32_t at = v.id;
    while (at != INVALID_ID && state[at] == Unseen) {
      state[at] = OnWalk;
      walk.push_back(at);
      at = parent[at];
    }
    // A walk that ends at no parent, or comes round a cycle, stays outside.
    uint8_t s = at == INVALID_ID || state[at] == OnWalk ? uint8_t(Outside) : state[at];
    for (auto w = walk.rbegin(); w != walk.rend(); ++w) {
      if (s != Outside) s = s == Even ? Odd : Even;
      state[*w] = s;
    }
    walk.clear();
  }
  for (node v : tree.nodes()) {
    if (!hasChild[v.id] || state[v.id] == Outside) continue;
    inner.push_back(v);
    even.push_back(state[v.id] == Even);
  }
  return true;
}

// The same by a walk down from n, which visits a node once per path to it.
void innerNodesByWalk(const Graph& tree, node n, unsigned long long depth, std::vector<node>& inner,
                      std::vector<char>& even) {
  std::vector<std::pair<node, unsigned long long>> stack{{n, depth}};
  while (!stack.empty()) {
    const auto [v, d] = stack.back();
    stack.pop_back();
    if (tree.outdeg(v) == 0) continue;
    inner.push_back(v);
    even.push_back(d % 2 == 0);
    tree.forEachOutEdge(v, [&](edge e) { stack.emplace_back(tree.target(e), d + 1); });
  }
}

} // namespace

void colorize(Graph* tree, node n, unsigned long long depth, ColorProperty* col) {
  // Each node's colour depends on its depth alone: the nodes are coloured in one batch.
  std::vector<node> inner;
  std::vector<char> even;
  if (!innerNodesByParents(*tree, n, depth, inner, even)) {
    inner.clear();
    even.clear();
    innerNodesByWalk(*tree, n, depth, inner, even);
  }
  // One thread: a graph that is no tree may list a node twice.
  col->setNodeValues(
      inner.data(), inner.size(),
      [&](size_t k) { return even[k] ? evenDepthBorder : oddDepthBorder; }, 1);
}

} // namespace kst
