/*
 * Keeps a hierarchy of graphs whose nodes and edges live once, in a GraphStorage that the root
 * creates and its descendants share. A graph itself holds just its membership sets, its children,
 * its local properties and, below the root, its own degrees. Additions travel from the topmost
 * graph lacking the element down to the one asked, and removals from the deepest graphs up, so a
 * subgraph's elements are also in its parent. Observers hear of an addition after it is made and
 * of a removal before it happens. Ids are slots in the storage and are not handed out again after
 * a deletion, which the root's sets rely on.
 */
#include "kestrin/Graph.h"
#include "kestrin/VisualProperties.h"

#include "GraphStorage.h"

#include "kestrin/Algorithm.h"
#include "kestrin/PluginLister.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <unordered_set>

namespace kst {

namespace {
// Shared by every hierarchy in the process; being atomic, it gives distinct ids to graphs created
// on different threads.
std::atomic<unsigned> nextGraphId{0};

// Calls f on `from` and on its ancestors up to, not including, the first graph that `holds`
// is true for, top-down, so that each graph's ancestors already hold an element when it is
// told. Ordinary hierarchies are shallow: their chain needs no allocation.
template <typename Holds, typename F> void topDown(Graph* from, Holds&& holds, F&& f) {
  constexpr size_t Few = 8;
  Graph* few[Few];
  size_t count = 0;
  std::vector<Graph*> higher; // beyond the first Few, lowest first
  for (Graph* g = from; g && !holds(g); g = g->getSuperGraph()) {
    if (count < Few)
      few[count++] = g;
    else
      higher.push_back(g);
  }
  // The graphs furthest up are in higher, lowest first, so it is read backwards before few. With a
  // chain of 10, few holds levels 0 to 7 counted from `from` and higher holds 8 and 9; f sees 9,
  // 8, 7, down to 0.
  for (auto it = higher.rbegin(); it != higher.rend(); ++it)
    f(*it);
  while (count > 0)
    f(few[--count]);
}

// Stop test for a newly made element: no graph holds it yet, so the walk reaches the root.
constexpr auto none = [](const Graph*) { return false; };
} // namespace

// The walk gets raw pointers into the storage's vectors. Adding an edge can reallocate them, so a
// walk must not be continued after an addition. n must be an id the storage knows.
Graph::IncidenceWalk Graph::incidenceWalk(node n) const {
  return {storage_->cells.data(), storage_->ends.data(), storage_->incidence[n.id].head};
}

// Links a new cell at the tail, so a node's list stays in order of addition. The out and in
// degrees are left alone: addEdgeHere counts them when the root takes the edge.
void GraphStorage::append(node n, edge e) {
  uint32_t c = uint32_t(cells.size());
  cells.push_back({e, NONE});
  Incidence& inc = incidence[n.id];
  if (inc.tail == NONE)
    inc.head = c;
  else
    cells[inc.tail].next = c;
  inc.tail = c;
  ++inc.size;
}

void GraphStorage::appendBatch(uint32_t firstEdge) {
  // Counting sort of the new incidences by node: each node's new cells form one block.
  std::vector<uint32_t> start(incidence.size() + 1, 0);
  for (uint32_t e = firstEdge; e < ends.size(); ++e) {
    // Counts are shifted by one: start[n + 1] counts node n. A loop gets a single cell, as in
    // addEdge.
    ++start[ends[e].source.id + 1];
    if (ends[e].target != ends[e].source) ++start[ends[e].target.id + 1];
  }
  const uint32_t base = uint32_t(cells.size());
  uint32_t total = 0;
  // Turns counts into first cell indices. With base 10 and counts 2, 0, 3 for nodes 0 to 2,
  // start[1] to start[3] become 10, 12, 12, and the pool grows to 15 cells.
  for (size_t n = 1; n < start.size(); ++n) {
    uint32_t c = start[n];
    start[n] = base + total;
    total += c;
  }
  start[0] = base;
  cells.resize(size_t(base) + total);
  // fill[n] starts at node n's first new cell and ends one past its last, while start keeps the
  // beginnings for the linking pass below.
  std::vector<uint32_t> fill(start.begin() + 1, start.end());
  for (uint32_t e = firstEdge; e < ends.size(); ++e) {
    const Ends& ab = ends[e];
    cells[fill[ab.source.id]++] = {edge(e), NONE};
    if (ab.target != ab.source) cells[fill[ab.target.id]++] = {edge(e), NONE};
    // Unlike append, the batch also counts the root's degrees, because its caller bypasses
    // addEdgeHere. A loop counts once in out and once in in, though it has one cell.
    ++incidence[ab.source.id].out;
    ++incidence[ab.target.id].in;
  }
  for (uint32_t n = 0; n < incidence.size(); ++n) {
    uint32_t first = start[n + 1], last = fill[n];
    // A node without new cells keeps its list as it is; going on would set its tail to a cell that
    // belongs to another node.
    if (first == last) continue;
    for (uint32_t c = first; c + 1 < last; ++c)
      cells[c].next = c + 1;
    // Hooks the finished block behind the node's older cells, or makes it the whole list if there
    // were none.
    Incidence& inc = incidence[n];
    if (inc.tail == NONE)
      inc.head = first;
    else
      cells[inc.tail].next = first;
    inc.tail = last - 1;
    inc.size += last - first;
  }
}

void GraphStorage::release(edge e) {
  // The ends are copied before being overwritten, since the lists to update are found through
  // them. They must read invalid before dropFromIncidence runs, because its relinking recognises
  // deleted edges by that.
  const Ends both = ends[e.id];
  ends[e.id] = {node(), node()};
  dropFromIncidence(both.source);
  if (both.target != both.source) dropFromIncidence(both.target);
}

void GraphStorage::dropFromIncidence(node n) {
  Incidence& inc = incidence[n.id];
  // Relinks only once dead cells exceed half the list, which spreads the cost of the pass over
  // many deletions. A list of 4 stands after two deletions (4 <= 4) and is rebuilt at the third (6
  // > 4), leaving 1 cell.
  if (++inc.dead * 2 <= inc.size) return;
  // Unlink the deleted edges' cells; their slots in the pool are not reused.
  uint32_t head = NONE, tail = NONE, size = 0;
  for (uint32_t c = inc.head; c != NONE; c = cells[c].next) {
    if (!alive(cells[c].e)) continue;
    if (tail == NONE)
      head = c;
    else
      cells[tail].next = c;
    tail = c;
    ++size;
  }
  // The last survivor may still point at a deleted edge's cell, so the list is ended explicitly.
  if (tail != NONE) cells[tail].next = NONE;
  inc.head = head;
  inc.tail = tail;
  inc.size = size;
  inc.dead = 0;
}

// Leaves an invalid hole in order instead of shifting the elements behind it, so removal takes
// constant time. view() hides the holes later.
template <typename E> void Graph::ElementSet<E>::remove(E e) {
  if (!contains(e)) return;
  packedValid = false;
  --live;
  // In the root's set an element sits at the slot equal to its id. The hole has to stay, or later
  // elements would no longer be found at their ids.
  if (identity) {
    order[e.id] = E();
    return;
  }
  order[pos.get(e.id)] = E();
  pos.set(e.id, INVALID_ID);
  // Once empty, a subgraph's set consists of holes alone, so they are dropped without waiting for
  // a compaction.
  if (live == 0) {
    order.clear();
    pos.setAll(INVALID_ID);
  }
}

// Gives the elements without holes. With none removed that is order itself; otherwise the root
// builds a packed copy, since its slots must stay put, and keeps it until the next removal.
template <typename E> const std::vector<E>& Graph::ElementSet<E>::view() const {
  if (live == order.size()) return order;
  if (identity) {
    if (!packedValid) {
      packed.clear();
      packed.reserve(live);
      for (E e : order)
        if (e.isValid()) packed.push_back(e);
      packedValid = true;
    }
    return packed;
  }
  // A subgraph compacts in place.
  auto& self = const_cast<ElementSet&>(*this);
  // Slides the live elements forward and updates their positions: [a, hole, b] becomes [a, b] with
  // b now at 1. k never passes the slot being read, so no unread element is overwritten.
  // Membership does not change, which is why a const method may do this.
  uint32_t k = 0;
  for (E e : self.order) {
    if (!e.isValid()) continue;
    self.order[k] = e;
    self.pos.set(e.id, k);
    ++k;
  }
  self.order.resize(k);
  return order;
}

// Index of e in view(), or INVALID_ID if the set lacks it.
template <typename E> uint32_t Graph::ElementSet<E>::position(E e) const {
  if (!contains(e)) return INVALID_ID;
  if (!identity) {
    // Called for its compaction: with holes in order, pos would give a slot that is not the index
    // in the view.
    view();
    return pos.get(e.id);
  }
  // Without holes a root's index is the id. With holes the packed list is still ascending, so a
  // binary search finds it: with ids 0, 1 and 3 left, element 3 is at position 2.
  if (live == order.size()) return e.id;
  const auto& p = view();
  return uint32_t(std::lower_bound(p.begin(), p.end(), e) - p.begin());
}

// Makes a root together with its storage. The caller owns the graph, and deleting it frees the
// storage and the whole hierarchy.
Graph* newGraph() {
  return new Graph(nullptr, new GraphStorage());
}

// Takes the parent's root but does not enter itself among the parent's children; newSubGraph does
// that. Only a root's sets use the id as the slot, since a subgraph may hold any selection of ids.
Graph::Graph(Graph* super, GraphStorage* storage)
    : super_(super), root_(super ? super->root_ : this), storage_(storage), id_(nextGraphId++) {
  nodes_.identity = edges_.identity = super == nullptr;
}

Graph::~Graph() {
  // Children first, deepest first, without recursion on the hierarchy's depth.
  std::vector<Graph*> descendants = getDescendantGraphs();
  // Going backwards, a graph's children are already deleted when its turn comes. Its child list is
  // cleared first so that its own destructor does not follow those pointers.
  for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) {
    (*it)->subGraphs_.clear();
    delete *it;
  }
  subGraphs_.clear();
  for (auto it = properties_.rbegin(); it != properties_.rend(); ++it)
    delete *it;
  properties_.clear();
  propertyByName_.clear();
  // The storage is shared, so just the root frees it, after its descendants are gone.
  if (!super_) delete storage_;
}

