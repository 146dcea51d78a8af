/*
 * Round-trip tests of the project format: a graph built in memory is exported, imported again and
 * compared with the one it came from. richGraph supplies the demanding input and expectSameGraph
 * does the comparison, by position in the root's element order and not by id, since ids need not
 * survive a reload. The view states saved beside the graph are checked in the same pass. Two
 * further tests hand text straight to importGraphData: one exports to a string first, the other
 * uses hand-written broken projects and looks at the error messages.
 */
#include "ScratchFolder.h"

#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <unistd.h>

using namespace kst;

namespace {

// Every property of `a`'s hierarchy has the same type, defaults and values in `b`, element
// orders and subgraph nesting are the same, and so are the attributes.
void expectSameGraph(const Graph& a, const Graph& b) {
  // The root goes in front of its descendants in both lists, so index i stands for the same place
  // in the two hierarchies and index 0 for the whole graph.
  std::vector<const Graph*> ga{&a}, gb{&b};
  for (Graph* g : a.getDescendantGraphs())
    ga.push_back(g);
  for (Graph* g : b.getDescendantGraphs())
    gb.push_back(g);
  // Fatal, because the loop below indexes gb by the size of ga. An ASSERT leaves just this helper;
  // the calling test goes on.
  ASSERT_EQ(ga.size(), gb.size());
  // Turns a graph's nodes into their positions in the root. Positions can be compared between two
  // graphs whose ids differ, and the vector keeps the graph's own order, so a reordered subgraph
  // fails as well as one with other members.
  auto nodeIndex = [](const Graph& root, const Graph& g) {
    std::vector<unsigned> v;
    for (node n : g.nodes())
      v.push_back(root.nodePos(n));
    return v;
  };
  auto edgeIndex = [](const Graph& root, const Graph& g) {
    std::vector<unsigned> v;
    for (edge e : g.edges())
      v.push_back(root.edgePos(e));
    return v;
  };
  for (size_t i = 0; i < ga.size(); ++i) {
    SCOPED_TRACE("graph " + std::to_string(i));
    EXPECT_EQ(nodeIndex(a, *ga[i]), nodeIndex(b, *gb[i]));
    EXPECT_EQ(edgeIndex(a, *ga[i]), edgeIndex(b, *gb[i]));
    // The lists are flat, so the child counts are what tell nestings apart: below a root, a chain
    // of two subgraphs gives 1, 1, 0 and two siblings give 2, 0, 0.
    EXPECT_EQ(ga[i]->numberOfSubGraphs(), gb[i]->numberOfSubGraphs());
    EXPECT_EQ(ga[i]->localPropertyNames(), gb[i]->localPropertyNames());
    for (const std::string& name : ga[i]->localPropertyNames()) {
      SCOPED_TRACE(name);
      PropertyInterface* pa = ga[i]->getLocalProperty(name);
      PropertyInterface* pb = gb[i]->getLocalProperty(name);
      // The name lists above are compared with EXPECT, which does not stop the test, so a property
      // missing from b can still get this far and must not be dereferenced.
      ASSERT_NE(pb, nullptr);
      EXPECT_STREQ(pa->getTypename(), pb->getTypename());
      // Values are compared as text, which lets one loop serve all property types. It also makes
      // NaN equal to NaN, which a comparison of doubles would not.
      EXPECT_EQ(pa->getNodeDefaultStringValue(), pb->getNodeDefaultStringValue());
      EXPECT_EQ(pa->getEdgeDefaultStringValue(), pb->getEdgeDefaultStringValue());
      // The loop runs over the root's nodes even when the property is local to a subgraph, so
      // values held for nodes outside that subgraph count too.
      for (size_t k = 0; k < a.nodes().size(); ++k) {
        EXPECT_EQ(pa->getNodeStringValue(a.nodes()[k]), pb->getNodeStringValue(b.nodes()[k]));
        EXPECT_EQ(pa->hasNonDefaultNodeValue(a.nodes()[k]),
                  pb->hasNonDefaultNodeValue(b.nodes()[k]));
      }
      for (size_t k = 0; k < a.edges().size(); ++k)
        EXPECT_EQ(pa->getEdgeStringValue(a.edges()[k]), pb->getEdgeStringValue(b.edges()[k]));
    }
    // Keys and their order are compared here, not the values. In RoundTripIsExact the byte
    // comparison of the second export covers the values.
    std::vector<std::string> ka, kb;
    for (const auto& [k, v] : ga[i]->getAttributes().getValues())
      ka.push_back(k);
    for (const auto& [k, v] : gb[i]->getAttributes().getValues())
      kb.push_back(k);
    EXPECT_EQ(ka, kb);
  }
  // Edge ends are compared once, on the roots, again as node positions.
  for (size_t k = 0; k < a.edges().size(); ++k) {
    EXPECT_EQ(a.nodePos(a.source(a.edges()[k])), b.nodePos(b.source(b.edges()[k])));
    EXPECT_EQ(a.nodePos(a.target(a.edges()[k])), b.nodePos(b.target(b.edges()[k])));
  }
}

// A graph that uses every property type, with deleted elements (id holes), a subgraph
// whose node order differs from the root's, three levels of nesting and local properties.
std::unique_ptr<Graph> richGraph() {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(6, &n);
  std::vector<edge> e;
  // e[0] to e[4] form a chain over n[0] to n[5], and e[5] is the loop. Deleting n[0] takes e[0]
  // with it, so neither handle may be used further down.
  for (int i = 0; i < 5; ++i)
    e.push_back(g->addEdge(n[i], n[i + 1]));
  e.push_back(g->addEdge(n[2], n[2])); // a loop
  g->delNode(n[0]);                    // an id hole, and the edge n0->n1 gone
  g->setName("rich");
  g->setAttribute("count", 3);
  g->setAttribute("ratio", 0.1);
  g->setAttribute("unsignedValue", 7u);
  g->setAttribute("tint", Color(1, 2, 3, 4));
  auto* layout = g->getLocalProperty(ViewLayout);
  layout->setNodeValue(n[1], Coord(0.1f, -2.5f, 3e-8f));
  layout->setEdgeValue(e[2], {Coord(1, 2, 3), Coord(4.25f, 5, 6)});
  auto* d = g->getLocalProperty<DoubleProperty>("weight");
  d->setAllNodeValue(0.5);
  // JSON numbers have no form for NaN or infinity, and 1/3 needs all its digits to come back as
  // the same double.
  d->setNodeValue(n[2], std::numeric_limits<double>::quiet_NaN());
  d->setNodeValue(n[3], -std::numeric_limits<double>::infinity());
  d->setNodeValue(n[4], 1.0 / 3.0);
  d->setEdgeValue(e[5], 1e300);
  g->getLocalProperty(ViewShape)->setNodeValue(n[3], 14);
  g->getLocalProperty<BooleanProperty>("flag")->setEdgeValue(e[1], true);
  // Quotes, a newline and a tab need escapes in JSON; the last two bytes are one UTF-8 character.
  g->getLocalProperty(ViewLabel)->setNodeValue(n[5], "a \"quoted\"\nline\t\xC3\xA9");
  g->getLocalProperty(ViewColor)->setAllEdgeValue(Color(9, 8, 7, 6));
  g->getLocalProperty(ViewSize)->setNodeValue(n[2], Size(1.5f, 2, 0.25f));
  g->getLocalProperty(ViewPolygonCoords)
      ->setNodeValue(n[4], {Coord(0, 0), Coord(1, 0), Coord(0, 1)});
  g->getLocalProperty(ViewLabelPaths)->setEdgeValue(e[3], {Coord(-1, -1)});
  g->getLocalProperty(ViewLabelPathsSize)->setEdgeValue(e[3], {0.5, 2.0});
  Graph* s1 = g->addSubGraph("first");
  // n[4] goes in before n[2], the reverse of their creation order. The loop e[5] needs only n[2]
  // as its end.
  s1->addNode(n[4]);
  s1->addNode(n[2]);
  s1->addEdge(e[5]);
  s1->setAttribute("level", 1);
  s1->getLocalProperty<DoubleProperty>("weight")->setNodeValue(n[4], 42); // shadows the root's
  Graph* s2 = s1->addSubGraph("second");
  s2->addNode(n[2]);
  Graph* s3 = s2->addSubGraph("third");
  s3->addNode(n[2]);
  g->addSubGraph("empty sibling");
  return g;
}

TEST(Project, RoundTripIsExact) {
  std::unique_ptr<Graph> g = richGraph();
  DataSet state, nested;
  nested.set("inner", std::string("x"));
  nested.set("point", Coord(1, 2, 3));
  state.set("layout", std::string("Bubble Tree"));
  state.set("depth", 2);
  state.set("nested", nested);
  // The state holds pointers to a subgraph and a property of g, which a file can only store as
  // references to be resolved on loading.
  state.set("graph", g->getDescendantGraph("second"));
  state.set("measure", g->getLocalProperty<DoubleProperty>("weight"));
  std::vector<std::pair<std::string, DataSet>> views{{"Hierarchy explorer", state}, {"Other", {}}};
  const ScratchFolder scratch;
  // Binary mode keeps the bytes as they are on disk, which the compressed file needs.
  auto bytesOf = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const std::string file : {"rich.kstp", "rich.kstp.gz"}) {
    SCOPED_TRACE(file);
    const std::string path = (scratch / file).string();
    std::string error;
    ASSERT_TRUE(exportGraph(*g, path, error, views)) << error;
    ImportResult r = importGraph(path);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.format, "project");
    expectSameGraph(*g, *r.graph);
    ASSERT_EQ(r.views.size(), 2u);
    EXPECT_EQ(r.views[0].first, "Hierarchy explorer");
    EXPECT_EQ(r.views[1].first, "Other");
    EXPECT_TRUE(r.views[1].second.empty());
    const DataSet& back = r.views[0].second;
    ASSERT_EQ(back.size(), state.size());
    std::string layout;
    EXPECT_TRUE(back.get("layout", layout));
    EXPECT_EQ(layout, "Bubble Tree");
    DataSet nestedBack;
    ASSERT_TRUE(back.get("nested", nestedBack));
    EXPECT_TRUE(nestedBack == nested);
    Graph* sg = nullptr;
    ASSERT_TRUE(back.get("graph", sg));
    // The pointer must lead into the reloaded graph, not back to g; the same holds for the
    // property below.
    EXPECT_EQ(sg, r.graph->getDescendantGraph("second"));
    DoubleProperty* measure = nullptr;
    ASSERT_TRUE(back.get("measure", measure));
    EXPECT_EQ(measure, r.graph->getLocalProperty<DoubleProperty>("weight"));
    // Saving the reloaded project gives the same bytes, views and all.
    const std::string again = (scratch / ("again-" + file)).string();
    ASSERT_TRUE(exportGraph(*r.graph, again, error, r.views)) << error;
    const std::string before = bytesOf(path), after = bytesOf(again);
    const auto [b, a] = std::mismatch(before.begin(), before.end(), after.begin(), after.end());
    // The four-iterator mismatch stops at the end of the shorter range, so both iterators must be
    // at their ends: "abc" against "abcd" leaves the second one short of its end and fails. At the
    // end of a string, substr gives an empty text and does not throw.
    EXPECT_TRUE(b == before.end() && a == after.end())
        << "the files part at byte " << (b - before.begin()) << ": \""
        << before.substr(size_t(b - before.begin()), 60) << "\" became \""
        << after.substr(size_t(a - after.begin()), 60) << "\"";
    ImportResult twice = importGraph(again);
    ASSERT_TRUE(twice) << twice.error;
    expectSameGraph(*r.graph, *twice.graph);
    ASSERT_EQ(twice.views.size(), r.views.size());
    for (size_t i = 0; i < r.views.size(); ++i) {
      EXPECT_EQ(twice.views[i].first, r.views[i].first);
      EXPECT_EQ(twice.views[i].second.size(), r.views[i].second.size());
    }
  }
}

