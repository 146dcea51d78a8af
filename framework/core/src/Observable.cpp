/*
 * Delivers events from observed objects to two kinds of onlookers: listeners are called at once,
 * while observers receive batches that can be held back. Subjects list their onlookers and
 * onlookers list their subjects, so either side can be destroyed first and unhook itself. A
 * process-wide registry keeps the hold count and one event queue per observer; sendEvent fills the
 * queues, and flush empties them once no hold is left.
 */
#include "kestrin/Observable.h"

#include "kestrin/Graph.h"
#include "kestrin/Property.h"

#include <algorithm>
#include <cassert>
#include <unordered_map>

namespace kst {

Event::Event(const Observable& sender, EventType type)
    : sender_(const_cast<Observable*>(&sender)), type_(type) {}

Event::Event(const Graph& graph, GraphEventType type, uint32_t element, Graph* subGraph,
             const std::string& name)
    : sender_(const_cast<Graph*>(&graph)), type_(KST_MODIFICATION), kind_(Kind::Graph),
      detail_(type), element_(element), subGraph_(subGraph), name_(name) {
  // Additions of properties and changes of attributes count as information; the remaining graph
  // events stay modifications.
  if (type == KST_ADD_LOCAL_PROPERTY || type == KST_ADD_INHERITED_PROPERTY ||
      type == KST_BEFORE_SET_ATTRIBUTE || type == KST_AFTER_SET_ATTRIBUTE ||
      type == KST_REMOVE_ATTRIBUTE)
    type_ = KST_INFORMATION;
}

Event::Event(const PropertyInterface& property, PropertyEventType type, uint32_t element)
    : sender_(const_cast<PropertyInterface*>(&property)), type_(KST_MODIFICATION),
      kind_(Kind::Property), detail_(type), element_(element) {}

Graph* Event::getGraph() const {
  // The cast relies on kind_, which only the constructor taking a Graph sets to Graph.
  return kind_ == Kind::Graph ? static_cast<Graph*>(sender_) : nullptr;
}

PropertyInterface* Event::getProperty() const {
  return kind_ == Kind::Property ? static_cast<PropertyInterface*>(sender_) : nullptr;
}

// Process-wide state of the observer hold: one queue of events per observer.
struct ObservationRegistry {
  unsigned holdCount = 0;
  // The map has no useful order, so this list remembers which observer was queued first. An
  // observer is in it once, exactly while it has an entry in queued.
  std::vector<Observable*> queuedOrder;
  std::unordered_map<Observable*, std::vector<Event>> queued;

  static ObservationRegistry& get() {
    static ObservationRegistry registry;
    return registry;
  }

  static void addTo(std::vector<Observable*>& list, Observable* o) {
    if (std::find(list.begin(), list.end(), o) == list.end()) list.push_back(o);
  }
  static bool removeFrom(std::vector<Observable*>& list, Observable* o) {
    auto it = std::find(list.begin(), list.end(), o);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
  }
  static void link(const Observable* subject, Observable* onlooker) {
    auto& obs = onlooker->observed_;
    if (std::find(obs.begin(), obs.end(), subject) == obs.end()) obs.push_back(subject);
  }
  // An onlooker can be both listener and observer of a subject but has a single back link, which
  // may go only when neither role is left.
  static void unlinkIfUnused(const Observable* subject, Observable* onlooker) {
    auto& l = subject->listeners_;
    auto& o = subject->observers_;
    if (std::find(l.begin(), l.end(), onlooker) != l.end() ||
        std::find(o.begin(), o.end(), onlooker) != o.end())
      return;
    auto& obs = onlooker->observed_;
    obs.erase(std::remove(obs.begin(), obs.end(), subject), obs.end());
  }

  void dropQueuedFor(Observable* observer) {
    if (queued.erase(observer))
      queuedOrder.erase(std::remove(queuedOrder.begin(), queuedOrder.end(), observer),
                        queuedOrder.end());
  }
  // May leave an empty queue behind, which flush skips.
  void dropQueuedFrom(const Observable* sender) {
    for (auto& [observer, events] : queued)
      events.erase(std::remove_if(events.begin(), events.end(),
                                  [&](const Event& e) { return e.sender() == sender; }),
                   events.end());
  }