// --- notifications --------------------------------------------------------------------------

void Graph::notify(GraphEvent::GraphEventType type, uint32_t element, Graph* subGraph,
                   const std::string& name) {
  // The event is built only when somebody listens, which keeps unobserved changes cheap.
  if (hasOnlookers()) sendEvent(GraphEvent(*this, type, element, subGraph, name));
}

void Graph::notifyAttribute(GraphEvent::GraphEventType type, const std::string& key) {
  notify(type, INVALID_ID, nullptr, key);
}

void Graph::notifyInherited(GraphEvent::GraphEventType type, const std::string& name) {
  for (Graph* g : getDescendantGraphs())
    if (g->hasOnlookers()) g->notify(type, INVALID_ID, nullptr, name);
}

// --- elements ---------------------------------------------------------------------------------

const std::vector<node>& Graph::nodes() const {
  // The reference is to a vector kept by the set, so later changes to the graph alter what it
  // shows. Copy it before a loop that adds or removes nodes.
  return nodes_.view();
}
const std::vector<edge>& Graph::edges() const {
  return edges_.view();
}
unsigned Graph::nodePos(node n) const {
  return nodes_.position(n);
}
unsigned Graph::edgePos(edge e) const {
  return edges_.position(e);
}

// Adds n to this one graph. The caller makes sure that n is not here yet and that the ancestors
// hold it.
void Graph::addNodeHere(node n) {
  nodes_.add(n);
  // A subgraph keeps its own degrees by node id; the root's are in the storage.
  if (super_) {
    outdeg_.growDense(n.id);
    indeg_.growDense(n.id);
  }
  notify(GraphEvent::KST_ADD_NODE, n.id);
}

