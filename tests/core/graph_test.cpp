/*
 * Checks a graph's visible behaviour through its public calls: degrees and incidences, iteration
 * order, sharing of elements between a graph and its subgraphs, deletion, attributes and batches
 * of edges. The tests share no state, as each builds its own root graph, and those on the fixture
 * start with five nodes and no edges. Many of them compare whole vectors, so the order of elements
 * is part of what they fix. Additions in a subgraph are followed up to its ancestors, and removals
 * down to its descendants, or everywhere when the second argument is true. Two tests use very
 * large inputs, where a recursive or quadratic method would show.
 */
#include <kestrin/Graph.h>

#include <gtest/gtest.h>

#include <memory>
#include <unordered_set>

using namespace kst;

namespace {

// SetUp runs before each test on a fresh fixture, so n[0] to n[4] are there and no edge exists
// yet.
struct GraphFixture : ::testing::Test {
  std::unique_ptr<Graph> g{newGraph()};
  std::vector<node> n;
  void SetUp() override { g->addNodes(5, &n); }
};

TEST(Element, InvalidHasAllBitsSetAndEqualOnesHashEqual) {
  EXPECT_EQ(node().id, 0xFFFFFFFFu);
  EXPECT_EQ(edge().id, 0xFFFFFFFFu);
  EXPECT_FALSE(node().isValid());
  EXPECT_TRUE(node(0).isValid());
  EXPECT_LT(node(1), node(2));

  // Equal elements hash equal; distinct ones hash apart, so hashed containers keep them apart.
  const std::hash<node> hashNode;
  const std::hash<edge> hashEdge;
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  g->addNodes(1000, &nodes);
  std::vector<edge> edges;
  for (size_t i = 1; i < nodes.size(); ++i)
    edges.push_back(g->addEdge(nodes[i - 1], nodes[i]));
  // Compares a stored element with one built anew from the same id: the hash may depend on nothing
  // else.
  EXPECT_EQ(hashNode(g->nodes()[7]), hashNode(node(nodes[7].id)));
  EXPECT_EQ(hashEdge(g->edges()[7]), hashEdge(edge(edges[7].id)));
  std::unordered_set<size_t> nodeHashes, edgeHashes;
  for (node v : nodes)
    nodeHashes.insert(hashNode(v));
  for (edge e : edges)
    edgeHashes.insert(hashEdge(e));
  // The set holds distinct hash values, so its size equals the 1000 nodes only when no two
  // collide; the chain gives 999 edges for the check below.
  EXPECT_EQ(nodeHashes.size(), nodes.size());
  EXPECT_EQ(edgeHashes.size(), edges.size());
}

TEST_F(GraphFixture, EdgesAndDegrees) {
  edge a = g->addEdge(n[0], n[1]);
  edge b = g->addEdge(n[0], n[2]);
  edge loop = g->addEdge(n[3], n[3]);
  edge parallel = g->addEdge(n[0], n[1]);
  EXPECT_EQ(g->numberOfEdges(), 4u);
  EXPECT_EQ(g->outdeg(n[0]), 3u);
  EXPECT_EQ(g->indeg(n[1]), 2u);
  EXPECT_EQ(g->outdeg(n[3]), 1u);
  EXPECT_EQ(g->indeg(n[3]), 1u);
  // Parallel edges list their target once each, so n[1] comes twice, in the order the edges were
  // added.
  EXPECT_EQ(g->getOutNodes(n[0]), (std::vector<node>{n[1], n[2], n[1]}));
  // A loop counts in both outdeg and indeg but is listed once among the incidences.
  EXPECT_EQ(g->getInOutEdges(n[3]), std::vector<edge>{loop});
  EXPECT_EQ(g->source(b), n[0]);
  EXPECT_EQ(g->target(b), n[2]);
  // Of the two parallel edges from n[0] to n[1] the first added is returned. Passing false, two
  // lines down, ignores the direction, so asking from n[1] to n[0] finds it as well.
  EXPECT_EQ(g->existEdge(n[0], n[1]), a);
  EXPECT_FALSE(g->existEdge(n[1], n[0]).isValid());
  EXPECT_EQ(g->existEdge(n[1], n[0], false), a);
  g->delEdge(a);
  // Removing a closes the gap without reordering: n[2] moves to the front and the n[1] of the
  // parallel edge stays behind it.
  EXPECT_EQ(g->getOutNodes(n[0]), (std::vector<node>{n[2], n[1]}));
  EXPECT_EQ(g->getEdges(), (std::vector<edge>{b, loop, parallel}));
}

TEST_F(GraphFixture, IterationKeepsInsertionOrderUnderDeletion) {
  g->delNode(n[1]);
  g->delNode(n[3]);
  EXPECT_EQ(g->getNodes(), (std::vector<node>{n[0], n[2], n[4]}));
  node extra = g->addNode();
  EXPECT_EQ(g->getNodes(), (std::vector<node>{n[0], n[2], n[4], extra}));
  // Positions count the nodes present, not the ids: three are left after the deletions, so the new
  // one gets position 3.
  EXPECT_EQ(g->nodePos(extra), 3u);
  // A snapshot stays valid while the graph changes.
  for (node x : g->getNodes())
    g->delNode(x);
  EXPECT_TRUE(g->isEmpty());
}

TEST_F(GraphFixture, DeletingANodeDeletesItsEdges) {
  edge a = g->addEdge(n[0], n[1]);
  edge b = g->addEdge(n[1], n[2]);
  edge c = g->addEdge(n[2], n[0]);
  g->delNode(n[1]);
  EXPECT_FALSE(g->isElement(a));
  EXPECT_FALSE(g->isElement(b));
  EXPECT_TRUE(g->isElement(c));
  // n[0] loses its outgoing edge a with n[1] but keeps the incoming c.
  EXPECT_EQ(g->outdeg(n[0]), 0u);
  EXPECT_EQ(g->indeg(n[0]), 1u);
}

TEST_F(GraphFixture, InvalidAndForeignElementsAreNoOps) {
  std::unique_ptr<Graph> other(newGraph());
  other->addNodes(20);
  // A node carries only its id, so 17 is an element of the other graph and means nothing here,
  // where there are five nodes. A small id such as 3 would name this graph's own node.
  node foreign(17);
  EXPECT_FALSE(g->isElement(foreign));
  g->delNode(foreign);
  g->delNode(node());
  g->delEdge(edge(3));
  // Adding an unknown id to a root does not create a node: the count below stays at 5.
  g->addNode(node(99));
  EXPECT_EQ(g->numberOfNodes(), 5u);
  EXPECT_FALSE(g->source(edge(0)).isValid());
  EXPECT_EQ(g->outdeg(node()), 0u);
  EXPECT_TRUE(g->getOutNodes(foreign).empty());
}

TEST_F(GraphFixture, SubgraphsShareElementsWithTheirAncestors) {
  edge e = g->addEdge(n[0], n[1]);
  Graph* sub = g->addSubGraph("sub");
  Graph* subsub = sub->addSubGraph("subsub");
  EXPECT_EQ(sub->getName(), "sub");
  EXPECT_EQ(subsub->getSuperGraph(), sub);
  EXPECT_EQ(subsub->getRoot(), g.get());
  EXPECT_EQ(g->getSuperGraph(), nullptr);

  // A node made in the lowest graph is entered in both graphs above it, which keeps each subgraph
  // a subset of its parent.
  node fresh = subsub->addNode();
  EXPECT_TRUE(sub->isElement(fresh));
  EXPECT_TRUE(g->isElement(fresh));
  subsub->addEdge(e); // brings its ends along
  EXPECT_TRUE(subsub->isElement(n[0]));
  EXPECT_TRUE(sub->isElement(e));
  EXPECT_EQ(subsub->outdeg(n[0]), 1u);
  subsub->addEdge(e); // already there: nothing changes
  EXPECT_EQ(subsub->numberOfEdges(), 1u);

  // Removing from a subgraph removes from its descendants only.
  sub->delNode(n[0]);
  EXPECT_FALSE(subsub->isElement(n[0]));
  EXPECT_FALSE(subsub->isElement(e));
  EXPECT_TRUE(g->isElement(n[0]));
  EXPECT_TRUE(g->isElement(e));

  // Removing everywhere, from a subgraph.
  subsub->delNode(fresh, true);
  EXPECT_FALSE(g->isElement(fresh));
  EXPECT_FALSE(sub->isElement(fresh));
}

TEST_F(GraphFixture, SelectionAndCloneSubgraphs) {
  edge a = g->addEdge(n[0], n[1]);
  edge b = g->addEdge(n[2], n[3]);
  EXPECT_EQ(g->addSubGraph()->numberOfNodes(), 0u);
  BooleanProperty sel(g.get());
  sel.setNodeValue(n[4], true);
  sel.setEdgeValue(b, true);
  Graph* s = g->addSubGraph(&sel, "selection");
  // The selected node comes first; then edge b brings n[2] and n[3], which were not selected
  // themselves.
  EXPECT_EQ(s->getNodes(), (std::vector<node>{n[4], n[2], n[3]}));
  EXPECT_EQ(s->getEdges(), std::vector<edge>{b});

  Graph* clone = g->addCloneSubGraph("unnamed", false, false);
  EXPECT_EQ(clone->getNodes(), g->getNodes());
  EXPECT_EQ(clone->getEdges(), (std::vector<edge>{a, b}));
  EXPECT_EQ(clone->getSuperGraph(), g.get());
}

TEST_F(GraphFixture, DeletingSubgraphs) {
  Graph* a = g->addSubGraph("a");
  Graph* b = a->addSubGraph("b");
  b->addSubGraph("c");
  g->delSubGraph(a); // a's children move up
  ASSERT_EQ(g->numberOfSubGraphs(), 1u);
  EXPECT_EQ(g->subGraphs()[0], b);
  EXPECT_EQ(b->getSuperGraph(), g.get());
  // Deletes b together with c below it, whereas delSubGraph above kept the children; hence no
  // descendants are left.
  g->delAllSubGraphs(b);
  EXPECT_EQ(g->numberOfSubGraphs(), 0u);
  EXPECT_EQ(g->numberOfDescendantGraphs(), 0u);

  // The caller owns the iterator and has to delete it.
  Iterator<Graph*>* it = g->getSubGraphs();
  EXPECT_FALSE(it->hasNext());
  delete it;
}

TEST(Graph, DeepSubgraphHierarchyIsDeletedWithoutRecursion) {
  std::unique_ptr<Graph> g(newGraph());
  node x = g->addNode();
  Graph* s = g.get();
  // Builds a chain 100000 graphs deep. A deletion or destructor that called itself once per level
  // would need as many stack frames.
  for (int i = 0; i < 100000; ++i)
    s = s->addSubGraph("level");
  s->addNode(x);
  g->delNode(x, true);
  EXPECT_FALSE(s->isElement(x));
  g.reset(); // must not overflow the stack
}

TEST(Graph, StarCentreEdgesDeleteInLinearTime) {
  std::unique_ptr<Graph> g(newGraph());
  node centre = g->addNode();
  std::vector<edge> edges;
  for (int i = 0; i < 200000; ++i)
    edges.push_back(g->addEdge(centre, g->addNode()));
  // Edges go in the order they were added, from the front of the centre's list. Shifting the rest
  // each time would take about 200000 * 200000 / 2, or 20 billion, moves.
  for (edge e : edges)
    g->delEdge(e, true);
  EXPECT_EQ(g->outdeg(centre), 0u);
  EXPECT_TRUE(g->getOutEdges(centre).empty());
}

TEST(Graph, FindSourceNode) {
  std::unique_ptr<Graph> g(newGraph());
  EXPECT_FALSE(g->findSourceNode().isValid());
  node a = g->addNode(), b = g->addNode();
  g->addEdge(b, a);
  // A source has no incoming edge: only b qualifies here. The edge back from a closes a cycle,
  // after which there is none, as in the empty graph.
  EXPECT_EQ(g->findSourceNode(), b);
  g->addEdge(a, b);
  EXPECT_FALSE(g->findSourceNode().isValid());
}

TEST(Graph, Attributes) {
  std::unique_ptr<Graph> g(newGraph());
  g->setName("input");
  g->setAttribute("weight", 2.5);
  double w = 0;
  EXPECT_TRUE(g->getAttribute("weight", w));
  EXPECT_EQ(w, 2.5);
  EXPECT_EQ(g->getName(), "input");
  EXPECT_TRUE(g->removeAttribute("weight"));
  EXPECT_FALSE(g->getAttributes().exist("weight"));
}

} // namespace