  void flush() {
    // Observers may send, hold or delete while they are notified: take one queue at a time.
    while (holdCount == 0 && !queuedOrder.empty()) {
      Observable* observer = queuedOrder.front();
      queuedOrder.erase(queuedOrder.begin());
      auto it = queued.find(observer);
      if (it == queued.end()) continue;
      // The queue is taken out before the call, so events sent from inside treatEvents start a new
      // queue and are delivered in a later round.
      std::vector<Event> events = std::move(it->second);
      queued.erase(it);
      if (!events.empty()) observer->treatEvents(events);
    }
  }
};

Observable::~Observable() {
  auto& reg = ObservationRegistry::get();
  if (!observers_.empty() || !listeners_.empty()) {
    // This runs after the destructors of derived classes, so onlookers can use the sender's
    // identity but no longer its Graph or Property part.
    Event destroyed(*this, Event::KST_DELETE);
    std::vector<Event> batch{destroyed};
    auto listeners = listeners_;
    auto observers = observers_;
    // An onlooker may stop looking, or be destroyed, while an earlier one is told: only
    // those still registered are told.
    for (Observable* l : listeners) {
      if (std::find(listeners_.begin(), listeners_.end(), l) == listeners_.end()) continue;
      l->observed_.erase(std::remove(l->observed_.begin(), l->observed_.end(), this),
                         l->observed_.end());
      l->treatEvent(destroyed);
    }
    for (Observable* o : observers) {
      if (std::find(observers_.begin(), observers_.end(), o) == observers_.end()) continue;
      o->observed_.erase(std::remove(o->observed_.begin(), o->observed_.end(), this),
                         o->observed_.end());
      // An onlooker in both roles has already been told as a listener and is not told again.
      if (std::find(listeners.begin(), listeners.end(), o) == listeners.end())
        o->treatEvents(batch);
    }
    // Queued events hold a bare pointer to their sender, so those from this object must go before
    // it does.
    reg.dropQueuedFrom(this);
  }
  // The other direction: this object stops being an onlooker of its subjects, which would
  // otherwise keep a dangling pointer.
  for (const Observable* subject : observed_) {
    ObservationRegistry::removeFrom(subject->observers_, this);
    ObservationRegistry::removeFrom(subject->listeners_, this);
  }
  reg.dropQueuedFor(this);
}

void Observable::addObserver(Observable* observer) const {
  assert(observer && "addObserver needs an observer");
  if (!observer) return;
  // Adding the same observer twice has no effect, so a single removeObserver is enough.
  ObservationRegistry::addTo(observers_, observer);
  ObservationRegistry::link(this, observer);
}

void Observable::removeObserver(Observable* observer) const {
  if (ObservationRegistry::removeFrom(observers_, observer))
    ObservationRegistry::unlinkIfUnused(this, observer);
}

void Observable::addListener(Observable* listener) const {
  assert(listener && "addListener needs a listener");
  if (!listener) return;
  ObservationRegistry::addTo(listeners_, listener);
  ObservationRegistry::link(this, listener);
}

void Observable::removeListener(Observable* listener) const {
  if (ObservationRegistry::removeFrom(listeners_, listener))
    ObservationRegistry::unlinkIfUnused(this, listener);
}

// Holds nest and apply to the whole process: after two holds, only the second unhold delivers the
// queues. Listeners are not held back.
void Observable::holdObservers() {
  ++ObservationRegistry::get().holdCount;
}

void Observable::unholdObservers() {
  auto& reg = ObservationRegistry::get();
  assert(reg.holdCount > 0 && "unholdObservers without holdObservers");
  if (reg.holdCount == 0) return;
  if (--reg.holdCount == 0) reg.flush();
}

bool Observable::observersHeld() {
  return ObservationRegistry::get().holdCount > 0;
}

void Observable::treatEvents(const std::vector<Event>&) {}
void Observable::treatEvent(const Event&) {}

void Observable::sendEvent(const Event& event) {
  if (!listeners_.empty()) {
    // A listener may change the list while it is called, so a copy is walked and each entry is
    // checked against the current list first.
    auto listeners = listeners_;
    for (Observable* l : listeners)
      if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end())
        l->treatEvent(event);
  }
  if (observers_.empty()) return;
  auto& reg = ObservationRegistry::get();
  for (Observable* o : observers_) {
    // The first event for an observer creates its queue and fixes its turn; later ones join the
    // same batch.
    auto [it, inserted] = reg.queued.try_emplace(o);
    if (inserted) reg.queuedOrder.push_back(o);
    it->second.push_back(event);
  }
  // Without a hold the event goes out before sendEvent returns.
  if (reg.holdCount == 0) reg.flush();
}

} // namespace kst