// Adds e to this one graph, whose ends must already be here and recorded in the storage. Degrees
// are updated before the event, so an observer reads them with e included.
void Graph::addEdgeHere(edge e) {
  edges_.add(e);
  const auto& ends = storage_->ends[e.id];
  if (!super_) {
    ++storage_->incidence[ends.source.id].out;
    ++storage_->incidence[ends.target.id].in;
  } else {
    outdeg_.set(ends.source.id, outdeg_.get(ends.source.id) + 1);
    indeg_.set(ends.target.id, indeg_.get(ends.target.id) + 1);
  }
  notify(GraphEvent::KST_ADD_EDGE, e.id);
}

node Graph::addNode() {
  // The new id is the next incidence slot. That slot is made before any graph is told, because the
  // root's degrees and incidence walks read it.
  node n(uint32_t(storage_->incidence.size()));
  storage_->incidence.emplace_back();
  topDown(this, none, [n](Graph* g) { g->addNodeHere(n); });
  return n;
}

void Graph::addNodes(unsigned count, std::vector<node>* added) {
  // reserveNodes takes a total, not an increment; order.size() includes the root's holes, which
  // still occupy slots.
  reserveNodes(nodes_.order.size() + count);
  if (added) added->reserve(added->size() + count);
  for (unsigned i = 0; i < count; ++i) {
    node n = addNode();
    if (added) added->push_back(n);
  }
}

void Graph::addNode(node n) {
  // A root stops here either way: it has the node, or the id is unknown or deleted and cannot be
  // brought back.
  if (!n.isValid() || isElement(n) || !root_->isElement(n)) return;
  topDown(
      this, [n](const Graph* g) { return g->isElement(n); }, [n](Graph* g) { g->addNodeHere(n); });
}

void Graph::reserveNodesFor(const std::vector<node>& nodes) {
  // An empty list must leave here, as minmax_element would then return end iterators that cannot
  // be dereferenced.
  if (!super_ || nodes.empty()) return;
  const auto [lo, hi] = std::minmax_element(nodes.begin(), nodes.end());
  nodes_.order.reserve(nodes_.order.size() + nodes.size());
  nodes_.pos.reserveDense(lo->id, hi->id, nodes.size());
  outdeg_.reserveDense(lo->id, hi->id, nodes.size());
  indeg_.reserveDense(lo->id, hi->id, nodes.size());
}

void Graph::reserveEdgesFor(const std::vector<edge>& edges) {
  if (!super_ || edges.empty()) return;
  const auto [lo, hi] = std::minmax_element(edges.begin(), edges.end());
  edges_.order.reserve(edges_.order.size() + edges.size());
  edges_.pos.reserveDense(lo->id, hi->id, edges.size());
}

void Graph::addNodes(const std::vector<node>& nodes) {
  if (!super_) return; // a root holds all of its nodes
  reserveNodesFor(nodes);
  // With intermediate graphs between this one and the root, a node may be missing in some of them
  // too, so each goes through the walk in addNode.
  if (super_ != root_) {
    for (node n : nodes)
      addNode(n);
    return;
  }
  // The parent holds every element: there is no chain to walk.
  for (node n : nodes)
    if (root_->isElement(n) && !isElement(n)) addNodeHere(n);
}

void Graph::addEdges(const std::vector<edge>& edges) {
  if (!super_) return;
  reserveEdgesFor(edges);
  if (super_ != root_) {
    for (edge e : edges)
      addEdge(e);
    return;
  }
  for (edge e : edges) {
    // The second test also skips repeats within the list, since the first occurrence is already an
    // element by then.
    if (!root_->isElement(e) || isElement(e)) continue;
    const GraphStorage::Ends ends = storage_->ends[e.id];
    // Both ends go in before the edge, whose degrees are counted on them. For a loop the second
    // test finds the node just added.
    if (!isElement(ends.source)) addNodeHere(ends.source);
    if (!isElement(ends.target)) addNodeHere(ends.target);
    addEdgeHere(e);
  }
}

// Adding an element touches this graph and its ancestors but no descendant, so these are the
// graphs whose observers matter.
bool Graph::chainHasOnlookers() const {
  for (const Graph* g = this; g; g = g->super_)
    if (g->hasOnlookers()) return true;
  return false;
}

