/*
 * Runs a named Graphviz engine over a graph and copies the node positions into a layout property;
 * further helpers choose an engine by node count and tell whether a graph still lacks a usable
 * placement. A layout call checks the engine name, takes the global lock, mirrors nodes and edges
 * into a Graphviz graph, and reads the coordinates back before freeing the layout. Errors the
 * library reports meanwhile are gathered into a string and returned only on failure.
 */
#include <kestrin/GraphvizLayout.h>

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/TreeTest.h>
#include <kestrin/VisualProperties.h>

#include <graphviz/gvc.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace kst {

namespace {

// The library's error reports go to standard error unless a handler takes them; the
// handler is global, so one layout at a time collects them.
std::mutex reportsMutex;
// Points at the running call's local string, and is null between calls; touch it only with
// reportsMutex held.
std::string* reports = nullptr;

// Appends, because one message may arrive in several pieces.
int collectReport(char* text) {
  if (reports) *reports += text;
  return 0;
}

struct ContextDeleter {
  void operator()(GVC_t* context) const { gvFreeContext(context); }
};
struct GraphDeleter {
  void operator()(Agraph_t* graph) const { agclose(graph); }
};

void setDefault(Agraph_t* graph, int kind, const char* name, const char* value) {
  agattr(graph, kind, const_cast<char*>(name), const_cast<char*>(value));
}

} // namespace

const std::vector<std::string>& graphvizEngines() {
  static const std::vector<std::string> engines{"dot", "neato", "fdp", "sfdp", "circo", "twopi"};
  return engines;
}

std::string defaultGraphvizEngine(size_t nodes) {
  return nodes <= DotNodeLimit ? "dot" : "sfdp";
}

bool graphvizLayout(const Graph& graph, const std::string& engine, LayoutProperty& layout,
                    std::string& error) {
  const auto& engines = graphvizEngines();
  if (std::find(engines.begin(), engines.end(), engine) == engines.end()) {
    error = "no Graphviz engine named \"" + engine + "\"";
    return false;
  }
  // Held until return, so concurrent calls run one after another. Being declared before the
  // context and the graph, it is released after both are destroyed.
  std::lock_guard lock(reportsMutex);
  std::string collected;
  reports = &collected;
  agseterrf(collectReport);
  agseterr(AGERR);

  std::unique_ptr<GVC_t, ContextDeleter> context(gvContext());
  // Declared after the context so that it is closed first. Agdirected is not strict, so parallel
  // edges and loops are kept.
  std::unique_ptr<Agraph_t, GraphDeleter> g(agopen(const_cast<char*>("g"), Agdirected, nullptr));
  // Positions only: no edge routing, and nodes of one size, since the drawing sizes and
  // labels them itself.
  setDefault(g.get(), AGRAPH, "splines", "none");
  setDefault(g.get(), AGNODE, "label", "");
  setDefault(g.get(), AGNODE, "shape", "circle");
  setDefault(g.get(), AGNODE, "width", "0.3");
  setDefault(g.get(), AGNODE, "height", "0.3");
  setDefault(g.get(), AGNODE, "fixedsize", "true");

  const std::vector<node>& nodes = graph.nodes();
  std::vector<Agnode_t*> agNodes(nodes.size());
  MutableContainer<uint32_t> index{INVALID_ID};
  for (size_t k = 0; k < nodes.size(); ++k) {
    std::string name = std::to_string(k);
    // Nodes are named by their position, which keeps names unique: the third node, with id 57,
    // becomes "2", and index maps 57 to 2 for the edges.
    agNodes[k] = agnode(g.get(), name.data(), 1);
    index.set(nodes[k].id, uint32_t(k));
  }
  for (edge e : graph.edges())
    agedge(g.get(), agNodes[index.get(graph.source(e).id)], agNodes[index.get(graph.target(e).id)],
           nullptr, 1);

  const bool laid = gvLayout(context.get(), g.get(), engine.c_str()) == 0;
  if (laid)
    for (size_t k = 0; k < nodes.size(); ++k)
      layout.setNodeValue(nodes[k], Coord(float(ND_coord(agNodes[k]).x),
                                          float(ND_coord(agNodes[k]).y), 0));
  // Must follow the copy above, since the coordinates belong to the layout being freed. A failed
  // run leaves the layout property unchanged.
  if (laid) gvFreeLayout(context.get(), g.get());
  // Cleared before `collected` goes out of scope, or the handler would keep a dangling pointer.
  reports = nullptr;
  agseterrf(nullptr);
  if (!laid) {
    error = "Graphviz's " + engine + " failed" + (collected.empty() ? "" : ": " + collected);
    while (!error.empty() && error.back() == '\n')
      error.pop_back();
  }
  return laid;
}

std::string unplacedReason(const Graph& graph) {
  // An empty string means there is nothing to report; a graph of one node or none cannot have its
  // nodes piled up.
  if (graph.numberOfNodes() < 2) return {};
  const LayoutProperty* layout = graph.findProperty(ViewLayout);
  if (!layout) return "its nodes have no positions";
  const Coord first = layout->getNodeValue(graph.nodes().front());
  for (node n : graph.nodes())
    if (!(layout->getNodeValue(n) == first)) return {};
  return "all " + std::to_string(graph.numberOfNodes()) + " nodes stand at one place";
}

Placement defaultPlacement(const Graph& graph) {
  if (TreeTest::isTree(&graph)) return {"Improved Walker", false};
  return {defaultGraphvizEngine(graph.numberOfNodes()), true};
}

} // namespace kst
