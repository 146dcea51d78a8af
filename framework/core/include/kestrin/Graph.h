// Directed multigraphs with nested subgraphs and named properties.
//
// A root graph (`newGraph()`, owned by the caller) owns its elements; its subgraphs share
// them, each holding a subset, and are deleted with their parent. Ids are never reused
// within a root graph. Choices made here:
//  - Adding an element to a subgraph adds it to every ancestor; adding an edge adds its ends.
//    Adding an element that the graph already holds changes nothing.
//  - `delNode`/`delEdge(x, false)` remove x from this graph and its descendants;
//    `(x, true)` from every graph of the hierarchy. A node leaves with its incident edges.
//    Operations on elements the graph does not hold, and on invalid elements, do nothing.
//  - Nodes and edges iterate in the order in which they were added to that graph, stably
//    under deletion. `getNodes()`/`getEdges()` return snapshots that stay valid while the
//    graph changes; `nodes()`/`edges()` are live views, invalidated by the next change.
//  - A loop counts once in outdeg and once in indeg and appears once in the incidence lists.
//  - `getSuperGraph()` is null for a root graph.
//  - `getProperty<T>(name)` is null when the visible property of that name has another type;
//    `getLocalProperty<T>` likewise for a local one.
//  - `getProperties()` yields local names first, in creation order, then the inherited ones,
//    nearest ancestor first, each name once.
//  - `delSubGraph(g)` deletes g and hands g's subgraphs to this graph; `delAllSubGraphs(g)`
//    deletes g with all its descendants.
#pragma once

#include "kestrin/DataSet.h"
#include "kestrin/Element.h"
#include "kestrin/Iterator.h"
#include "kestrin/MutableContainer.h"
#include "kestrin/Observable.h"
#include "kestrin/Property.h"
#include "kestrin/VisualProperties.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kst {

class BooleanProperty;
class PluginProgress;
struct GraphStorage;

class Graph : public Observable {
public:
  ~Graph() override;

  // --- elements -------------------------------------------------------------------------
  node addNode();
  // Adds `count` new nodes; their handles are appended to `added` when given.
  void addNodes(unsigned count, std::vector<node>* added = nullptr);
  void addNode(node n);
  edge addEdge(node source, node target);
  // Adds one edge per pair, in order, as `addEdge` would; their handles are appended to
  // `added` when given. Large batches on a graph that nobody observes, nor any of its
  // ancestors, are laid out with each node's new incidences side by side, which is much
  // faster than one by one.
  void addEdges(const std::vector<std::pair<node, node>>& ends, std::vector<edge>* added = nullptr);
  void addEdge(edge e);
  // Existing elements of the root, in order, as addNode(n) / addEdge(e) would add them one
  // by one (the same events in the same order); a subgraph's tables are sized once for them.
  void addNodes(const std::vector<node>& nodes);
  void addEdges(const std::vector<edge>& edges);
  // Adds a copy of every node of `source`, then of every edge, in source's order, as
  // addNodes and addEdges would: nodeCopies[k] copies source.nodes()[k] and edgeCopies[k]
  // source.edges()[k]. An empty root graph that nobody observes takes the copy of a root graph
  // that never lost an element in one piece, with the same ids.
  void addCopyOf(const Graph& source, std::vector<node>& nodeCopies, std::vector<edge>& edgeCopies);
  void delNode(node n, bool deleteInAllGraphs = false);
  void delEdge(edge e, bool deleteInAllGraphs = false);
  // As delEdge(e, deleteInAllGraphs) for each edge in order; when nobody observes or listens
  // to the graphs that lose them, graph by graph, with no walk of the hierarchy per edge.
  void delEdges(const std::vector<edge>& edges, bool deleteInAllGraphs = false);
  void reserveNodes(size_t count);
  void reserveEdges(size_t count);

  bool isElement(node n) const { return nodes_.contains(n); }
  bool isElement(edge e) const { return edges_.contains(e); }
  unsigned numberOfNodes() const { return nodes_.live; }
  unsigned numberOfEdges() const { return edges_.live; }
  bool isEmpty() const { return nodes_.live == 0; }