edge Graph::addEdge(node source, node target) {
  assert(isElement(source) && isElement(target) && "addEdge needs two nodes of this graph");
  // Where asserts are compiled out, a foreign node yields an invalid edge and nothing changes.
  if (!isElement(source) || !isElement(target)) return edge();
  // The id is the slot in ends, so ends grows first; the cells follow, and the graphs are told
  // once the storage is complete. A loop is listed once.
  edge e(uint32_t(storage_->ends.size()));
  storage_->ends.push_back({source, target});
  storage_->append(source, e);
  if (target != source) storage_->append(target, e);
  topDown(this, none, [e](Graph* g) { g->addEdgeHere(e); });
  return e;
}

void Graph::addEdges(const std::vector<std::pair<node, node>>& ends, std::vector<edge>* added) {
  if (added) added->reserve(added->size() + ends.size());
  // The batch passes over every node of the storage, so it needs enough edges to pay for that: at
  // 100000 nodes, at least 12500. The check of the ends, linear in the list, comes last and is
  // skipped when a cheaper test fails.
  const bool batch = !chainHasOnlookers() && ends.size() >= 1024 &&
                     ends.size() * 8 >= storage_->incidence.size() &&
                     std::all_of(ends.begin(), ends.end(), [&](const std::pair<node, node>& uv) {
                       return isElement(uv.first) && isElement(uv.second);
                     });
  if (batch && super_) {
    // Nobody can tell the order apart: made in the root at once, then added here.
    std::vector<edge> made;
    // The same tests hold in the root, which has these nodes and no onlookers, so this call takes
    // the batch path below.
    root_->addEdges(ends, &made);
    addEdges(made);
    if (added) added->insert(added->end(), made.begin(), made.end());
    return;
  }
  if (!batch) {
    // With asserts off, a pair with a foreign node adds an invalid edge to added, which keeps
    // added aligned with ends.
    for (auto [u, v] : ends) {
      edge e = addEdge(u, v);
      if (added) added->push_back(e);
    }
    return;
  }
  const uint32_t first = uint32_t(storage_->ends.size());
  storage_->ends.reserve(storage_->ends.size() + ends.size());
  edges_.order.reserve(edges_.order.size() + ends.size());
  for (auto [u, v] : ends) {
    edge e(uint32_t(storage_->ends.size()));
    storage_->ends.push_back({u, v});
    // Goes to the set directly instead of through addEdgeHere: there is nobody to notify, and
    // appendBatch counts the degrees.
    edges_.add(e);
    if (added) added->push_back(e);
  }
  // Edges from first on are in ends but in no incidence list until this call.
  storage_->appendBatch(first);
}

void Graph::addCopyOf(const Graph& source, std::vector<node>& nodeCopies,
                      std::vector<edge>& edgeCopies) {
  // Either way, nodeCopies[k] ends up as the copy of source.nodes()[k], and the same holds for
  // edges. Former contents of both vectors are replaced.
  const std::vector<node>& nodes = source.nodes();
  const std::vector<edge>& edges = source.edges();
  // Holes stay in a root's order for good, so a live count equal to its size proves that nothing
  // was ever removed. The receiving graph must be a root that never had an element, or the ids
  // would not match.
  const bool whole = !super_ && storage_->incidence.empty() && storage_->ends.empty() &&
                     !hasOnlookers() && !source.super_ &&
                     source.nodes_.live == source.nodes_.order.size() &&
                     source.edges_.live == source.edges_.order.size();
  if (whole) {
    // Never having lost an element, the source's storage holds no dead edge: the copy's
    // storage is the same, id for id.
    const GraphStorage& from = *source.storage_;
    storage_->ends.assign(from.ends.begin(), from.ends.end());
    storage_->cells.assign(from.cells.begin(), from.cells.end());
    storage_->incidence.assign(from.incidence.begin(), from.incidence.end());
    nodes_.order.assign(nodes.begin(), nodes.end());
    nodes_.live = uint32_t(nodes.size());
    nodes_.packedValid = false;
    edges_.order.assign(edges.begin(), edges.end());
    edges_.live = uint32_t(edges.size());
    edges_.packedValid = false;
    nodeCopies.assign(nodes.begin(), nodes.end());
    edgeCopies.assign(edges.begin(), edges.end());
    return;
  }
  nodeCopies.clear();
  edgeCopies.clear();
  addNodes(unsigned(nodes.size()), &nodeCopies);
  // Indexed by source node id, so sized by the largest id and not by the count: nodes 2 and 5 need
  // 6 entries.
  std::vector<node> copyOf(nodeIdBound(source));
  for (size_t k = 0; k < nodes.size(); ++k)
    copyOf[nodes[k].id] = nodeCopies[k];
  std::vector<std::pair<node, node>> ends;
  ends.reserve(edges.size());
  for (edge e : edges)
    ends.emplace_back(copyOf[source.source(e).id], copyOf[source.target(e).id]);
  addEdges(ends, &edgeCopies);
}

void Graph::addEdge(edge e) {
  if (!e.isValid() || isElement(e) || !root_->isElement(e)) return;
  const auto& ends = storage_->ends[e.id];
  // The ends come first, each along its own chain, so that every graph about to receive the edge
  // already holds both.
  addNode(ends.source);
  addNode(ends.target);
  topDown(
      this, [e](const Graph* g) { return g->isElement(e); }, [e](Graph* g) { g->addEdgeHere(e); });
}

