// Tree recognition.
#pragma once

namespace kst {

class Graph;

struct TreeTest {
  // True when the graph is a rooted tree: exactly one node without incoming edge, every
  // other node with exactly one, every node reachable from the root. The empty graph is not
  // a tree; a single node is. O(n + m), iterative.
  static bool isTree(const Graph* graph);
};

} // namespace kst
