/*
 * Copies a graph's elements and properties into a separate root graph, and later writes the
 * drawing found there back to the original. The constructor records the original's element lists;
 * `fill` must run next, since the comparison and the write-back dereference `graph`. List position
 * links the two sides: id k in the copy pairs with the k-th recorded element. Through that pairing
 * `changedDrawing` picks the properties that differ, and `carryDrawing` writes the named ones
 * back. The element loops up to the comparison poll a shared cancel flag, and a cancelled step
 * leaves an incomplete result.
 */
#include "GraphCopy.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/VisualProperties.h>

namespace kst::workspace {
namespace {

// Cancellation is looked at once per this many elements.
constexpr size_t Grain = 4096;

// Ids must equal list positions: 0, 1, 2 passes, while 0, 2, 3 fails at k = 1. A subgraph is
// refused even when its ids happen to be dense.
bool sameIdsAsCopy(const Graph& graph, const std::vector<node>& nodes,
                   const std::vector<edge>& edges) {
  if (graph.getSuperGraph()) return false;
  for (size_t k = 0; k < nodes.size(); ++k)
    if (nodes[k].id != k) return false;
  for (size_t k = 0; k < edges.size(); ++k)
    if (edges[k].id != k) return false;
  return true;
}

bool copyProperty(const PropertyInterface& from, PropertyInterface& to, const GraphCopy& copy,
                  const std::atomic<bool>& cancelled) {
  if (copy.sameIds) return to.copyFrom(from);
  // Defaults go first: setting all values later would wipe the copied ones, and the loops below
  // skip elements that hold the default.
  to.setAllNodeStringValue(from.getNodeDefaultStringValue());
  to.setAllEdgeStringValue(from.getEdgeDefaultStringValue());
  for (size_t k = 0; k < copy.nodes.size(); ++k) {
    // Zero is a multiple of Grain, so a flag already set stops the loop before its first element;
    // the next looks come at 4096, 8192 and so on.
    if (k % Grain == 0 && cancelled) return false;
    if (from.hasNonDefaultNodeValue(copy.nodes[k]))
      to.copyNodeValue(node(unsigned(k)), from, copy.nodes[k]);
  }
  for (size_t k = 0; k < copy.edges.size(); ++k) {
    if (k % Grain == 0 && cancelled) return false;
    if (from.hasNonDefaultEdgeValue(copy.edges[k]))
      to.copyEdgeValue(edge(unsigned(k)), from, copy.edges[k]);
  }
  return true;
}

// Calls f(VisualProperty<P>) for the drawing property of that name; false for another name.
template <typename F> bool withDrawingProperty(const std::string& name, F&& f) {
  // The name is matched at run time, but each branch calls `f` with its own type, so callers pass
  // generic lambdas. Keep this chain in step with `drawingPropertyNames`: callers ignore the
  // result, and a name unknown here would be skipped silently.
  if (name == ViewLayout.name)
    f(ViewLayout);
  else if (name == ViewSize.name)
    f(ViewSize);
  else if (name == ViewShape.name)
    f(ViewShape);
  else if (name == ViewPolygonCoords.name)
    f(ViewPolygonCoords);
  else if (name == ViewLabelPaths.name)
    f(ViewLabelPaths);
  else if (name == ViewLabelPathsSize.name)
    f(ViewLabelPathsSize);
  else
    return false;
  return true;
}

// Stops at the first differing element. False also comes back on cancellation, so the caller has
// to look at the flag before relying on it.
template <typename P>
bool differs(const P& copied, const P* original, const GraphCopy& copy,
             const std::atomic<bool>& cancelled) {
  if (!original) return true;
  for (size_t k = 0; k < copy.nodes.size(); ++k) {
    if (k % Grain == 0 && cancelled) return false;
    if (!(copied.getNodeValue(node(unsigned(k))) == original->getNodeValue(copy.nodes[k])))
      return true;
  }
  for (size_t k = 0; k < copy.edges.size(); ++k) {
    if (k % Grain == 0 && cancelled) return false;
    if (!(copied.getEdgeValue(edge(unsigned(k))) == original->getEdgeValue(copy.edges[k])))
      return true;
  }
  return false;
}

} // namespace

// `sameIds` is computed from the two lists, so they must stay declared before it: members are
// initialised in declaration order.
GraphCopy::GraphCopy(const Graph& original)
    : nodes(original.nodes()), edges(original.edges()),
      sameIds(sameIdsAsCopy(original, nodes, edges)) {}

// Defaulted here and not in the header, because deleting through the unique_ptr needs the complete
// Graph type.
GraphCopy::GraphCopy(GraphCopy&&) noexcept = default;
GraphCopy& GraphCopy::operator=(GraphCopy&&) noexcept = default;
GraphCopy::~GraphCopy() = default;

bool GraphCopy::fill(const Graph& original, const std::atomic<bool>& cancelled) {
  graph.reset(newGraph());
  graph->addNodes(unsigned(nodes.size()));
  // Sized by id bound, not by node count, because ids may have gaps: nodes with ids 0, 2, 5 store
  // 0, 1, 2 in slots 0, 2 and 5.
  std::vector<unsigned> indexById(nodeIdBound(original), 0);
  for (size_t k = 0; k < nodes.size(); ++k)
    indexById[nodes[k].id] = unsigned(k);
  std::vector<std::pair<node, node>> ends;
  ends.reserve(edges.size());
  for (size_t k = 0; k < edges.size(); ++k) {
    if (k % Grain == 0 && cancelled) return false;
    // With those ids an edge 5 -> 2 becomes 2 -> 1.
    ends.emplace_back(node(indexById[original.source(edges[k]).id]),
                      node(indexById[original.target(edges[k]).id]));
  }
  // The pairs follow the order of `edges`; the property copies rely on the k-th pair becoming edge
  // k.
  graph->addEdges(ends);
  for (const std::string& name : original.propertyNames()) {
    const PropertyInterface* from = original.getProperty(name);
    PropertyInterface* to = from ? from->clonePrototype(graph.get(), name) : nullptr;
    if (to && !copyProperty(*from, *to, *this, cancelled)) return false;
  }
  return !cancelled;
}

const std::vector<std::string>& drawingPropertyNames() {
  static const std::vector<std::string> names{
      ViewLayout, ViewSize, ViewShape, ViewPolygonCoords, ViewLabelPaths, ViewLabelPathsSize};
  return names;
}

std::vector<std::string> changedDrawing(const GraphCopy& copy, const Graph& original,
                                        const std::atomic<bool>& cancelled) {
  std::vector<std::string> changed;
  for (const std::string& name : drawingPropertyNames())
    withDrawingProperty(name, [&](auto visual) {
      using P = typename decltype(visual)::Property;
      // A cast gives null for a missing property or one of another type. In the original both
      // count as changed, and `carryDrawing` then turns the wrong type down.
      const auto* copied = dynamic_cast<const P*>(copy.graph->getProperty(name));
      const auto* before = dynamic_cast<const P*>(original.getProperty(name));
      if (copied && differs(*copied, before, copy, cancelled)) changed.push_back(name);
    });
  // Cancellation can strike between or within properties, so a partial list is dropped.
  if (cancelled) changed.clear();
  return changed;
}

bool carryDrawing(const GraphCopy& copy, Graph& original, const std::vector<std::string>& names,
                  std::string& error) {
  // Every type first: the graph is written whole or not at all.
  for (const std::string& name : names) {
    const PropertyInterface* existing = original.getProperty(name);
    withDrawingProperty(name, [&](auto visual) {
      using P = typename decltype(visual)::Property;
      if (existing && !dynamic_cast<const P*>(existing))
        error = "the graph's property \"" + name + "\" is of another type";
    });
    // `error` doubles as the failure flag, so it must be empty on entry. No write has happened yet
    // at this point.
    if (!error.empty()) return false;
  }
  // Observers of the graph (a view rebuilds on a change of shapes) hear of it in one batch,
  // not once per node.
  struct Hold {
    Hold() { Observable::holdObservers(); }
    // Released by the destructor, so the hold also ends on an early exit or exception.
    ~Hold() { Observable::unholdObservers(); }
  } hold;
  for (const std::string& name : names)
    withDrawingProperty(name, [&](auto visual) {
      using P = typename decltype(visual)::Property;
      const auto* from = dynamic_cast<const P*>(copy.graph->getProperty(name));
      P* to = original.getProperty(visual);
      if (!from || !to) return;
      // The callback receives a position in `nodes`, which is also the copy's node id.
      to->setNodeValues(copy.nodes.data(), copy.nodes.size(),
                        [from](size_t k) { return from->getNodeValue(node(unsigned(k))); });
      for (size_t k = 0; k < copy.edges.size(); ++k)
        if (const auto& bends = from->getEdgeValue(edge(unsigned(k)));
            !(bends == to->getEdgeValue(copy.edges[k])))
          to->setEdgeValue(copy.edges[k], bends);
    });
  // What a tree layout tells of its drawing, for whoever draws it.
  for (const char* key : {DrawingKindKey, DepthAxisKey})
    if (std::string value; copy.graph->getAttribute(key, value)) original.setAttribute(key, value);
  return true;
}

} // namespace kst::workspace