  const std::vector<node>& nodes() const;
  const std::vector<edge>& edges() const;
  std::vector<node> getNodes() const { return nodes(); }
  std::vector<edge> getEdges() const { return edges(); }
  // Position of an element in this graph's iteration order (INVALID_ID when absent).
  unsigned nodePos(node n) const;
  unsigned edgePos(edge e) const;

  node source(edge e) const;
  node target(edge e) const;
  // The end of `e` that is not `n` (`n` for a loop).
  node opposite(edge e, node n) const;
  unsigned outdeg(node n) const;
  unsigned indeg(node n) const;
  unsigned deg(node n) const { return outdeg(n) + indeg(n); }
  // Incident elements of this graph, in the order their edges were added to the root.
  std::vector<edge> getOutEdges(node n) const;
  std::vector<edge> getInEdges(node n) const;
  std::vector<edge> getInOutEdges(node n) const;
  std::vector<node> getOutNodes(node n) const;
  std::vector<node> getInNodes(node n) const;
  std::vector<node> getInOutNodes(node n) const;
  // Calls f(edge) for each out (in) edge of n in this graph, without building a vector; f
  // must not change the graph.
  template <typename F> void forEachOutEdge(node n, F&& f) const;
  template <typename F> void forEachInEdge(node n, F&& f) const;
  // Calls f(target) for the target of each out edge of n in this graph, in edge order.
  template <typename F> void forEachOutNode(node n, F&& f) const;
  // First node, in node order, without an incoming edge; invalid when there is none.
  node findSourceNode() const;
  // The edge from u to v in this graph (the first added); invalid when there is none.
  edge existEdge(node u, node v, bool directed = true) const;

  // --- hierarchy ------------------------------------------------------------------------
  // Empty subgraph when `selection` is null; else the selected nodes and edges of this
  // graph (with the ends of selected edges).
  Graph* addSubGraph(const BooleanProperty* selection = nullptr,
                     const std::string& name = "unnamed");
  Graph* addSubGraph(const std::string& name) { return addSubGraph(nullptr, name); }
  // A subgraph holding every element of this graph; with `addSibling`, a subgraph of this
  // graph's super graph instead (ignored for a root); with `addSiblingProperties`, the
  // clone also receives copies of this graph's local properties.
  Graph* addCloneSubGraph(const std::string& name = "unnamed", bool addSibling = false,
                          bool addSiblingProperties = false);
  void delSubGraph(Graph* subGraph);
  void delAllSubGraphs(Graph* subGraph);
  Iterator<Graph*>* getSubGraphs() const { return new VectorIterator<Graph*>(subGraphs_); }
  const std::vector<Graph*>& subGraphs() const { return subGraphs_; }
  unsigned numberOfSubGraphs() const { return unsigned(subGraphs_.size()); }
  unsigned numberOfDescendantGraphs() const;
  // Descendants in depth-first pre-order (parents before children).
  std::vector<Graph*> getDescendantGraphs() const;
  Graph* getSubGraph(const std::string& name) const;
  Graph* getDescendantGraph(const std::string& name) const;
  bool isSubGraph(const Graph* g) const;
  bool isDescendantGraph(const Graph* g) const;
  Graph* getSuperGraph() const { return super_; }
  Graph* getRoot() const { return root_; }
  // Unique within the process for the graph's lifetime; 0 for the first root graph.
  unsigned getId() const { return id_; }

  // --- attributes -----------------------------------------------------------------------
  const DataSet& getAttributes() const { return attributes_; }
  template <typename T> bool getAttribute(const std::string& key, T& value) const {
    return attributes_.get(key, value);
  }
  template <typename T> void setAttribute(const std::string& key, const T& value) {
    notifyAttribute(GraphEvent::KST_BEFORE_SET_ATTRIBUTE, key);
    attributes_.set(key, value);
    notifyAttribute(GraphEvent::KST_AFTER_SET_ATTRIBUTE, key);
  }
  void setAttribute(const std::string& key, const char* value) {
    setAttribute(key, std::string(value));
  }
  bool removeAttribute(const std::string& key);
  std::string getName() const;
  void setName(const std::string& name) { setAttribute("name", name); }

