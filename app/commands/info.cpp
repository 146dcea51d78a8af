// kestrin info FILE: what a graph file holds — format, counts, the subgraph tree, and each
// property with its type and a sample of values. Exits with 1 and the reader's error when
// the file does not load.
#include "../Command.h"

#include <kestrin/GraphIO.h>

#include <iostream>

namespace {

void printSubgraphTree(const kst::Graph& root) {
  struct Item {
    const kst::Graph* graph;
    size_t depth;
  };
  std::vector<Item> stack{{&root, 0}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    std::cout << std::string(2 * item.depth + 2, ' ') << "\"" << item.graph->getName()
              << "\": " << item.graph->numberOfNodes() << " nodes, " << item.graph->numberOfEdges()
              << " edges\n";
    const auto& subs = item.graph->subGraphs();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
      stack.push_back({*it, item.depth + 1});
  }
}

std::string sample(kst::PropertyInterface& p, const kst::Graph& g) {
  std::string out;
  int shown = 0;
  auto add = [&](const std::string& v) {
    std::string s = v.size() > 40 ? v.substr(0, 37) + "..." : v;
    out += (shown++ ? ", " : "") + ("\"" + s + "\"");
  };
  for (kst::node n : g.nodes()) {
    if (shown == 3) break;
    if (p.hasNonDefaultNodeValue(n)) add(p.getNodeStringValue(n));
  }
  for (kst::edge e : g.edges()) {
    if (shown == 5) break;
    if (p.hasNonDefaultEdgeValue(e)) add("edge " + p.getEdgeStringValue(e));
  }
  return out.empty() ? "(defaults only)" : out;
}

int info(const std::vector<std::string>& args) {
  if (args.size() != 1) {
    std::cerr << "usage: kestrin info FILE\n";
    return 2;
  }
  kst::ImportResult r = kst::importGraph(args[0]);
  if (!r) {
    std::cerr << "kestrin info: " << r.error << "\n";
    return 1;
  }
  const kst::Graph& g = *r.graph;
  std::cout << "file: " << args[0] << "\nformat: " << r.format << "\nnodes: " << g.numberOfNodes()
            << "\nedges: " << g.numberOfEdges() << "\nsubgraphs: " << g.numberOfDescendantGraphs()
            << "\n";
  printSubgraphTree(g);
  std::cout << "properties:\n";
  for (const std::string& name : g.propertyNames()) {
    kst::PropertyInterface* p = g.getProperty(name);
    std::cout << "  " << name << " (" << p->getTypename() << "): default node \""
              << p->getNodeDefaultStringValue() << "\", edge \"" << p->getEdgeDefaultStringValue()
              << "\"; " << sample(*p, g) << "\n";
  }
  if (!g.getAttributes().empty()) {
    std::cout << "attributes:";
    for (const auto& [key, value] : g.getAttributes().getValues())
      std::cout << " " << key << " (" << g.getAttributes().typeName(key) << ")";
    std::cout << "\n";
  }
  for (const auto& [plugin, state] : r.views)
    std::cout << "view: " << plugin << " (" << state.size() << " settings)\n";
  for (const std::string& w : r.warnings)
    std::cout << "warning: " << w << "\n";
  return 0;
}

kst::app::KestrinCommand command({"info", "info FILE                     what a graph file holds",
                                  info});

} // namespace
