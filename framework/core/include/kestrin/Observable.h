// Change notification between framework objects.
//
// An Observable sends events to two kinds of onlookers:
//  - listeners (`addListener`) receive every event at once through `treatEvent`;
//  - observers (`addObserver`) receive events through `treatEvents`, batched: while
//    `holdObservers()` is in force (it nests) their events are queued, and when the hold
//    count returns to zero every observer receives its queued events in one call, observers
//    served in the order in which their first event was queued.
// Registering twice is registering once. When an observable is destroyed, its onlookers get
// an event of type KST_DELETE at once (never queued) and its queued events are dropped; when
// an onlooker is destroyed, it is removed from everything it observed. Nothing dangles.
// Events sent while an onlooker is already being notified are delivered after it returns
// (listeners) or in a later batch (observers).
#pragma once

#include "kestrin/Element.h"

#include <string>
#include <vector>

namespace kst {

class Observable;
class Graph;
class PropertyInterface;

// An event is a value: a batch of events is a std::vector<Event>. Graph and property events
// are Events of their own kind (`GraphEvent` and `PropertyEvent` name the same class);
// `asGraphEvent()`/`asPropertyEvent()` give the event itself when it is of that kind and
// null otherwise, for immediate and batched events alike.
class Event {
public:
  enum EventType { KST_DELETE = 0, KST_MODIFICATION, KST_INFORMATION, KST_INVALID };

  enum GraphEventType {
    KST_ADD_NODE = 0,
    KST_DEL_NODE = 1,
    KST_ADD_EDGE = 2,
    KST_DEL_EDGE = 3,
    KST_REVERSE_EDGE = 4,
    KST_BEFORE_SET_ENDS = 5,
    KST_AFTER_SET_ENDS = 6,
    KST_ADD_NODES = 7,
    KST_ADD_EDGES = 8,
    // 9 to 12 are reserved for descendant-graph events, which are not sent: telling every
    // ancestor would make building a deep hierarchy quadratic.
    KST_BEFORE_ADD_DESCENDANTGRAPH = 9,
    KST_AFTER_ADD_DESCENDANTGRAPH = 10,
    KST_BEFORE_DEL_DESCENDANTGRAPH = 11,
    KST_AFTER_DEL_DESCENDANTGRAPH = 12,
    KST_BEFORE_ADD_SUBGRAPH = 13,
    KST_AFTER_ADD_SUBGRAPH = 14,
    KST_BEFORE_DEL_SUBGRAPH = 15,
    KST_AFTER_DEL_SUBGRAPH = 16,
    KST_ADD_LOCAL_PROPERTY = 17,
    KST_BEFORE_DEL_LOCAL_PROPERTY = 18,
    KST_AFTER_DEL_LOCAL_PROPERTY = 19,
    KST_ADD_INHERITED_PROPERTY = 20,
    KST_BEFORE_DEL_INHERITED_PROPERTY = 21,
    KST_AFTER_DEL_INHERITED_PROPERTY = 22,
    KST_BEFORE_SET_ATTRIBUTE = 23,
    KST_AFTER_SET_ATTRIBUTE = 24,
    KST_REMOVE_ATTRIBUTE = 25
  };

  enum PropertyEventType {
    KST_AFTER_SET_NODE_VALUE = 0,
    KST_AFTER_SET_ALL_NODE_VALUE,
    KST_AFTER_SET_EDGE_VALUE,
    KST_AFTER_SET_ALL_EDGE_VALUE
  };

  Event(const Observable& sender, EventType type);
  // A graph event.
  Event(const Graph& graph, GraphEventType type, uint32_t element = INVALID_ID,
        Graph* subGraph = nullptr, const std::string& name = std::string());
  // A property event; `element` is the node or edge id, invalid for set-all events.
  Event(const PropertyInterface& property, PropertyEventType type, uint32_t element);

  Observable* sender() const { return sender_; }
  EventType type() const { return type_; }

  const Event* asGraphEvent() const { return kind_ == Kind::Graph ? this : nullptr; }
  const Event* asPropertyEvent() const { return kind_ == Kind::Property ? this : nullptr; }

  // The graph or property event type: compare with GraphEvent::KST_... or
  // PropertyEvent::KST_... according to the kind of event.
  int getType() const { return detail_; }
  node getNode() const { return node(element_); }
  edge getEdge() const { return edge(element_); }
  // The sending graph of a graph event, the sending property of a property event.
  Graph* getGraph() const;
  PropertyInterface* getProperty() const;
  Graph* getSubGraph() const { return subGraph_; }
  const std::string& getPropertyName() const { return name_; }
  const std::string& getAttributeName() const { return name_; }

private:
  enum class Kind : unsigned char { Plain, Graph, Property };

  Observable* sender_;
  EventType type_;
  Kind kind_ = Kind::Plain;
  int detail_ = 0;
  uint32_t element_ = INVALID_ID;
  Graph* subGraph_ = nullptr;
  std::string name_; // property or attribute name of graph events
};

using GraphEvent = Event;
using PropertyEvent = Event;

class Observable {
public:
  Observable() = default;
  Observable(const Observable&) = delete;
  Observable& operator=(const Observable&) = delete;
  virtual ~Observable();

  void addObserver(Observable* observer) const;
  void removeObserver(Observable* observer) const;
  void addListener(Observable* listener) const;
  void removeListener(Observable* listener) const;

  unsigned countObservers() const { return unsigned(observers_.size()); }
  unsigned countListeners() const { return unsigned(listeners_.size()); }
  bool hasOnlookers() const { return !observers_.empty() || !listeners_.empty(); }

  static void holdObservers();
  static void unholdObservers();
  static bool observersHeld();

  // Batched notification of an observer; by default it does nothing.
  virtual void treatEvents(const std::vector<Event>& events);
  // Immediate notification of a listener; by default it does nothing.
  virtual void treatEvent(const Event& event);

protected:
  // Delivers `event` to the listeners now and to the observers now or at the hold's end.
  void sendEvent(const Event& event);

private:
  friend struct ObservationRegistry;
  mutable std::vector<Observable*> observers_;
  mutable std::vector<Observable*> listeners_;
  mutable std::vector<const Observable*> observed_; // what this object observes or listens to
};

} // namespace kst
