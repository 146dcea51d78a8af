/*
 * Checks how changes to graphs and properties reach those who registered for them. Observers get
 * treatEvents with a batch, which is queued while notifications are held; listeners get treatEvent
 * at once, held or not. Recorder writes both kinds into one log, so a test can compare order and
 * grouping as strings. Holding is a static, process-wide state, so each hold needs its unhold, or
 * later tests would receive nothing.
 */
#include <kestrin/Graph.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace kst;

namespace {

// Records what reaches it, as compact strings: "batch:N" and the graph event types.
struct Recorder : Observable {
  std::vector<std::string> log;
  void treatEvents(const std::vector<Event>& events) override {
    log.push_back("batch:" + std::to_string(events.size()));
    for (const Event& e : events)
      log.push_back(describe(e));
  }
  // The prefix tells immediate delivery to a listener from a batch sent to an observer.
  void treatEvent(const Event& e) override { log.push_back("now " + describe(e)); }
  static std::string describe(const Event& e) {
    // Tested before the casts, so a deletion is logged as such whatever kind of event object
    // carries it.
    if (e.type() == Event::KST_DELETE) return "deleted";
    if (auto* g = e.asGraphEvent()) {
      std::string s = "graph:" + std::to_string(g->getType());
      if (!g->getPropertyName().empty()) s += ":" + g->getPropertyName();
      return s;
    }
    if (auto* p = e.asPropertyEvent()) return "property:" + std::to_string(p->getType());
    return "other";
  }
};

TEST(Observable, HeldEventsArriveAsOneBatchPerObserver) {
  std::unique_ptr<Graph> g(newGraph());
  DoubleProperty* weight = g->getProperty<DoubleProperty>("weight");
  Recorder a, b;
  g->addObserver(&a);
  g->addObserver(&a); // once is enough
  weight->addObserver(&a);
  weight->addObserver(&b);

  Observable::holdObservers();
  // Holds are counted: after two of them, the first unhold must deliver nothing yet.
  Observable::holdObservers();
  node n = g->addNode();
  weight->setNodeValue(n, 2);
  Observable::unholdObservers();
  EXPECT_TRUE(a.log.empty()) << "still held";
  Observable::unholdObservers();

  // `a` watches both graph and property and gets their events merged into one batch, in order of
  // occurrence. Its double registration adds no second copy.
  EXPECT_EQ(a.log, (std::vector<std::string>{"batch:2", "graph:0", "property:0"}));
  EXPECT_EQ(b.log, (std::vector<std::string>{"batch:1", "property:0"}));
}

TEST(Observable, UnheldEventsArriveOneByOne) {
  std::unique_ptr<Graph> g(newGraph());
  Recorder r;
  g->addObserver(&r);
  g->addNode();
  g->addNode();
  EXPECT_EQ(r.log, (std::vector<std::string>{"batch:1", "graph:0", "batch:1", "graph:0"}));
}

TEST(Observable, ListenersHearPropertyAdditionAndDeletionAtOnce) {
  std::unique_ptr<Graph> g(newGraph());
  Recorder r;
  g->addListener(&r);
  Observable::holdObservers();
  g->getLocalProperty<StringProperty>("name");
  g->delLocalProperty("name");
  Observable::unholdObservers();
  // Deleting a property sends two events, 18 and then 19. All three entries arrive despite the
  // hold and carry no batch line.
  EXPECT_EQ(r.log, (std::vector<std::string>{"now graph:17:name", "now graph:18:name",
                                             "now graph:19:name"}));
  EXPECT_EQ(GraphEvent::KST_ADD_LOCAL_PROPERTY, 17);
  EXPECT_EQ(GraphEvent::KST_AFTER_DEL_LOCAL_PROPERTY, 19);
  g->removeListener(&r);
  g->getLocalProperty<StringProperty>("other");
  EXPECT_EQ(r.log.size(), 3u);
}

TEST(Observable, DestroyedObservableTellsAndUnregisters) {
  Recorder r;
  {
    std::unique_ptr<Graph> g(newGraph());
    g->addObserver(&r);
    Observable::holdObservers();
    g->addNode();
    g.reset(); // queued events from it are dropped, its deletion is told at once
    Observable::unholdObservers();
  }
  // No graph:0 appears, so the node added during the hold was never reported.
  EXPECT_EQ(r.log, (std::vector<std::string>{"batch:1", "deleted"}));
}

TEST(Observable, DestroyedObserverIsForgotten) {
  std::unique_ptr<Graph> g(newGraph());
  {
    Recorder r;
    g->addObserver(&r);
    g->addListener(&r);
    Observable::holdObservers();
    g->addNode();
  } // r gone while its batch is queued
  // Delivery must skip the destroyed recorder. The addNode at the end would call it again if its
  // registration were still there.
  Observable::unholdObservers();
  EXPECT_EQ(g->countObservers(), 0u);
  EXPECT_EQ(g->countListeners(), 0u);
  g->addNode();
}

TEST(Observable, ObserverMayStopObservingDuringDelivery) {
  std::unique_ptr<Graph> g(newGraph());
  // Leaves during its own first call and then changes the graph from inside the delivery. If it
  // were still registered, that change would call it again, and so on without end.
  struct Quitter : Observable {
    Graph* g = nullptr;
    int calls = 0;
    void treatEvents(const std::vector<Event>&) override {
      ++calls;
      g->removeObserver(this);
      g->addNode(); // reaches nobody
    }
  } q;
  q.g = g.get();
  g->addObserver(&q);
  g->addNode();
  EXPECT_EQ(q.calls, 1);
}

} // namespace
