// Where each element goes in formats that can only nest: the deepest graph of the hierarchy
// holding it (the first such graph in pre-order when several are equally deep).
#pragma once

#include "kestrin/Graph.h"

#include <unordered_map>
#include <vector>

namespace kst::io {

struct Placement {
  std::vector<const Graph*> graphs;                 // root first, then pre-order
  std::unordered_map<const Graph*, unsigned> index; // position in `graphs`
  std::vector<std::vector<node>> nodes;             // per graph: the nodes it declares
  std::vector<std::vector<edge>> edges;             // per graph: the edges it declares
};

Placement placeElements(const Graph& root);

// Text escaped for XML character data and attribute values.
void appendXmlEscaped(std::string& out, std::string_view text);

} // namespace kst::io
