// Node and edge properties.
//
// A property belongs to one graph, under a name, and is seen by that graph's descendants
// unless one of them has a local property of the same name. Values are held per element id
// with a node default and an edge default (`MutableContainer`), so reads and writes are O(1)
// and a property costs memory in proportion to the values that differ from the default.
// Values are not restricted to the elements of the owning graph.
//
// String forms (`getNodeStringValue`, `setNodeStringValue`), stable because hierarchies
// group and sort by them and files store them:
//   double: shortest decimal that reads back to the same value ("0.1", "3", "1e+300",
//           "nan", "inf", "-inf");  int: decimal;  bool: "true" / "false";
//   string: the value itself;  color: "(r,g,b,a)";  size and point: "(x,y,z)" with floats
//   in their shortest form;  lists: "(v1,v2,...)" of the element forms ("()" when empty).
// `setNodeStringValue` returns false and changes nothing when the text does not parse.
#pragma once

#include "kestrin/Element.h"
#include "kestrin/MutableContainer.h"
#include "kestrin/Observable.h"
#include "kestrin/Types.h"

#include <string>
#include <vector>

namespace kst {

class Graph;

class PropertyInterface : public Observable {
public:
  ~PropertyInterface() override;

  const std::string& getName() const { return name_; }
  Graph* getGraph() const { return graph_; }
  // "double", "int", "bool", "color", "string", "size", "layout", "vector<coord>",
  // "vector<double>".
  virtual const char* getTypename() const = 0;

  virtual std::string getNodeStringValue(node n) const = 0;
  virtual std::string getEdgeStringValue(edge e) const = 0;
  virtual std::string getNodeDefaultStringValue() const = 0;
  virtual std::string getEdgeDefaultStringValue() const = 0;
  virtual bool setNodeStringValue(node n, const std::string& value) = 0;
  virtual bool setEdgeStringValue(edge e, const std::string& value) = 0;
  virtual bool setAllNodeStringValue(const std::string& value) = 0;
  virtual bool setAllEdgeStringValue(const std::string& value) = 0;

  // True when the element's value differs from the default.
  virtual bool hasNonDefaultNodeValue(node n) const = 0;
  virtual bool hasNonDefaultEdgeValue(edge e) const = 0;

  // Copies one value from a property of the same type; false when the types differ.
  virtual bool copyNodeValue(node to, const PropertyInterface& from, node src) = 0;
  virtual bool copyEdgeValue(edge to, const PropertyInterface& from, edge src) = 0;
  // Copies defaults and every value; false when the types differ.
  virtual bool copyFrom(const PropertyInterface& from) = 0;

  // A new empty property of the same type, local to `graph` under `name` (unregistered
  // when `name` is empty).
  virtual PropertyInterface* clonePrototype(Graph* graph, const std::string& name) const = 0;

protected:
  PropertyInterface(Graph* graph, std::string name) : graph_(graph), name_(std::move(name)) {}
  void notifyNode(int type, node n);
  void notifyEdge(int type, edge e);
  void notifyAll(int type);

private:
  friend class Graph;
  Graph* graph_;
  std::string name_;
  bool registered_ = false;
};

// Conversions between a value type and its string form.
struct DoubleType {
  using RealType = double;
  static std::string toString(double v);
  static bool fromString(double& v, const std::string& s);
};
struct IntegerType {
  using RealType = int;
  static std::string toString(int v);
  static bool fromString(int& v, const std::string& s);
};
struct BooleanType {
  using RealType = bool;
  static std::string toString(bool v);
  static bool fromString(bool& v, const std::string& s);
};
struct StringType {
  using RealType = std::string;
  static std::string toString(const std::string& v) { return v; }
  static bool fromString(std::string& v, const std::string& s) {
    v = s;
    return true;
  }
};
struct ColorType {
  using RealType = Color;
  static std::string toString(const Color& v);
  static bool fromString(Color& v, const std::string& s);
};
struct PointType {
  using RealType = Coord;
  static std::string toString(const Coord& v);
  static bool fromString(Coord& v, const std::string& s);
};
struct SizeType {
  using RealType = Size;
  static std::string toString(const Size& v);
  static bool fromString(Size& v, const std::string& s);
};
struct CoordVectorType {
  using RealType = CoordVector;
  static std::string toString(const CoordVector& v);
  static bool fromString(CoordVector& v, const std::string& s);
};
struct DoubleVectorType {
  using RealType = DoubleVector;
  static std::string toString(const DoubleVector& v);
  static bool fromString(DoubleVector& v, const std::string& s);
};

template <typename NodeTraits, typename EdgeTraits, typename Derived>
class TypedProperty : public PropertyInterface {
public:
  using NodeValue = typename NodeTraits::RealType;
  using EdgeValue = typename EdgeTraits::RealType;

