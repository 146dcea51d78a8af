// Batch operations on subgraphs (adding existing elements, adding many new edges, deleting
// many edges) leave the hierarchy as the same operations one by one would, and whoever
// listens hears the same events in the same order.
#include <kestrin/Graph.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace kst;

namespace {

// Every event that reaches it, with its graph's name and its element.
struct Listener : Observable {
  // One entry reads "graph name:event type:node id", so comparing two logs checks what was sent,
  // by which graph and in what order.
  std::vector<std::string> log;
  void treatEvent(const Event& e) override {
    const Event* g = e.asGraphEvent();
    // Events that are not graph events give null here and are left out of the log.
    if (!g) return;
    log.push_back(g->getGraph()->getName() + ":" + std::to_string(g->getType()) + ":" +
                  std::to_string(g->getNode().id));
  }
};

// A root with 600 nodes and some edges, a subgraph "mid" holding the first half of them
// and a subgraph "low" of "mid" holding a few; the subgraphs listened to on request.
struct World {
  // Only the root is owned; "mid" and "low" are plain pointers into its hierarchy and are of no
  // use once it is gone.
  std::unique_ptr<Graph> root{newGraph()};
  Graph* mid = nullptr;
  Graph* low = nullptr;
  std::vector<node> n;
  std::vector<edge> e;
  Listener listener;

  explicit World(bool listened) {
    root->addNodes(600, &n);
    // Gives 300 edges: e[k] runs from n[2k] to n[(14k + 3) % 600], so e[2] is 4>31 and e[250] is
    // 500>503. Sources are even and targets odd, so there is no loop among them.
    for (unsigned i = 0; i + 1 < 600; i += 2)
      e.push_back(root->addEdge(n[i], n[(i * 7 + 3) % 600]));
    mid = root->addSubGraph("mid");
    low = mid->addSubGraph("low");
    for (unsigned i = 0; i < 300; ++i)
      mid->addNode(n[i]);
    low->addNode(n[5]);
    // Brings n[4] and n[31] into "low" and puts e[2] into "mid" as well, the one edge "mid" starts
    // with.
    low->addEdge(e[2]);
    // Listening starts after the build, so the log holds the events of the case alone.
    if (listened)
      for (Graph* g : {root.get(), mid, low})
        g->addListener(&listener);
  }