  // --- properties -----------------------------------------------------------------------
  PropertyInterface* getProperty(const std::string& name) const;
  template <typename T> T* getProperty(const std::string& name) {
    if (PropertyInterface* p = getProperty(name)) return dynamic_cast<T*>(p);
    return getLocalProperty<T>(name);
  }
  template <typename T> T* getLocalProperty(const std::string& name) {
    if (PropertyInterface* p = findLocal(name)) return dynamic_cast<T*>(p);
    auto* p = new T(this, name);
    addLocalProperty(p);
    return p;
  }
  // The same look-ups by a visual property's name, typed by it.
  template <typename T> T* getProperty(VisualProperty<T> property) {
    return getProperty<T>(std::string(property.name));
  }
  template <typename T> T* getLocalProperty(VisualProperty<T> property) {
    return getLocalProperty<T>(std::string(property.name));
  }
  // The visible visual property when there is one of its type; null otherwise. Drawing and
  // measuring read through it, since they must not create properties.
  template <typename T> T* findProperty(VisualProperty<T> property) const {
    return dynamic_cast<T*>(getProperty(std::string(property.name)));
  }
  // A local property created from its type name ("double", "layout", ...), or the existing
  // local one when its type matches; null for an unknown type name or a mismatch.
  PropertyInterface* getLocalProperty(const std::string& name, const std::string& typeName);
  PropertyInterface* getLocalProperty(const std::string& name) const { return findLocal(name); }
  bool existProperty(const std::string& name) const { return getProperty(name) != nullptr; }
  bool existLocalProperty(const std::string& name) const { return findLocal(name) != nullptr; }
  // Deletes the local property; false when there is none.
  bool delLocalProperty(const std::string& name);
  Iterator<std::string>* getProperties() const {
    return new VectorIterator<std::string>(propertyNames());
  }
  Iterator<std::string>* getLocalProperties() const {
    return new VectorIterator<std::string>(localPropertyNames());
  }
  std::vector<std::string> propertyNames() const;
  std::vector<std::string> localPropertyNames() const;

  // --- algorithms -----------------------------------------------------------------------
  // Runs the general algorithm registered under `algorithm` on this graph. False, with a
  // message, when no such algorithm is registered or when it fails.
  bool applyAlgorithm(const std::string& algorithm, std::string& errorMessage,
                      DataSet* parameters = nullptr, PluginProgress* progress = nullptr);
  // Runs the property algorithm registered under `algorithm`, writing into `result`.
  bool applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                              std::string& errorMessage, PluginProgress* progress = nullptr,
                              DataSet* parameters = nullptr);

