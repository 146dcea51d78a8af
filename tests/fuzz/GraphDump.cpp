/*
 * Writes a whole graph hierarchy into one string, so that two states can be compared with a plain
 * string comparison. The graphs are first listed with the root at the front and numbered by
 * position; exactDump then writes the root's edges and, graph by graph, parent, attributes,
 * elements and local properties. Nodes and edges appear as their positions in the root, so a
 * change of order shows as well.
 */
#include "GraphDump.h"

#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kst::fuzz {
namespace {

// Length-prefixed, so that no two different strings print the same.
void appendString(std::string& out, const std::string& s) {
  // "ab" becomes "2:ab " and an empty string "0: ", so even a string holding spaces or colons has
  // a clear end.
  out += std::to_string(s.size());
  out += ':';
  out += s;
  out += ' ';
}

void appendAttributes(std::string& out, const DataSet& attributes) {
  for (const auto& [key, value] : attributes.getValues()) {
    appendString(out, key);
    appendString(out, attributes.typeName(key));
    // Strings and numbers are written by value; for other types the key and the type name stand
    // alone.
    std::visit(
        [&out](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::string>)
            appendString(out, v);
          else if constexpr (std::is_arithmetic_v<T>)
            appendString(out, std::to_string(v));
        },
        value);
  }
}

std::vector<const Graph*> preOrder(const Graph& root) {
  std::vector<const Graph*> graphs{&root};
  for (Graph* g : root.getDescendantGraphs())
    graphs.push_back(g);
  return graphs;
}

std::unordered_map<const Graph*, size_t> indexOf(const std::vector<const Graph*>& graphs) {
  std::unordered_map<const Graph*, size_t> index;
  for (size_t i = 0; i < graphs.size(); ++i)
    index[graphs[i]] = i;
  return index;
}

} // namespace

std::string exactDump(const Graph& root, const std::unordered_set<std::string>& skipped) {
  std::string out = "nodes " + std::to_string(root.numberOfNodes()) + "\nedges";
  for (edge e : root.edges())
    out += ' ' + std::to_string(root.nodePos(root.source(e))) + '>' +
           std::to_string(root.nodePos(root.target(e)));
  out += '\n';
  const std::vector<const Graph*> graphs = preOrder(root);
  const auto index = indexOf(graphs);
  for (const Graph* g : graphs) {
    // A null parent prints "-". Any other parent must be in the index, since at() throws for a
    // missing key, so the dump has to start from a graph without a parent.
    const Graph* parent = g->getSuperGraph();
    out += "graph parent " + (parent ? std::to_string(index.at(parent)) : "-") + "\n attributes ";
    appendAttributes(out, g->getAttributes());
    out += "\n nodes";
    for (node n : g->nodes())
      out += ' ' + std::to_string(root.nodePos(n));
    out += "\n edges";
    for (edge e : g->edges())
      out += ' ' + std::to_string(root.edgePos(e));
    out += '\n';
    for (const std::string& name : g->localPropertyNames()) {
      // The name is skipped in every graph of the hierarchy, not just in the root.
      if (skipped.count(name)) continue;
      const PropertyInterface* p = g->getLocalProperty(name);
      out += " property ";
      appendString(out, name);
      appendString(out, p->getTypename());
      appendString(out, p->getNodeDefaultStringValue());
      appendString(out, p->getEdgeDefaultStringValue());
      out += "\n  node values ";
      // Values carry no node number; they follow the order of the node list written above for the
      // same graph.
      for (node n : g->nodes())
        appendString(out, p->getNodeStringValue(n));
      out += "\n  edge values ";
      for (edge e : g->edges())
        appendString(out, p->getEdgeStringValue(e));
      out += '\n';
    }
  }
  return out;
}

} // namespace kst::fuzz