  const NodeValue& getNodeValue(node n) const { return nodes_.get(n.id); }
  const EdgeValue& getEdgeValue(edge e) const { return edges_.get(e.id); }
  const NodeValue& getNodeDefaultValue() const { return nodes_.getDefault(); }
  const EdgeValue& getEdgeDefaultValue() const { return edges_.getDefault(); }

  // Values are taken by value: move a list in to spare its copy.
  void setNodeValue(node n, NodeValue v) {
    if (!n.isValid()) return;
    nodes_.set(n.id, std::move(v));
    if (hasOnlookers()) notifyNode(PropertyEvent::KST_AFTER_SET_NODE_VALUE, n);
  }
  void setEdgeValue(edge e, EdgeValue v) {
    if (!e.isValid()) return;
    edges_.set(e.id, std::move(v));
    if (hasOnlookers()) notifyEdge(PropertyEvent::KST_AFTER_SET_EDGE_VALUE, e);
  }
  // Sets node nodes[k] to valueOf(k) for k < count, as setNodeValue would one by one (the same
  // events, in that order). The nodes must be valid and distinct; valueOf may be called from
  // up to `threads` threads at once (0: the default).
  template <typename ValueOf>
  void setNodeValues(const node* nodes, size_t count, ValueOf&& valueOf, unsigned threads = 0) {
    nodes_.setMany(
        count, [nodes](size_t k) { return nodes[k].id; }, valueOf, threads);
    notifyNodesSet(nodes, count);
  }
  // The same, with fill(k, value) turning node k's current value into the new one in place
  // (see MutableContainer::fillMany).
  template <typename Fill>
  void fillNodeValues(const node* nodes, size_t count, Fill&& fill, unsigned threads = 0) {
    nodes_.fillMany(
        count, [nodes](size_t k) { return nodes[k].id; }, fill, threads);
    notifyNodesSet(nodes, count);
  }
  // Every node value, and the node default, become `v`.
  void setAllNodeValue(const NodeValue& v) {
    nodes_.setAll(v);
    if (hasOnlookers()) notifyAll(PropertyEvent::KST_AFTER_SET_ALL_NODE_VALUE);
  }
  void setAllEdgeValue(const EdgeValue& v) {
    edges_.setAll(v);
    if (hasOnlookers()) notifyAll(PropertyEvent::KST_AFTER_SET_ALL_EDGE_VALUE);
  }

  std::string getNodeStringValue(node n) const override {
    return NodeTraits::toString(getNodeValue(n));
  }
  std::string getEdgeStringValue(edge e) const override {
    return EdgeTraits::toString(getEdgeValue(e));
  }
  std::string getNodeDefaultStringValue() const override {
    return NodeTraits::toString(getNodeDefaultValue());
  }
  std::string getEdgeDefaultStringValue() const override {
    return EdgeTraits::toString(getEdgeDefaultValue());
  }
  bool setNodeStringValue(node n, const std::string& s) override {
    NodeValue v{};
    if (!NodeTraits::fromString(v, s)) return false;
    setNodeValue(n, std::move(v));
    return true;
  }
  bool setEdgeStringValue(edge e, const std::string& s) override {
    EdgeValue v{};
    if (!EdgeTraits::fromString(v, s)) return false;
    setEdgeValue(e, std::move(v));
    return true;
  }
  bool setAllNodeStringValue(const std::string& s) override {
    NodeValue v{};
    if (!NodeTraits::fromString(v, s)) return false;
    setAllNodeValue(v);
    return true;
  }
  bool setAllEdgeStringValue(const std::string& s) override {
    EdgeValue v{};
    if (!EdgeTraits::fromString(v, s)) return false;
    setAllEdgeValue(v);
    return true;
  }
  bool hasNonDefaultNodeValue(node n) const override { return nodes_.hasNonDefault(n.id); }
  bool hasNonDefaultEdgeValue(edge e) const override { return edges_.hasNonDefault(e.id); }

  bool copyNodeValue(node to, const PropertyInterface& from, node src) override {
    auto* p = dynamic_cast<const Derived*>(&from);
    if (!p) return false;
    setNodeValue(to, p->getNodeValue(src));
    return true;
  }
  bool copyEdgeValue(edge to, const PropertyInterface& from, edge src) override {
    auto* p = dynamic_cast<const Derived*>(&from);
    if (!p) return false;
    setEdgeValue(to, p->getEdgeValue(src));
    return true;
  }
  bool copyFrom(const PropertyInterface& from) override {
    auto* p = dynamic_cast<const Derived*>(&from);
    if (!p) return false;
    if (p == this) return true;
    nodes_ = p->nodes_;
    edges_ = p->edges_;
    if (hasOnlookers()) {
      notifyAll(PropertyEvent::KST_AFTER_SET_ALL_NODE_VALUE);
      notifyAll(PropertyEvent::KST_AFTER_SET_ALL_EDGE_VALUE);
    }
    return true;
  }
  PropertyInterface* clonePrototype(Graph* graph, const std::string& name) const override;