// count is a total. Only a root reserves in the storage, which the whole hierarchy shares.
void Graph::reserveNodes(size_t count) {
  if (!super_) storage_->incidence.reserve(count);
  nodes_.order.reserve(count);
}

void Graph::reserveEdges(size_t count) {
  if (!super_) {
    storage_->ends.reserve(count);
    // An edge takes one cell at each end, a loop just one.
    storage_->cells.reserve(2 * count);
  }
  edges_.order.reserve(count);
}

// Observers are told while the edge is still here. Its ends are read for the degrees, so the
// storage must not release the edge before this has run.
void Graph::removeEdgeHere(edge e) {
  notify(GraphEvent::KST_DEL_EDGE, e.id);
  const auto& ends = storage_->ends[e.id];
  if (!super_) {
    --storage_->incidence[ends.source.id].out;
    --storage_->incidence[ends.target.id].in;
  } else {
    outdeg_.set(ends.source.id, outdeg_.get(ends.source.id) - 1);
    indeg_.set(ends.target.id, indeg_.get(ends.target.id) - 1);
  }
  edges_.remove(e);
}

void Graph::clearEdgesHere() {
  assert(super_ && !hasOnlookers() &&
         "only a subgraph that nobody observes drops its edges at once");
  // With no edge left all degrees are zero, so nothing is looked up edge by edge. A root cannot do
  // this: its slots must stay at the ids and its degrees are in the storage.
  edges_.order.clear();
  edges_.pos.setAll(INVALID_ID);
  edges_.live = 0;
  edges_.packedValid = false;
  outdeg_.setAll(0);
  indeg_.setAll(0);
}

// The node's edges must have left this graph before; no edge or degree is touched here.
void Graph::removeNodeHere(node n) {
  notify(GraphEvent::KST_DEL_NODE, n.id);
  nodes_.remove(n);
}

// Graphs holding an element form a subtree of the hierarchy that contains its root:
// walk it without recursion, leaving each graph after its descendants.
void Graph::removeEdgeFromSubtree(edge e) {
  // Shortcut for a leaf graph, which needs neither list.
  if (subGraphs_.empty()) {
    removeEdgeHere(e);
    return;
  }
  std::vector<Graph*> order;
  std::vector<Graph*> stack{this};
  while (!stack.empty()) {
    Graph* g = stack.back();
    stack.pop_back();
    // If a graph lacks e, so do its descendants, and the whole branch is skipped.
    if (!g->isElement(e)) continue;
    order.push_back(g);
    for (Graph* s : g->subGraphs_)
      stack.push_back(s);
  }
  // order has parents before their children; read backwards, no subgraph is left holding an edge
  // its parent has lost.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    (*it)->removeEdgeHere(e);
}