private:
  friend Graph* newGraph();
  friend struct GraphStorage;
  // What the inline walks over a node's incidences read of the hierarchy's shared storage
  // (private to the core): its incidence cells, in order, and the ends of every edge.
  struct EdgeEnds {
    node source, target;
  };
  struct IncidenceCell {
    edge e;
    uint32_t next;
  };
  struct IncidenceWalk {
    const IncidenceCell* cells;
    const EdgeEnds* ends;
    uint32_t first;
  };
  IncidenceWalk incidenceWalk(node n) const;
  // Calls f(edge, ends) for each cell of n's incidence list, dead edges included.
  template <typename F> void forEachIncidence(node n, F&& f) const;
  // The elements of one graph in order of addition. The root's ids are handed out in that
  // order, so its set is indexed by id (`identity`); a subgraph's keeps a position table.
  template <typename E> struct ElementSet {
    bool identity = false;
    std::vector<E> order; // with invalid entries where elements left
    MutableContainer<uint32_t> pos{INVALID_ID};
    uint32_t live = 0;
    mutable std::vector<E> packed; // the root's elements without holes, built on demand
    mutable bool packedValid = false;
    bool contains(E e) const {
      if (identity) return e.id < order.size() && order[e.id].isValid();
      return e.isValid() && pos.get(e.id) != INVALID_ID;
    }
    void add(E e) {
      if (!identity) pos.set(e.id, uint32_t(order.size()));
      order.push_back(e);
      ++live;
      packedValid = false;
    }
    void remove(E e);
    const std::vector<E>& view() const;
    uint32_t position(E e) const;
  };

  Graph(Graph* super, GraphStorage* storage);
  PropertyInterface* findLocal(const std::string& name) const;
  void addLocalProperty(PropertyInterface* p);
  void notify(GraphEvent::GraphEventType type, uint32_t element = INVALID_ID,
              Graph* subGraph = nullptr, const std::string& name = std::string());
  void notifyAttribute(GraphEvent::GraphEventType type, const std::string& key);
  void notifyInherited(GraphEvent::GraphEventType type, const std::string& name);
  void addNodeHere(node n);
  void addEdgeHere(edge e);
  void removeNodeHere(node n);
  void removeEdgeHere(edge e);
  // Every edge leaves this subgraph, which nobody observes, at once.
  void clearEdgesHere();
  void removeEdgeFromSubtree(edge e);
  void removeNodeFromSubtree(node n);
  bool chainHasOnlookers() const;
  void reserveNodesFor(const std::vector<node>& nodes);
  void reserveEdgesFor(const std::vector<edge>& edges);
  Graph* newSubGraph(const std::string& name);
  void detachSubGraph(Graph* g);

  Graph* super_;
  Graph* root_;
  GraphStorage* storage_; // owned by the root
  unsigned id_;
  mutable ElementSet<node> nodes_;
  mutable ElementSet<edge> edges_;
  MutableContainer<uint32_t> outdeg_{0}, indeg_{0};
  std::vector<Graph*> subGraphs_;
  DataSet attributes_;
  std::vector<PropertyInterface*> properties_; // local, in creation order
  std::unordered_map<std::string, PropertyInterface*> propertyByName_;
};

// A new, empty root graph, owned by the caller.
Graph* newGraph();

template <typename F> void Graph::forEachIncidence(node n, F&& f) const {
  const IncidenceWalk walk = incidenceWalk(n);
  for (uint32_t c = walk.first; c != INVALID_ID; c = walk.cells[c].next) {
    const edge e = walk.cells[c].e;
    f(e, walk.ends[e.id]);
  }
}

template <typename F> void Graph::forEachOutEdge(node n, F&& f) const {
  if (!isElement(n)) return;
  forEachIncidence(n, [&](edge e, const EdgeEnds& ends) {
    if (ends.source == n && (super_ == nullptr ? ends.target.isValid() : isElement(e))) f(e);
  });
}

template <typename F> void Graph::forEachOutNode(node n, F&& f) const {
  if (!isElement(n)) return;
  forEachIncidence(n, [&](edge e, const EdgeEnds& ends) {
    if (ends.source == n && (super_ == nullptr ? ends.target.isValid() : isElement(e)))
      f(ends.target);
  });
}

template <typename F> void Graph::forEachInEdge(node n, F&& f) const {
  if (!isElement(n)) return;
  forEachIncidence(n, [&](edge e, const EdgeEnds& ends) {
    if (ends.target == n && (super_ == nullptr ? ends.source.isValid() : isElement(e))) f(e);
  });
}

template <typename N, typename E, typename D>
PropertyInterface* TypedProperty<N, E, D>::clonePrototype(Graph* graph,
                                                          const std::string& name) const {
  if (name.empty()) return new D(graph);
  return graph->getLocalProperty<D>(name);
}

// One more than the largest id among the graph's nodes: the size of an array by node id.
uint32_t nodeIdBound(const Graph& graph);

} // namespace kst