namespace {

// Batches are laid out differently from single additions; the graph must not tell.
TEST(Graph, BatchOfEdgesEqualsOneByOne) {
  std::unique_ptr<Graph> one(newGraph()), batch(newGraph());
  std::vector<node> a, b;
  one->addNodes(500, &a);
  batch->addNodes(500, &b);
  std::vector<std::pair<node, node>> ends;
  uint32_t x = 1;
  for (int i = 0; i < 3000; ++i) {
    // A fixed start value gives the same ends on every run, and the unsigned product wraps around
    // by definition.
    x = x * 1103515245u + 12345u;
    // The lowest bits of such a generator repeat quickly, so both ends come from higher ones. The
    // first x is 1103527590, which gives the edge from b[154] to b[338].
    ends.emplace_back(b[(x >> 8) % 500], b[(x >> 16) % 500]);
  }
  ends.emplace_back(b[7], b[7]); // a loop
  // Existing incidences before the batch, too.
  one->addEdge(a[3], a[4]);
  // The batch has to append behind incidences that are already there, so b[3] and b[4] begin with
  // one edge.
  batch->addEdge(b[3], b[4]);
  for (auto [u, v] : ends)
    one->addEdge(a[u.id], a[v.id]);
  std::vector<edge> added;
  batch->addEdges(ends, &added);
  ASSERT_EQ(added.size(), ends.size());
  EXPECT_EQ(batch->source(added[10]), ends[10].first);
  EXPECT_EQ(one->getEdges(), batch->getEdges());
  // Nodes of one graph are used to ask the other, which works because both were filled alike and
  // have equal ids.
  for (node n : one->nodes()) {
    ASSERT_EQ(one->getInOutEdges(n), batch->getInOutEdges(n)) << n.id;
    ASSERT_EQ(one->outdeg(n), batch->outdeg(n));
    ASSERT_EQ(one->indeg(n), batch->indeg(n));
  }
  // Deleting afterwards works on batch-built lists.
  for (edge e : added)
    batch->delEdge(e);
  // Only the edge from b[3] to b[4], added before the batch, is left.
  EXPECT_EQ(batch->numberOfEdges(), 1u);
  EXPECT_EQ(batch->outdeg(b[3]), 1u);
}

} // namespace