void Graph::removeNodeFromSubtree(node n) {
  // Incident edges first: in this graph they leave the whole subtree.
  std::vector<edge> incident;
  storage_->forEachIncident(n, [&](edge e) {
    // The list is shared by the hierarchy, so it also names edges that this graph does not hold.
    if (isElement(e)) incident.push_back(e);
  });
  for (edge e : incident)
    removeEdgeFromSubtree(e);
  std::vector<Graph*> order;
  std::vector<Graph*> stack{this};
  while (!stack.empty()) {
    Graph* g = stack.back();
    stack.pop_back();
    if (!g->isElement(n)) continue;
    order.push_back(g);
    for (Graph* s : g->subGraphs_)
      stack.push_back(s);
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    (*it)->removeNodeHere(n);
}

// Without the flag, the edge leaves this graph and its descendants but stays in the ancestors.
// With it, the deletion restarts at the root.
void Graph::delEdge(edge e, bool deleteInAllGraphs) {
  if (deleteInAllGraphs) {
    if (root_ != this) return root_->delEdge(e, true);
  }
  if (!isElement(e)) return;
  removeEdgeFromSubtree(e);
  // Only leaving the root ends the edge's existence, so its storage is released there, after the
  // subtree has read its ends.
  if (super_ == nullptr) storage_->release(e);
}

void Graph::delEdges(const std::vector<edge>& edges, bool deleteInAllGraphs) {
  if (deleteInAllGraphs && root_ != this) return root_->delEdges(edges, true);
  std::vector<Graph*> graphs = getDescendantGraphs();
  const bool quiet = !hasOnlookers() && std::none_of(graphs.begin(), graphs.end(),
                                                     [](Graph* g) { return g->hasOnlookers(); });
  if (!quiet) {
    // With an observer anywhere in the subtree, edges go one at a time, so events come in the same
    // order as from delEdge.
    for (edge e : edges)
      delEdge(e, false);
    return;
  }
  // Distinct edges that take all of a graph's edges empty its edge set at once.
  const bool distinct = std::adjacent_find(edges.begin(), edges.end(), [](edge a, edge b) {
                          return a.id >= b.id;
                        }) == edges.end();
  // Descendants before their ancestors, as removeEdgeFromSubtree goes for each edge.
  for (auto g = graphs.rbegin(); g != graphs.rend(); ++g) {
    if ((*g)->numberOfEdges() == 0) continue;
    // This graph's own set is still untouched here, so it tells which edges really go. A repeated
    // edge would be counted twice, hence the need for distinct before comparing.
    const size_t held = size_t(std::count_if(
        edges.begin(), edges.end(), [&](edge e) { return isElement(e) && (*g)->isElement(e); }));
    if (distinct && held == (*g)->numberOfEdges()) {
      (*g)->clearEdgesHere();
      continue;
    }
    for (size_t k = 0; held > 0 && k < edges.size(); ++k)
      if (isElement(edges[k]) && (*g)->isElement(edges[k])) (*g)->removeEdgeHere(edges[k]);
  }
  // This graph comes last, after its descendants. Testing membership again skips repeats, which
  // the first occurrence has already removed.
  for (edge e : edges) {
    if (!isElement(e)) continue;
    removeEdgeHere(e);
    if (super_ == nullptr) storage_->release(e);
  }
}

void Graph::delNode(node n, bool deleteInAllGraphs) {
  if (deleteInAllGraphs) {
    if (root_ != this) return root_->delNode(n, true);
  }
  if (!isElement(n)) return;
  if (super_ == nullptr) {
    // Collected before deleting, because releasing an edge may relink the very list being walked.
    std::vector<edge> incident;
    storage_->forEachIncident(n, [&](edge e) {
      if (storage_->alive(e)) incident.push_back(e);
    });
    for (edge e : incident)
      delEdge(e, true);
    removeNodeFromSubtree(n);
    // The slot is emptied but kept, so later nodes keep their ids. In a subgraph this step is
    // absent, since the ancestors still use the node.
    storage_->clearIncidence(n);
    return;
  }
  removeNodeFromSubtree(n);
}

node Graph::source(edge e) const {
  // The storage knows the ends of any edge in the hierarchy; the membership test makes an edge
  // held elsewhere read as invalid here.
  return isElement(e) ? storage_->ends[e.id].source : node();
}
node Graph::target(edge e) const {
  return isElement(e) ? storage_->ends[e.id].target : node();
}

node Graph::opposite(edge e, node n) const {
  if (!isElement(e)) return node();
  const auto& ends = storage_->ends[e.id];
  // A loop gives n itself, and a node that is no end of e gives an invalid node.
  return ends.source == n ? ends.target : (ends.target == n ? ends.source : node());
}

unsigned Graph::outdeg(node n) const {
  if (!isElement(n)) return 0;
  return super_ ? outdeg_.get(n.id) : storage_->incidence[n.id].out;
}
unsigned Graph::indeg(node n) const {
  if (!isElement(n)) return 0;
  return super_ ? indeg_.get(n.id) : storage_->incidence[n.id].in;
}

std::vector<edge> Graph::getOutEdges(node n) const {
  std::vector<edge> out;
  forEachOutEdge(n, [&](edge e) { out.push_back(e); });
  return out;
}

std::vector<edge> Graph::getInEdges(node n) const {
  std::vector<edge> in;
  forEachInEdge(n, [&](edge e) { in.push_back(e); });
  return in;
}

std::vector<edge> Graph::getInOutEdges(node n) const {
  std::vector<edge> all;
  if (!isElement(n)) return all;
  // Edges come in order of addition. A loop appears once although it adds to both degrees, so the
  // result can be shorter than indeg plus outdeg.
  storage_->forEachIncident(n, [&](edge e) {
    if (isElement(e)) all.push_back(e);
  });
  return all;
}

std::vector<node> Graph::getOutNodes(node n) const {
  std::vector<node> out;
  // One entry per edge: parallel edges repeat the neighbour.
  forEachOutEdge(n, [&](edge e) { out.push_back(storage_->ends[e.id].target); });
  return out;
}

std::vector<node> Graph::getInNodes(node n) const {
  std::vector<node> in;
  forEachInEdge(n, [&](edge e) { in.push_back(storage_->ends[e.id].source); });
  return in;
}

std::vector<node> Graph::getInOutNodes(node n) const {
  std::vector<node> all;
  for (edge e : getInOutEdges(n))
    all.push_back(opposite(e, n));
  return all;
}

// First node in element order without incoming edges; invalid if there is none, as in a directed
// cycle or an empty graph.
node Graph::findSourceNode() const {
  for (node n : nodes())
    if (indeg(n) == 0) return n;
  return node();
}

edge Graph::existEdge(node u, node v, bool directed) const {
  if (!isElement(u) || !isElement(v)) return edge();
  edge found;
  storage_->forEachIncident(u, [&](edge e) {
    // The walk cannot be stopped from inside, so after a match the remaining cells are passed
    // over. Of several parallel edges, the earliest added is returned.
    if (found.isValid() || !isElement(e)) return;
    const auto& ends = storage_->ends[e.id];
    if ((ends.source == u && ends.target == v) ||
        (!directed && ends.source == v && ends.target == u))
      found = e;
  });
  return found;
}

// --- hierarchy ------------------------------------------------------------------------------

Graph* Graph::newSubGraph(const std::string& name) {
  Graph* g = new Graph(this, storage_);
  // The name is set before the first event so that observers can read it. At that event g is not
  // yet among the children; at the second it is.
  g->attributes_.set("name", name);
  notify(GraphEvent::KST_BEFORE_ADD_SUBGRAPH, INVALID_ID, g);
  subGraphs_.push_back(g);
  notify(GraphEvent::KST_AFTER_ADD_SUBGRAPH, INVALID_ID, g);
  return g;
}

Graph* Graph::addSubGraph(const BooleanProperty* selection, const std::string& name) {
  Graph* g = newSubGraph(name);
  if (!selection) return g;
  // This graph and its ancestors hold these elements already, so they are added to g alone,
  // without walking the chain.
  for (node n : nodes())
    if (selection->getNodeValue(n)) g->addNodeHere(n);
  for (edge e : edges()) {
    if (!selection->getEdgeValue(e)) continue;
    const auto& ends = storage_->ends[e.id];
    // A selected edge brings in its ends even if they are not selected.
    if (!g->isElement(ends.source)) g->addNodeHere(ends.source);
    if (!g->isElement(ends.target)) g->addNodeHere(ends.target);
    g->addEdgeHere(e);
  }
  return g;
}

Graph* Graph::addCloneSubGraph(const std::string& name, bool addSibling,
                               bool addSiblingProperties) {
  // A root has no parent to hold a sibling, so its clone becomes a child instead.
  Graph* parent = (addSibling && super_) ? super_ : this;
  Graph* g = parent->newSubGraph(name);
  // Nobody observes the new graph yet: fill it directly, in element order, and take the
  // degrees from this graph, which holds the same edges.
  const auto& ns = nodes();
  const auto& es = edges();
  g->nodes_.order = ns;
  g->nodes_.live = uint32_t(ns.size());
  g->edges_.order = es;
  g->edges_.live = uint32_t(es.size());
  const auto nodeId = [&ns](size_t k) { return ns[k].id; };
  g->nodes_.pos.setMany(ns.size(), nodeId, [](size_t k) { return uint32_t(k); });
  g->outdeg_.setMany(ns.size(), nodeId, [&](size_t k) { return outdeg(ns[k]); });
  g->indeg_.setMany(ns.size(), nodeId, [&](size_t k) { return indeg(ns[k]); });
  g->edges_.pos.setMany(
      es.size(), [&es](size_t k) { return es[k].id; }, [](size_t k) { return uint32_t(k); });
  // Copies the local properties with their values; inherited ones are not in properties_.
  if (addSiblingProperties)
    for (PropertyInterface* p : properties_)
      p->clonePrototype(g, p->getName())->copyFrom(*p);
  return g;
}

void Graph::detachSubGraph(Graph* g) {
  notify(GraphEvent::KST_BEFORE_DEL_SUBGRAPH, INVALID_ID, g);
  // g must be a child: erasing the end iterator is undefined. Both callers test this first. The
  // graph is unlinked here but not deleted.
  subGraphs_.erase(std::find(subGraphs_.begin(), subGraphs_.end(), g));
  notify(GraphEvent::KST_AFTER_DEL_SUBGRAPH, INVALID_ID, g);
}

void Graph::delSubGraph(Graph* subGraph) {
  assert(isSubGraph(subGraph) && "delSubGraph needs a subgraph of this graph");
  if (!isSubGraph(subGraph)) return;
  detachSubGraph(subGraph);
  // The grandchildren move up to this graph, which holds all that their old parent held. The old
  // parent's list is then cleared so that its destructor does not delete them.
  for (Graph* s : subGraph->subGraphs_) {
    s->super_ = this;
    subGraphs_.push_back(s);
  }
  subGraph->subGraphs_.clear();
  delete subGraph;
}

void Graph::delAllSubGraphs(Graph* subGraph) {
  assert(isSubGraph(subGraph) && "delAllSubGraphs needs a subgraph of this graph");
  if (!isSubGraph(subGraph)) return;
  detachSubGraph(subGraph);
  // The child list is left intact, so the destructor takes the whole subtree along.
  delete subGraph;
}

// Depth-first, parents before children; pushing in reverse keeps siblings in order. Children A
// (with child A1) and B give A, A1, B. The destructor and delEdges read the result backwards to
// meet descendants first.
std::vector<Graph*> Graph::getDescendantGraphs() const {
  std::vector<Graph*> out;
  std::vector<Graph*> stack(subGraphs_.rbegin(), subGraphs_.rend());
  while (!stack.empty()) {
    Graph* g = stack.back();
    stack.pop_back();
    out.push_back(g);
    stack.insert(stack.end(), g->subGraphs_.rbegin(), g->subGraphs_.rend());
  }
  return out;
}

unsigned Graph::numberOfDescendantGraphs() const {
  return unsigned(getDescendantGraphs().size());
}

Graph* Graph::getSubGraph(const std::string& name) const {
  for (Graph* g : subGraphs_)
    if (g->getName() == name) return g;
  return nullptr;
}

Graph* Graph::getDescendantGraph(const std::string& name) const {
  for (Graph* g : getDescendantGraphs())
    if (g->getName() == name) return g;
  return nullptr;
}

bool Graph::isSubGraph(const Graph* g) const {
  return g && std::find(subGraphs_.begin(), subGraphs_.end(), g) != subGraphs_.end();
}

bool Graph::isDescendantGraph(const Graph* g) const {
  if (!g || g == this) return false;
  // Climbs from g instead of searching downwards, so the cost is g's depth and not the size of the
  // subtree.
  for (const Graph* a = g->super_; a; a = a->super_)
    if (a == this) return true;
  return false;
}

std::string Graph::getName() const {
  std::string name;
  attributes_.get("name", name);
  return name;
}

bool Graph::removeAttribute(const std::string& key) {
  if (!attributes_.exist(key)) return false;
  // Sent while the attribute can still be read.
  notifyAttribute(GraphEvent::KST_REMOVE_ATTRIBUTE, key);
  return attributes_.remove(key);
}

// --- properties -------------------------------------------------------------------------------

PropertyInterface* Graph::findLocal(const std::string& name) const {
  auto it = propertyByName_.find(name);
  return it == propertyByName_.end() ? nullptr : it->second;
}

PropertyInterface* Graph::getProperty(const std::string& name) const {
  // The nearest graph wins, so a local property hides an ancestor's of the same name.
  for (const Graph* g = this; g; g = g->super_)
    if (PropertyInterface* p = g->findLocal(name)) return p;
  return nullptr;
}

// Takes ownership of p: the destructor or delLocalProperty deletes it. The list keeps creation
// order and the map serves lookup, so both must be changed together.
void Graph::addLocalProperty(PropertyInterface* p) {
  assert(!findLocal(p->getName()) && "a local property of that name exists");
  p->registered_ = true;
  setUnsetVisualValues(p);
  properties_.push_back(p);
  propertyByName_.emplace(p->getName(), p);
  notify(GraphEvent::KST_ADD_LOCAL_PROPERTY, INVALID_ID, nullptr, p->getName());
  notifyInherited(GraphEvent::KST_ADD_INHERITED_PROPERTY, p->getName());
}

PropertyInterface* Graph::getLocalProperty(const std::string& name, const std::string& typeName) {
  // A local property of another type gives null and is not replaced. Inherited properties are not
  // considered.
  if (PropertyInterface* p = findLocal(name)) return typeName == p->getTypename() ? p : nullptr;
  if (typeName == "double") return getLocalProperty<DoubleProperty>(name);
  if (typeName == "int") return getLocalProperty<IntegerProperty>(name);
  if (typeName == "bool") return getLocalProperty<BooleanProperty>(name);
  if (typeName == "string") return getLocalProperty<StringProperty>(name);
  if (typeName == "color") return getLocalProperty<ColorProperty>(name);
  if (typeName == "size") return getLocalProperty<SizeProperty>(name);
  if (typeName == "layout") return getLocalProperty<LayoutProperty>(name);
  if (typeName == "vector<coord>") return getLocalProperty<CoordVectorProperty>(name);
  if (typeName == "vector<double>") return getLocalProperty<DoubleVectorProperty>(name);
  return nullptr;
}

bool Graph::delLocalProperty(const std::string& name) {
  PropertyInterface* p = findLocal(name);
  if (!p) return false;
  // The first two events go out while the property can still be found, the last two once it is
  // unregistered. The object is deleted after them.
  notify(GraphEvent::KST_BEFORE_DEL_LOCAL_PROPERTY, INVALID_ID, nullptr, name);
  notifyInherited(GraphEvent::KST_BEFORE_DEL_INHERITED_PROPERTY, name);
  properties_.erase(std::find(properties_.begin(), properties_.end(), p));
  propertyByName_.erase(name);
  notify(GraphEvent::KST_AFTER_DEL_LOCAL_PROPERTY, INVALID_ID, nullptr, name);
  notifyInherited(GraphEvent::KST_AFTER_DEL_INHERITED_PROPERTY, name);
  delete p;
  return true;
}

std::vector<std::string> Graph::localPropertyNames() const {
  std::vector<std::string> names;
  names.reserve(properties_.size());
  for (PropertyInterface* p : properties_)
    names.push_back(p->getName());
  return names;
}

std::vector<std::string> Graph::propertyNames() const {
  std::vector<std::string> names;
  std::unordered_set<std::string> seen;
  // Goes from this graph up to the root; a name also used higher up is listed once, at its nearest
  // place.
  for (const Graph* g = this; g; g = g->super_)
    for (PropertyInterface* p : g->properties_)
      if (seen.insert(p->getName()).second) names.push_back(p->getName());
  return names;
}

// --- algorithms -------------------------------------------------------------------------------

bool Graph::applyAlgorithm(const std::string& algorithm, std::string& errorMessage,
                           DataSet* parameters, PluginProgress* progress) {
  // Declared before the algorithm, so it is destroyed after it and outlives any use the algorithm
  // makes of it.
  AlgorithmContext context(this, parameters, progress);
  std::unique_ptr<Algorithm> algo(
      PluginLister::instance()->getPluginObject<Algorithm>(algorithm, &context));
  if (!algo) {
    errorMessage = "No algorithm named \"" + algorithm + "\" is registered";
    return false;
  }
  if (!algo->check(errorMessage)) return false;
  return algo->run();
}

bool Graph::applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                                   std::string& errorMessage, PluginProgress* progress,
                                   DataSet* parameters) {
  assert(result && "applyPropertyAlgorithm needs a result property");
  AlgorithmContext context(this, parameters, progress);
  std::unique_ptr<PropertyAlgorithmBase> algo(
      PluginLister::instance()->getPluginObject<PropertyAlgorithmBase>(algorithm, &context));
  if (!algo) {
    errorMessage = "No property algorithm named \"" + algorithm + "\" is registered";
    return false;
  }
  // The result is handed over before check and run. With asserts off, a null result ends here too
  // and is reported as type (none).
  if (!result || !algo->setResult(result)) {
    errorMessage = "The algorithm \"" + algorithm + "\" does not write a property of type " +
                   (result ? result->getTypename() : "(none)");
    return false;
  }
  if (!algo->check(errorMessage)) return false;
  return algo->run();
}

// One past the largest node id, or 0 for an empty graph: the size for a table indexed by id. After
// removals it can exceed the node count.
uint32_t nodeIdBound(const Graph& graph) {
  uint32_t bound = 0;
  for (node n : graph.nodes())
    if (n.isValid()) bound = std::max(bound, n.id + 1);
  return bound;
}

} // namespace kst
