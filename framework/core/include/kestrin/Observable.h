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
class GraphEvent;
class PropertyEvent;

// An event is a value: a batch of events is a std::vector<Event>, so the subclasses add
// accessors only, never data. Use `asGraphEvent()`/`asPropertyEvent()` to read them.
class Event {
public:
  enum EventType { KST_DELETE = 0, KST_MODIFICATION, KST_INFORMATION, KST_INVALID };

  Event(const Observable& sender, EventType type);
  virtual ~Event() = default;
  Event(const Event&) = default;
  Event& operator=(const Event&) = default;

  Observable* sender() const { return sender_; }
  EventType type() const { return type_; }

  // Null unless the event is of that kind; valid for batched (copied) events too.
  const GraphEvent* asGraphEvent() const;
  const PropertyEvent* asPropertyEvent() const;

protected:
  enum class Kind : unsigned char { Plain, Graph, Property };

  Observable* sender_;
  EventType type_;
  Kind kind_ = Kind::Plain;
  int detail_ = 0;       // the graph or property event type
  uint32_t element_ = INVALID_ID;
  Graph* subGraph_ = nullptr;
  std::string name_;     // property name of graph events about properties
};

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
