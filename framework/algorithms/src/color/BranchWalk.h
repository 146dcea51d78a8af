// Which top-level branch each node of a graph lies in, and how deep below the branch's top,
// for the colour mapping.
#pragma once

#include <kestrin/Graph.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kst {

inline constexpr uint32_t NoBranch = UINT32_MAX;

struct BranchWalk {
  std::vector<uint32_t> branch; // by node id: index into branchNames, or NoBranch
  std::vector<uint32_t> depth;  // by node id: levels below the branch's top
  std::vector<std::string> branchNames;
  bool forest = false; // every node has at most one in-edge and is reached from a root
};

// Branches of the edges: the subtrees below a single root, or each tree of a forest (see
// ColorMapping.h). Breadth first, no recursion.
BranchWalk walkRelation(const Graph& graph);
// Branches of the top-level subgraphs.
BranchWalk walkSubgraphs(const Graph& graph);

} // namespace kst