  // Visits every node id whose value differs from the default.
  template <typename F> void forEachNonDefaultNode(F&& f) const {
    nodes_.forEachNonDefault([&](uint32_t id, const NodeValue& v) { f(node(id), v); });
  }
  template <typename F> void forEachNonDefaultEdge(F&& f) const {
    edges_.forEachNonDefault([&](uint32_t id, const EdgeValue& v) { f(edge(id), v); });
  }

  const char* getTypename() const override { return Derived::propertyTypename; }

  // A property of `graph` that no graph lists when constructed directly (unregistered);
  // graphs make registered ones through getProperty / getLocalProperty.
  explicit TypedProperty(Graph* graph, const std::string& name = std::string(),
                         NodeValue nodeDefault = {}, EdgeValue edgeDefault = {})
      : PropertyInterface(graph, name), nodes_(std::move(nodeDefault)),
        edges_(std::move(edgeDefault)) {}

protected:
  MutableContainer<NodeValue> nodes_;
  MutableContainer<EdgeValue> edges_;

private:
  // The events of a bulk write, one per node in order.
  void notifyNodesSet(const node* nodes, size_t count) {
    if (hasOnlookers())
      for (size_t k = 0; k < count; ++k)
        notifyNode(PropertyEvent::KST_AFTER_SET_NODE_VALUE, nodes[k]);
  }
};

class DoubleProperty : public TypedProperty<DoubleType, DoubleType, DoubleProperty> {
public:
  static constexpr const char* propertyTypename = "double";
  using TypedProperty::TypedProperty;
  // Minimum and maximum over the nodes of `graph` (the property's graph when null); 0 and 0
  // for a graph without nodes.
  double getNodeMin(const Graph* graph = nullptr) const;
  double getNodeMax(const Graph* graph = nullptr) const;
};

class IntegerProperty : public TypedProperty<IntegerType, IntegerType, IntegerProperty> {
public:
  static constexpr const char* propertyTypename = "int";
  using TypedProperty::TypedProperty;
};

class BooleanProperty : public TypedProperty<BooleanType, BooleanType, BooleanProperty> {
public:
  static constexpr const char* propertyTypename = "bool";
  using TypedProperty::TypedProperty;
};

class StringProperty : public TypedProperty<StringType, StringType, StringProperty> {
public:
  static constexpr const char* propertyTypename = "string";
  using TypedProperty::TypedProperty;
};

class ColorProperty : public TypedProperty<ColorType, ColorType, ColorProperty> {
public:
  static constexpr const char* propertyTypename = "color";
  using TypedProperty::TypedProperty;
};

// Nodes default to a unit box, edges to a thin one.
class SizeProperty : public TypedProperty<SizeType, SizeType, SizeProperty> {
public:
  static constexpr const char* propertyTypename = "size";
  explicit SizeProperty(Graph* graph, const std::string& name = std::string())
      : TypedProperty(graph, name, Size(1, 1, 1), Size(0.125f, 0.125f, 0.5f)) {}
};

class CoordVectorProperty
    : public TypedProperty<CoordVectorType, CoordVectorType, CoordVectorProperty> {
public:
  static constexpr const char* propertyTypename = "vector<coord>";
  using TypedProperty::TypedProperty;
};

class DoubleVectorProperty
    : public TypedProperty<DoubleVectorType, DoubleVectorType, DoubleVectorProperty> {
public:
  static constexpr const char* propertyTypename = "vector<double>";
  using TypedProperty::TypedProperty;
};

// Node positions and edge bends (the points an edge passes through between its ends).
class LayoutProperty : public TypedProperty<PointType, CoordVectorType, LayoutProperty> {
public:
  static constexpr const char* propertyTypename = "layout";
  using TypedProperty::TypedProperty;
  // Moves every node position and edge bend of `graph` (of the property's graph when null).
  void translate(const Coord& move, const Graph* graph = nullptr);
  // Smallest box holding the node positions and bends of `graph` (the property's graph when
  // null); both corners are the origin for an empty graph.
  std::pair<Coord, Coord> getBoundingBox(const Graph* graph = nullptr) const;
};

} // namespace kst