// The reader replaces the attributes that a new subgraph starts with (its "unnamed" name)
// by those of the file. It once iterated over a copy of them that was destroyed before the
// loop ran (undefined behaviour, which the asan preset shows); a subgraph whose attributes
// in the file have no name takes that path.
TEST(ProjectReader, DoesNotReadADestroyedTemporary) {
  std::unique_ptr<Graph> g(newGraph());
  const node n = g->addNode();
  Graph* sub = g->addSubGraph("first");
  sub->addNode(n);
  // Without its name the subgraph still has two attributes, so the file holds a list that is not
  // empty but has no "name" in it.
  sub->removeAttribute("name");
  sub->setAttribute("colour", std::string("teal"));
  sub->setAttribute("depth", 3);
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(exportGraph(*g, out, "kstp", error)) << error;
  ImportResult r = importGraphData(out.str(), "project");
  ASSERT_TRUE(r) << r.error;
  expectSameGraph(*g, *r.graph);
  ASSERT_EQ(r.graph->subGraphs().size(), 1u);
  std::string name;
  // A name found here would be the one the reader's new subgraph started with, left in place.
  EXPECT_FALSE(r.graph->subGraphs()[0]->getAttribute("name", name)) << name;
}

TEST(Project, MalformedFilesGiveErrorsWithoutAGraph) {
  // Each case pairs a text with a part of the message it must cause. In the second, the flat list
  // [0, 5] is one edge whose end 5 is not below 2, and the message counts edges, not numbers. In
  // the third, graph 1 names parent 3 when only graph 0 comes before it. The last lacks nearly
  // every key, yet the version must be what is reported.
  const std::pair<const char*, const char*> cases[] = {
      {"{\"kestrinProject\": 1, \"nodes\": 2,", "p.kstp:1:"},
      {R"({"kestrinProject": 1, "nodes": 2, "edges": [0, 5], "graphs": [{"parent": -1, "attributes": [], "properties": []}]})",
       "edges[0]: expected a node index below 2"},
      {R"({"kestrinProject": 1, "nodes": 1, "edges": [], "graphs": [{"parent": -1, "attributes": [], "properties": []},
          {"parent": 3, "attributes": [], "nodes": [], "edges": [], "properties": []}]})",
       "graphs[1].parent: expected an earlier graph index below 1"},
      {R"({"kestrinProject": 1, "nodes": 1, "edges": [], "graphs": [{"parent": -1, "attributes": [],
          "properties": [{"name": "p", "type": "complex"}]}]})",
       "unknown property type \"complex\""},
      {R"({"kestrinProject": 1, "nodes": 1, "edges": [], "graphs": [{"parent": -1, "attributes": [],
          "properties": [{"name": "p", "type": "color", "nodeDefault": [1,2,3,300], "edgeDefault": [0,0,0,0],
          "nodeIds": [], "nodeValues": [], "edgeIds": [], "edgeValues": []}]}]})",
       "expected a colour component from 0 to 255"},
      {R"({"kestrinProject": 9})", "expected format version 1"},
  };
  for (const auto& [text, expected] : cases) {
    // The third argument is the source name, which the first case expects in front of the line
    // number.
    ImportResult r = importGraphData(text, "project", "p.kstp");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
  }
}

} // namespace