  // Everything a caller can see of the hierarchy.
  std::string state() const {
    std::ostringstream out;
    for (const Graph* g : {root.get(), mid, low}) {
      out << g->getName() << " nodes";
      // Elements are written in the graph's own iteration order, so two hierarchies with the same
      // elements in another order give different text.
      for (node v : g->nodes())
        out << " " << v.id << ":" << g->outdeg(v) << "/" << g->indeg(v);
      out << " edges";
      for (edge x : g->edges())
        out << " " << x.id << ":" << g->source(x).id << ">" << g->target(x).id;
      for (node v : g->nodes()) {
        out << " |" << v.id;
        for (edge x : g->getInOutEdges(v))
          out << " " << x.id;
      }
      out << "\n";
    }
    return out.str();
  }
};

struct Case {
  const char* what;
  std::function<void(World&)> oneByOne, batch;
};

// From the 300 edges of a World this takes e[0], e[3] up to e[297], 100 in all, and then e[0]
// again: 101 entries. The input must not be empty, because front() is read. e[2] is not picked, so
// none of these edges is in "mid" or "low".
std::vector<edge> everyThird(const std::vector<edge>& edges) {
  std::vector<edge> some;
  for (size_t i = 0; i < edges.size(); i += 3)
    some.push_back(edges[i]);
  some.push_back(some.front()); // twice: the second time there is nothing left to delete
  return some;
}

// All ends lie among the first 300 nodes, which "mid" holds. The pairs repeat after 300 steps, so
// each comes five times as parallel edges. No i makes both ends equal, which is why the loop is
// added by hand.
std::vector<std::pair<node, node>> manyEnds(const World& w) {
  std::vector<std::pair<node, node>> ends;
  for (unsigned i = 0; i < 1500; ++i)
    ends.emplace_back(w.n[(i * 37) % 300], w.n[(i * 11 + 1) % 300]);
  ends.emplace_back(w.n[4], w.n[4]); // a loop
  return ends;
}

const std::vector<Case> cases{
    {"existing nodes, some held already, some twice, some foreign",
     [](World& w) {
       for (node v : {w.n[5], w.n[7], w.n[400], w.n[7], node(), w.n[6]})
         w.low->addNode(v);
     },
     [](World& w) {
       // n[5] is in "low" already, n[7] only in "mid", and n[400] only in the root; node() is the
       // invalid element.
       w.low->addNodes({w.n[5], w.n[7], w.n[400], w.n[7], node(), w.n[6]});
     }},
    {"existing edges, bringing their ends through every level",
     [](World& w) {
       for (edge x : {w.e[2], w.e[250], w.e[3], w.e[250]})
         w.low->addEdge(x);
     },
     [](World& w) {
       // e[2] is already in "low"; e[3] has both ends in "mid" but is not there itself; e[250]
       // joins n[500] and n[503], which "mid" lacks too.
       w.low->addEdges({w.e[2], w.e[250], w.e[3], w.e[250]});
     }},
    {"existing elements, into a child of the root",
     [](World& w) {
       for (node v : {w.n[450], w.n[5], w.n[450], w.n[451]})
         w.mid->addNode(v);
       for (edge x : {w.e[250], w.e[2], w.e[251], w.e[250]})
         w.mid->addEdge(x);
     },
     [](World& w) {
       w.mid->addNodes({w.n[450], w.n[5], w.n[450], w.n[451]});
       w.mid->addEdges({w.e[250], w.e[2], w.e[251], w.e[250]});
     }},
    {"many new edges in a subgraph",
     [](World& w) {
       for (auto [u, v] : manyEnds(w))
         w.mid->addEdge(u, v);
     },
     [](World& w) {
       std::vector<edge> made;
       w.mid->addEdges(manyEnds(w), &made);
       // 1500 pairs and the loop make 1501, with the loop last. A failing ASSERT leaves only this
       // lambda, so the test still goes on to compare the two worlds.
       ASSERT_EQ(made.size(), 1501u);
       EXPECT_EQ(w.mid->source(made[1500]), w.n[4]);
     }},
    {"edges deleted from every graph, asked of a subgraph",
     [](World& w) {
       for (edge x : everyThird(w.e))
         w.low->delEdge(x, true);
     },
     [](World& w) { w.low->delEdges(everyThird(w.e), true); }},
    {"edges deleted from a subgraph and below only",
     [](World& w) {
       w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
       for (edge x : {w.e[2], w.e[4], w.e[200], w.e[2]})
         w.mid->delEdge(x);
     },
     [](World& w) {
       w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
       // e[2] goes from "mid" and "low", e[4] from "mid"; e[200] is not in "mid", and the second
       // e[2] finds nothing. e[6] stays.
       w.mid->delEdges({w.e[2], w.e[4], w.e[200], w.e[2]});
     }},
    {"every edge of two subgraphs deleted, with edges they do not hold",
     [](World& w) {
       w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
       for (edge x : {w.e[2], w.e[4], w.e[6], w.e[10]})
         w.mid->delEdge(x, true);
     },
     [](World& w) {
       w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
       // The list covers the three edges of "mid" and the single one of "low", so both end without
       // edges, while e[10] is held by the root alone.
       w.mid->delEdges({w.e[2], w.e[4], w.e[6], w.e[10]}, true);
     }},
    {"a subgraph's edges listed as many times as it holds edges, one twice",
     [](World& w) {
       w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
       for (edge x : {w.e[2], w.e[4], w.e[4]})
         w.mid->delEdge(x, true);
     },
     [](World& w) {
       w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
       // "mid" holds three edges and the list has three entries, yet e[6] is not among them and
       // must survive: equal counts do not mean that every edge is listed.
       w.mid->delEdges({w.e[2], w.e[4], w.e[4]}, true);
     }},
};

TEST(GraphBatches, LeaveTheHierarchyAndTheEventsOfOneByOne) {
  for (const Case& c : cases)
    for (bool listened : {false, true}) {
      // Both worlds are built the same way, so ids agree and the texts can be compared directly.
      World one(listened), batch(listened);
      c.oneByOne(one);
      c.batch(batch);
      EXPECT_EQ(batch.state(), one.state()) << c.what << (listened ? ", listened" : "");
      EXPECT_EQ(batch.listener.log, one.listener.log) << c.what;
      // Guards against a comparison of two empty logs: each listened case has to send at least one
      // event.
      EXPECT_EQ(listened, !one.listener.log.empty()) << c.what;
    }
}

TEST(GraphBatches, ANewEdgeOfABatchCanBeDeletedAgain) {
  World w(false);
  std::vector<edge> made;
  w.mid->addEdges(manyEnds(w), &made);
  w.root->delEdges(made, true);
  // What is left is what there was: e[2], from n[4], was in "mid" before.
  EXPECT_EQ(w.mid->numberOfEdges(), 1u);
  EXPECT_EQ(w.root->numberOfEdges(), w.e.size());
  // During the batch n[4] had seven outgoing edges in the root: e[2], five from the pairs and the
  // loop.
  EXPECT_EQ(w.root->outdeg(w.n[4]), 1u);
  EXPECT_EQ(w.mid->getInOutEdges(w.n[4]), std::vector<edge>{w.e[2]});
}

// The copy, described by positions: each edge's ends, each node's incidences in order.
std::string shape(const Graph& g) {
  std::ostringstream out;
  for (edge x : g.edges())
    out << g.nodePos(g.source(x)) << ">" << g.nodePos(g.target(x)) << " ";
  for (node v : g.nodes()) {
    out << "|";
    for (edge x : g.getInOutEdges(v))
      out << " " << g.edgePos(x);
  }
  return out.str();
}

TEST(GraphBatches, ACopyHasTheSourcesElementsInOrderWithTheSameIncidences) {
  enum Source { Whole, LostAnEdge, Subgraph, IntoAGraphWithNodes };
  for (Source which : {Whole, LostAnEdge, Subgraph, IntoAGraphWithNodes}) {
    World w(false);
    w.mid->addEdges({w.e[2], w.e[4], w.e[6]});
    w.root->addEdge(w.n[9], w.n[9]);
    // Leaves a gap in the edge ids: e[6] now has position 5, so a copy that took ids for positions
    // would go wrong.
    if (which == LostAnEdge) w.root->delEdge(w.e[5], true);
    const Graph& source = which == Subgraph ? *w.mid : *w.root;
    std::unique_ptr<Graph> copy(newGraph());
    if (which == IntoAGraphWithNodes) copy->addNodes(3);
    // The vectors start with a stray element, so the size checks below also show that addCopyOf
    // replaces their content instead of appending.
    std::vector<node> nodes{node(7)};
    std::vector<edge> edges{edge(7)};
    copy->addCopyOf(source, nodes, edges);
    ASSERT_EQ(nodes.size(), source.numberOfNodes());
    ASSERT_EQ(edges.size(), source.numberOfEdges());
    for (size_t k = 0; k < nodes.size(); ++k) {
      ASSERT_EQ(copy->nodePos(nodes[k]), k + (which == IntoAGraphWithNodes ? 3 : 0));
    }
    for (size_t k = 0; k < edges.size(); ++k) {
      // Goes from the k-th source edge to its source node, to that node's position, to the copied
      // node there. For Subgraph and k = 0: e[2], n[4], position 4, nodes[4].
      ASSERT_EQ(copy->nodePos(copy->source(edges[k])),
                copy->nodePos(nodes[source.nodePos(source.source(source.edges()[k]))]));
    }
    // With three nodes already there, positions in the copy are shifted by 3 and the texts could
    // not match.
    if (which != IntoAGraphWithNodes) {
      EXPECT_EQ(shape(*copy), shape(source)) << which;
    }
    // The copy lives on its own.
    copy->addEdge(nodes[0], nodes[1]);
    EXPECT_EQ(copy->numberOfEdges(), source.numberOfEdges() + 1);
  }
}

} // namespace
