// The shared element storage of a graph hierarchy, private to the core (Graph.h keeps only
// what its inline walks read).
#pragma once

#include "kestrin/Graph.h"

#include <cstdint>
#include <vector>

namespace kst {

// Shared element storage of one graph hierarchy. Incidence lists are linked cells in one
// pool, in order of addition: adding an edge costs no allocation per node. Deleted edges
// stay listed (their ends read invalid) until they are the majority of a node's list.
struct GraphStorage {
  static constexpr uint32_t NONE = INVALID_ID;
  using Ends = Graph::EdgeEnds;
  using Cell = Graph::IncidenceCell;
  struct Incidence {
    uint32_t head = NONE, tail = NONE, size = 0, dead = 0;
    uint32_t out = 0, in = 0; // degrees in the root graph
  };
  std::vector<Ends> ends;           // by edge id
  std::vector<Cell> cells;          // incidence cells of every node
  std::vector<Incidence> incidence; // by node id

  void append(node n, edge e);
  // Appends edges [firstEdge, ends.size()) to their ends' incidence lists, node by node.
  void appendBatch(uint32_t firstEdge);
  void dropFromIncidence(node n);
  // A deleted edge: its ends read invalid, its cells are dropped in time.
  void release(edge e);
  void clearIncidence(node n) { incidence[n.id] = Incidence(); }
  bool alive(edge e) const { return ends[e.id].source.isValid(); }
  template <typename F> void forEachIncident(node n, F&& f) const {
    for (uint32_t c = incidence[n.id].head; c != NONE; c = cells[c].next)
      f(cells[c].e);
  }
};

} // namespace kst
