/*
 * Flattens a graph hierarchy into numbered per-graph lists and escapes text for XML. Depths are
 * settled before the elements are scanned, so that each node and edge can be given one owner, and
 * the lists are then filled from the root's own order.
 */
#include "GraphWalk.h"

namespace kst::io {

Placement placeElements(const Graph& root) {
  Placement p;
  p.graphs.push_back(&root);
  for (Graph* g : root.getDescendantGraphs())
    p.graphs.push_back(g);
  std::vector<unsigned> depth(p.graphs.size(), 0);
  for (unsigned i = 0; i < p.graphs.size(); ++i) {
    p.index[p.graphs[i]] = i;
    // Needs the parent indexed before its children, which pre-order gives; at() throws if a parent
    // has not been met yet.
    if (i > 0) depth[i] = depth[p.index.at(p.graphs[i]->getSuperGraph())] + 1;
  }
  // Default 0 is the root, so an element held by no subgraph lands there.
  MutableContainer<unsigned> nodeOwner(0), edgeOwner(0);
  for (unsigned i = 1; i < p.graphs.size(); ++i) {
    // The strict comparison lets the first of two equally deep graphs keep the node.
    for (node n : p.graphs[i]->nodes())
      if (depth[i] > depth[nodeOwner.get(n.id)]) nodeOwner.set(n.id, i);
    for (edge e : p.graphs[i]->edges())
      if (depth[i] > depth[edgeOwner.get(e.id)]) edgeOwner.set(e.id, i);
  }
  p.nodes.resize(p.graphs.size());
  p.edges.resize(p.graphs.size());
  for (node n : root.nodes())
    p.nodes[nodeOwner.get(n.id)].push_back(n);
  for (edge e : root.edges())
    p.edges[edgeOwner.get(e.id)].push_back(e);
  return p;
}

void appendXmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
    case '&':
      out += "&amp;";
      break;
    case '<':
      out += "&lt;";
      break;
    case '>':
      out += "&gt;";
      break;
    case '"':
      out += "&quot;";
      break;
    // Written as references because an XML parser turns literal line breaks and tabs in attribute
    // values into spaces.
    case '\n':
      out += "&#10;";
      break;
    case '\r':
      out += "&#13;";
      break;
    case '\t':
      out += "&#9;";
      break;
    default:
      // XML 1.0 cannot carry the other control characters at all.
      if ((unsigned char)c < 0x20)
        out += "\xEF\xBF\xBD";
      else
        out += c;
    }
  }
}

} // namespace kst::io
