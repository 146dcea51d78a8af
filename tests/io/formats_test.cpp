// Readers and writers on small fixtures: what each format carries, and the errors.
#include "ScratchFolder.h"

#include <kestrin/GraphIO.h>
#include <kestrin/ImportExport.h>
#include <kestrin/PluginLister.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace kst;
namespace fs = std::filesystem;

namespace {

// Runs each reader on small inputs and checks the resulting graph, then does the same for writers
// by exporting a graph and importing it again. Inputs are strings given to importGraphData, or
// files and folders made in a ScratchFolder where the reader needs a real path. Nodes are mostly
// found by their id in the source text and values are often compared as strings, so that one
// helper serves properties of different types. Error tests are tables pairing a bad input with a
// fragment the message must contain, often with the line and column.
std::string valueOf(Graph& g, const std::string& property, node n) {
  PropertyInterface* p = g.getProperty(property);
  return p ? p->getNodeStringValue(n) : "<no property>";
}

// Scans the nodes in order and returns the first whose "id" matches, or a default-constructed node
// when none does. The graph must have a string property "id", which is used without a test for
// null.
node byId(Graph& g, const std::string& id) {
  auto* ids = g.getProperty<StringProperty>("id");
  for (node n : g.nodes())
    if (ids->getNodeValue(n) == id) return n;
  return node();
}

TEST(Csv, HierarchyWithQuotedFieldsCrlfAndBom) {
  // The byte order mark must be dropped, or the first column would not be called "id". Doubled
  // quotes stand for one quote, and the line break inside the quoted note of "a" belongs to the
  // field instead of ending the row.
  const char* text = "\xEF\xBB\xBFid,parent,value,note\r\n"
                     "root,,,\"top, of \"\"all\"\"\"\r\n"
                     "a,root,1.5,\"two\r\nlines\"\r\n"
                     "b,root,2,\r\n"
                     "c,a,3,x\r\n";
  ImportResult r = importGraphData(text, "csv", "t.csv");
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  ASSERT_EQ(g.numberOfNodes(), 4u);
  // The root has an empty parent and so no incoming edge; the other three rows give one edge each.
  EXPECT_EQ(g.numberOfEdges(), 3u);
  // The root's empty value does not turn the column into text: 1.5, 2 and 3 still make it numeric.
  EXPECT_NE(g.getProperty<DoubleProperty>("value"), nullptr);
  EXPECT_EQ(valueOf(g, "value", byId(g, "a")), "1.5");
  EXPECT_EQ(valueOf(g, "note", byId(g, "root")), "top, of \"all\"");
  EXPECT_EQ(valueOf(g, "note", byId(g, "a")), "two\r\nlines");
  // The edge comes from the parent, so the only edge into "c" starts at "a".
  EXPECT_EQ(g.source(g.getInEdges(byId(g, "c"))[0]), byId(g, "a"));
  // The parent column is used up in making the edges and is not kept as a property as well.
  EXPECT_FALSE(g.existProperty("parent"));
}

TEST(Csv, NodeAndEdgeTables) {
  const ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  // Each unnamed stream is destroyed at the end of its statement, so both tables are complete on
  // disk before the import.
  std::ofstream(dir / "g.nodes.csv") << "id,weight\nx,1\ny,2\nz,3\n";
  std::ofstream(dir / "g.edges.csv") << "source,target,kind\nx,y,strong\ny,z,weak\n";
  // Only the node table is named; the reader finds g.edges.csv beside it by the shared stem.
  ImportResult r = importGraph((dir / "g.nodes.csv").string());
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.graph->numberOfNodes(), 3u);
  EXPECT_EQ(r.graph->numberOfEdges(), 2u);
  EXPECT_EQ(r.graph->getProperty<StringProperty>("kind")->getEdgeValue(r.graph->edges()[1]),
            "weak");
  std::ofstream(dir / "g.edges.csv") << "source,target\nx,w\n";
  ImportResult bad = importGraph((dir / "g.nodes.csv").string());
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.error.find("g.edges.csv:2: target \"w\" is not the id of any node"),
            std::string::npos)
      << bad.error;
}

TEST(Csv, Errors) {
  const std::pair<const char*, const char*> cases[] = {
      {"id,parent\na,\nb,zz\n", "t.csv:3: parent \"zz\" of \"b\" is not the id of any row"},
      {"id,parent\na,\nb,\n", "t.csv:3: a second root \"b\""},
      {"id,parent\nr,\na,b\nb,a\n", "is not below the root: its parents form a cycle"},
      {"id,parent\na,\na,a\n", "t.csv:3: duplicate id \"a\" (first on line 2)"},
      {"id,v\na,\"open\n", "t.csv:2:3: unterminated quoted field"},
      {"id,v\na,\"x\"y\n", "t.csv:2:6: expected ',' or the end of the line after a closing quote"},
      {"id,v\na,1,2\n", "t.csv:2:1: expected 2 fields as in the header, found 3"},
      {"name,size\na,1\n", "expected an \"id\" column"},
  };
  for (const auto& [text, expected] : cases) {
    ImportResult r = importGraphData(text, "csv", "t.csv");
    EXPECT_FALSE(r) << text;
    EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
  }
}

// A hierarchy table with a header and no rows once crashed the reader looking for its root.
TEST(Csv, HeaderOnlyHierarchyIsAnEmptyGraphNotACrash) {
  ImportResult r = importGraphData("id,parent\n", "csv", "t.csv");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.graph->numberOfNodes(), 0u);
}

TEST(Dot, AttributesVisualPropertiesAndSubgraphs) {
  // The input mixes a default for later nodes, attributes with a visual meaning, plain data
  // attributes, and a subgraph nested in a cluster.
  const char* text = R"(digraph G {
    node [shape=box];
    a [label="A \N", pos="1,2!", fillcolor="lightblue", color=red, weight=3];
    b [weight=4.5, kind=x];
    subgraph cluster_outer { label=outer; b; subgraph inner { c [color="#00ff0080"]; } }
    a -> b [color=blue, pos="e,5,6 1,2 3,4 5,6 7,8"];
    b -> c;
  })";
  ImportResult r = importGraphData(text, "dot", "t.dot");
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  node a = byId(g, "a"), c = byId(g, "c");
  // In a label \N stands for the node's name, so "A \N" on node a reads "A a". Node c has no label
  // and shows its name.
  EXPECT_EQ(valueOf(g, ViewLabel, a), "A a");
  EXPECT_EQ(valueOf(g, ViewLabel, c), "c");
  // The "!" that pins a position in Graphviz is accepted and is not part of the number.
  EXPECT_EQ(g.getProperty(ViewLayout)->getNodeValue(a), Coord(1, 2));
  // With both colours given, fillcolor fills the node and color goes to the border. Node c has
  // only color, which then becomes its fill; the last pair of digits in #00ff0080 is the alpha,
  // 0x80 = 128.
  EXPECT_EQ(g.getProperty(ViewColor)->getNodeValue(a), Color(173, 216, 230, 255));
  EXPECT_EQ(g.getProperty(ViewBorderColor)->getNodeValue(a), Color(255, 0, 0, 255));
  EXPECT_EQ(g.getProperty(ViewColor)->getNodeValue(c), Color(0, 255, 0, 128));
  EXPECT_EQ(g.getProperty(ViewColor)->getEdgeValue(g.edges()[0]), Color(0, 0, 255, 255));
  // The pos holds five pairs. The one marked "e" is the arrow's end point and adds no bend, which
  // leaves the four curve points.
  EXPECT_EQ(g.getProperty(ViewLayout)->getEdgeValue(g.edges()[0]).size(), 4u);
  // The type of a property follows its values: 3 and 4.5 make weight numeric, while kind=x can
  // only be a string.
  EXPECT_NE(g.getProperty<DoubleProperty>("weight"), nullptr);
  EXPECT_NE(g.getProperty<StringProperty>("kind"), nullptr);
  EXPECT_NE(g.getProperty<StringProperty>("shape"), nullptr);
  ASSERT_EQ(g.numberOfSubGraphs(), 1u);
  Graph* outer = g.subGraphs()[0];
  EXPECT_EQ(outer->getName(), "outer"); // titled by its label, its name kept
  std::string label;
  EXPECT_TRUE(outer->getAttribute("dot.name", label));
  EXPECT_EQ(label, "cluster_outer");
  EXPECT_TRUE(outer->getAttribute("label", label));
  EXPECT_EQ(label, "outer");
  ASSERT_EQ(outer->numberOfSubGraphs(), 1u);
  EXPECT_EQ(outer->subGraphs()[0]->getName(), "inner");
  EXPECT_TRUE(outer->subGraphs()[0]->isElement(c));
  // Both ends, b and c, lie in the cluster according to the text, so having its ends in a subgraph
  // does not pull an edge into it.
  EXPECT_FALSE(outer->isElement(g.edges()[1])); // declared at the top level
}

TEST(Dot, SyntaxErrorNamesTheLineAndTheNextParseWorks) {
  // The doubled arrow is on the third line, counting from 1, and that is the line the message must
  // give.
  ImportResult r = importGraphData("digraph {\n a -> b;\n c -> -> d;\n}\n", "dot", "bad.dot");
  EXPECT_FALSE(r);
  EXPECT_NE(r.error.find("bad.dot:3: "), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("syntax error"), std::string::npos) << r.error;
  // A second parse in the same process shows that the failed one leaves no parser state behind to
  // spoil later input.
  ImportResult ok = importGraphData("graph { x -- y }", "dot", "ok.dot");
  ASSERT_TRUE(ok) << ok.error;
  EXPECT_EQ(ok.graph->numberOfEdges(), 1u);
}

TEST(Gml, GraphicsAndErrors) {
  // Node 1 carries a graphics list and the edge a Line list with two points; node 2 has neither,
  // so a node without graphics must be accepted too.
  const char* text = R"(graph [ directed 1 label "g"
    node [ id 1 label "one" weight 2.5 graphics [ x 10 y -4 w 3 h 2 fill "#ff0000" ] ]
    node [ id 2 weight 1 ]
    edge [ source 1 target 2 graphics [ Line [ point [ x 1 y 2 ] point [ x 3 y 4 ] ] ] ]
  ])";
  ImportResult r = importGraphData(text, "gml", "t.gml");
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  node one = byId(g, "1");
  EXPECT_EQ(valueOf(g, ViewLabel, one), "one");
  EXPECT_EQ(g.getProperty(ViewLayout)->getNodeValue(one), Coord(10, -4));
  // Only w and h are given; the depth of the size is 1.
  EXPECT_EQ(g.getProperty(ViewSize)->getNodeValue(one), Size(3, 2, 1));
  EXPECT_EQ(g.getProperty(ViewColor)->getNodeValue(one), Color(255, 0, 0, 255));
  // The integer 1 on node 2 and the 2.5 here share one numeric property.
  EXPECT_EQ(g.getProperty<DoubleProperty>("weight")->getNodeValue(one), 2.5);
  EXPECT_EQ(g.getProperty(ViewLayout)->getEdgeValue(g.edges()[0]),
            CoordVector({Coord(1, 2), Coord(3, 4)}));
  const std::pair<const char*, const char*> cases[] = {
      {"graph [ node [ id 1 ]\n node [ id 1 ] ]", "t.gml:2:9: duplicate node id 1"},
      {"graph [ node [ id 1 ] edge [ source 1 target 9 ] ]", "edge target 9 is not a node id"},
      {"graph [ node [ id 1 ]", "t.gml:1:1: list \"graph\" is not closed"},
      {"graph [ node [ id \"x ] ]", "unterminated string"},
      {"graph [ node [ id 1 x @ ] ]", "t.gml:1:23: expected a number, a quoted string or '['"},
      {"Creator \"me\"", "expected a \"graph [ ... ]\" list"},
  };
  for (const auto& [bad, expected] : cases) {
    ImportResult e = importGraphData(bad, "gml", "t.gml");
    EXPECT_FALSE(e) << bad;
    EXPECT_NE(e.error.find(expected), std::string::npos) << e.error;
  }
}

TEST(Json, NodeLinkAndTree) {
  ImportResult nl = importGraphData(
      R"({"nodes": [{"id": "a", "group": 1, "name": "Alpha"}, {"id": "b", "group": 2, "ok": true}],
                                        "links": [{"source": "a", "target": "b", "value": 3}]})",
      "json", "t.json");
  ASSERT_TRUE(nl) << nl.error;
  Graph& g = *nl.graph;
  EXPECT_EQ(g.numberOfEdges(), 1u);
  // A key found on some nodes only still makes a property, and its type comes from the JSON
  // values: numbers for group, a boolean for ok, which node "a" lacks.
  EXPECT_NE(g.getProperty<DoubleProperty>("group"), nullptr);
  EXPECT_NE(g.getProperty<BooleanProperty>("ok"), nullptr);
  EXPECT_EQ(g.getProperty<DoubleProperty>("value")->getEdgeValue(g.edges()[0]), 3);
  EXPECT_EQ(valueOf(g, ViewLabel, byId(g, "a")), "Alpha");
  // Without ids, source and target are positions in the nodes array: source 1 is the second node.
  ImportResult idx = importGraphData(
      R"({"nodes": [{}, {}], "edges": [{"source": 1, "target": 0}]})", "json", "t.json");
  ASSERT_TRUE(idx) << idx.error;
  EXPECT_EQ(idx.graph->source(idx.graph->edges()[0]), idx.graph->nodes()[1]);

  // Nesting alone makes the edges here: root to x, root to y, and y to z, so 3 edges for 4 nodes.
  ImportResult tree = importGraphData(R"({"name": "root", "children": [{"name": "x", "size": 3},
                                          {"name": "y", "children": [{"name": "z", "size": 4}]}]})",
                                      "json", "t.json");
  ASSERT_TRUE(tree) << tree.error;
  Graph& t = *tree.graph;
  EXPECT_EQ(t.numberOfNodes(), 4u);
  EXPECT_EQ(t.numberOfEdges(), 3u);
  EXPECT_EQ(valueOf(t, "name", t.nodes()[3]), "z"); // pre-order
  EXPECT_EQ(t.getProperty<DoubleProperty>("size")->getNodeValue(t.nodes()[3]), 4);

  // Malformed text is reported by line and column, where the stray } is character 12. Well-formed
  // JSON of the wrong shape is reported by the path to the value. In the last case "root" is the
  // start of that path, as the node itself is named "r".
  const std::pair<const char*, const char*> cases[] = {
      {"{\"nodes\": [}", "t.json:1:12: malformed JSON"},
      {R"({"nodes": [{"id": 1}], "links": [{"source": 1, "target": 2}]})",
       "links[0].target: 2 is not the id of any node"},
      {R"({"nodes": [{"id": 1}, {"id": 1}]})", "nodes[1].id: duplicate id 1"},
      {R"({"name": "r", "children": 3})", "root.children: expected an array"},
  };
  for (const auto& [bad, expected] : cases) {
    ImportResult e = importGraphData(bad, "json", "t.json");
    EXPECT_FALSE(e) << bad;
    EXPECT_NE(e.error.find(expected), std::string::npos) << e.error;
  }
}

TEST(Deb822, DependenciesWithAlternativesAndContinuations) {
  // The Depends field covers the forms a dependency takes: a version in parentheses, alternatives
  // split by |, an architecture after a colon or in brackets, and a continuation line that starts
  // with a space. A blank line ends each package.
  const char* text = "Package: app\nVersion: 1.0\nInstalled-Size: 120\nDepends: libfoo (>= 2), "
                     "virtual-x | libbar:any,\n"
                     " libbaz [amd64]\nDescription: an app\n a long description\n\n"
                     "Package: libfoo\nSection: libs\nPre-Depends: libbaz\n\n"
                     "Package: libbar\n\nPackage: libbaz\nPriority: required\n";
  ImportResult r = importGraphData(text, "deb822", "Packages");
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  // Only the four packages described become nodes; virtual-x is named as a dependency but gets
  // none.
  ASSERT_EQ(g.numberOfNodes(), 4u);
  std::vector<std::string> deps;
  auto* name = g.getProperty<StringProperty>("Package");
  for (node n : g.getOutNodes(g.nodes()[0]))
    deps.push_back(name->getNodeValue(n));
  // Of "virtual-x | libbar:any" the edge goes to libbar, the alternative that exists, with its
  // qualifier removed. The edges follow the order of the field, so this list is compared in order.
  EXPECT_EQ(deps, std::vector<std::string>({"libfoo", "libbar", "libbaz"}));
  // The one edge out of libfoo comes from Pre-Depends, which counts as a dependency like Depends.
  EXPECT_EQ(g.outdeg(g.nodes()[1]), 1u);
  EXPECT_EQ(g.getProperty<DoubleProperty>("Installed-Size")->getNodeValue(g.nodes()[0]), 120);
  ImportResult bad = importGraphData("Package: a\nnot a field\n", "deb822", "status");
  EXPECT_FALSE(bad);
  EXPECT_NE(bad.error.find("status:2:1: expected \"Field: value\""), std::string::npos)
      << bad.error;
}

TEST(Directory, TreeWithSizesSymlinksNotFollowed) {
  const ScratchFolder scratch;
  const fs::path& dir = scratch.path();
  // The tree is built so that its sizes add up by level: 5 bytes in a.txt, 3 in b.bin and 1 in c.
  fs::create_directories(dir / "sub" / "deeper");
  std::ofstream(dir / "a.txt") << "12345";
  std::ofstream(dir / "sub" / "b.bin") << "123";
  std::ofstream(dir / "sub" / "deeper" / "c") << "1";
  fs::create_directory_symlink(dir, dir / "sub" / "loop"); // followed, it would never end
  ImportResult r = importGraph(dir.string());
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  EXPECT_EQ(r.format, "directory");
  // The link is a node of its own but has nothing below it.
  EXPECT_EQ(g.numberOfNodes(), 7u); // dir, a.txt, sub, b.bin, deeper, c, loop
  EXPECT_EQ(g.numberOfEdges(), 6u);
  auto* size = g.getProperty<DoubleProperty>("size");
  // Node 0 is the folder that was imported. A folder's size is the sum of what it holds, 5 + 3 + 1
  // = 9, and the link adds nothing.
  EXPECT_EQ(size->getNodeValue(g.nodes()[0]), 9);
  auto* names = g.getProperty<StringProperty>("name");
  // Entries are found by name because the order in which a file system lists a folder is not
  // fixed. The size of "sub" is 3 + 1 = 4.
  for (node n : g.nodes()) {
    if (names->getNodeValue(n) == "sub") {
      EXPECT_EQ(size->getNodeValue(n), 4);
    }
    if (names->getNodeValue(n) == "a.txt") {
      EXPECT_EQ(valueOf(g, "extension", n), ".txt");
    }
    if (names->getNodeValue(n) == "loop") {
      EXPECT_EQ(valueOf(g, "type", n), "symlink");
    }
  }
}

// GraphML -> graph -> GraphML -> graph keeps elements, values, types and nesting.
TEST(GraphMLWriter, RoundTripKeepsElementsAttributesAndNesting) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(4, &n);
  edge e = g->addEdge(n[0], n[1]);
  g->addEdge(n[2], n[3]);
  g->setName("top");
  g->setAttribute("year", 2024);
  g->getLocalProperty<DoubleProperty>("weight")->setNodeValue(n[1], 0.25);
  // The value holds the characters XML must escape and a line break, so a writer that copied it
  // raw would give a broken or changed file.
  g->getLocalProperty<StringProperty>("note")->setNodeValue(n[2], "<&\"'>\nnext");
  g->getLocalProperty(ViewColor)->setEdgeValue(e, Color(1, 2, 3, 4));
  g->getLocalProperty(ViewLayout)->setEdgeValue(e, {Coord(1, 2), Coord(3, 4)});
  // This sets the value for all nodes at once instead of node by node, and the comparison below
  // expects 5 on each of them after the reading.
  g->getLocalProperty<IntegerProperty>("rank")->setAllNodeValue(5);
  Graph* s = g->addSubGraph("outer");
  // A node is added to the outer subgraph before the one inside it, so n[3] is in both and n[2] in
  // the outer one only.
  s->addNode(n[2]);
  s->addNode(n[3]);
  Graph* inner = s->addSubGraph("inner");
  inner->addNode(n[3]);
  const ScratchFolder scratch;
  std::string path = (scratch / "rt.graphml").string(), error;
  ASSERT_TRUE(exportGraph(*g, path, error)) << error;
  ImportResult r = importGraph(path);
  ASSERT_TRUE(r) << r.error;
  Graph& b = *r.graph;
  EXPECT_EQ(b.numberOfNodes(), 4u);
  EXPECT_EQ(b.numberOfEdges(), 2u);
  EXPECT_EQ(b.getName(), "top");
  int year = 0;
  EXPECT_TRUE(b.getAttribute("year", year));
  EXPECT_EQ(year, 2024);
  ASSERT_EQ(b.numberOfSubGraphs(), 1u);
  EXPECT_EQ(b.subGraphs()[0]->getName(), "outer");
  EXPECT_EQ(b.subGraphs()[0]->numberOfNodes(), 2u);
  ASSERT_EQ(b.subGraphs()[0]->numberOfSubGraphs(), 1u);
  EXPECT_EQ(b.subGraphs()[0]->subGraphs()[0]->numberOfNodes(), 1u);
  for (const char* name : {"weight", "note", ViewColor.name, ViewLayout.name, "rank"}) {
    SCOPED_TRACE(name);
    PropertyInterface* pa = g->getProperty(name);
    PropertyInterface* pb = b.getProperty(name);
    // The property is dereferenced below, so a missing one must end the test here.
    ASSERT_NE(pb, nullptr);
    EXPECT_STREQ(pa->getTypename(), pb->getTypename());
    // The writer names nodes n0, n1 and so on in graph order, so node k of the first graph is
    // matched by id and not by its place in the second.
    for (unsigned k = 0; k < 4; ++k)
      EXPECT_EQ(pa->getNodeStringValue(g->nodes()[k]),
                pb->getNodeStringValue(byId(b, "n" + std::to_string(k))));
    EXPECT_EQ(pa->getEdgeStringValue(g->edges()[0]), pb->getEdgeStringValue(b.edges()[0]));
  }
  // Written again, the file is the same.
  std::string again = path + ".2.graphml";
  // The graph that was read has an "id" property which the first one lacked. Equal files mean that
  // the writer does not add it as data, so repeated round trips do not make the file grow.
  ASSERT_TRUE(exportGraph(b, again, error)) << error;
  std::ifstream f1(path), f2(again);
  std::string t1((std::istreambuf_iterator<char>(f1)), {}),
      t2((std::istreambuf_iterator<char>(f2)), {});
  EXPECT_EQ(t1, t2);
}

TEST(GraphML, Errors) {
  // Elements are located by the line and column of their opening tag: the indented edge is at 2:3.
  // For the node that is never closed only the file and line are checked, not the wording.
  const std::pair<const char*, const char*> cases[] = {
      {"<graphml><graph>\n<node id=\"a\"/>\n<node id=\"a\"/></graph></graphml>",
       "g.graphml:3:1: duplicate node id \"a\""},
      {"<graphml><graph><node id=\"a\"/>\n  <edge source=\"a\" target=\"b\"/></graph></graphml>",
       "g.graphml:2:3: edge target \"b\" is not a declared node"},
      {"<graphml><graph>\n<node id=\"a\">\n</graph></graphml>", "g.graphml:3:"},
      {"<graphml></graphml>", "expected a <graph> element"},
      {"<other/>", "expected a <graphml> root element"},
  };
  for (const auto& [text, expected] : cases) {
    ImportResult r = importGraphData(text, "graphml", "g.graphml");
    EXPECT_FALSE(r) << text;
    // A failed import hands over no half-built graph.
    EXPECT_EQ(r.graph, nullptr);
    EXPECT_NE(r.error.find(expected), std::string::npos) << r.error;
  }
  // Faults in the data leave the import successful and become warnings: a type GraphML does not
  // know, a value that does not fit its int key, and data for a key never declared.
  ImportResult w =
      importGraphData(R"(<graphml><key id="k" for="node" attr.name="x" attr.type="complex"/>
    <key id="i" for="node" attr.name="n" attr.type="int"/>
    <graph><node id="a"><data key="k">1</data><data key="i">one</data><data key="zz">2</data></node></graph></graphml>)",
                      "graphml", "g.graphml");
  ASSERT_TRUE(w) << w.error;
  // The count is asserted first because the warnings are indexed below. They come in document
  // order, and the value under key "k" adds none beyond the one for its declaration.
  ASSERT_EQ(w.warnings.size(), 3u);
  EXPECT_NE(w.warnings[0].find("unknown attr.type \"complex\""), std::string::npos);
  EXPECT_NE(w.warnings[1].find("\"one\" is not a valid int"), std::string::npos);
  EXPECT_NE(w.warnings[2].find("undeclared key \"zz\""), std::string::npos);
}

TEST(Formats, DetectionWritersAndPlugins) {
  // The compression suffix is set aside first and case is ignored, so a.GV.gz is judged by .gv.
  // The next path has no extension and is known by its file name.
  EXPECT_EQ(formatOfPath("x/a.GV.gz"), "dot");
  EXPECT_EQ(formatOfPath("/var/lib/dpkg/status"), "deb822");
  EXPECT_EQ(formatOfPath("a.kstp"), "project");
  // The name "x" gives no hint, so the text decides: a bracket after graph means GML, a brace
  // after digraph means DOT.
  EXPECT_EQ(importGraphData("graph [ node [ id 1 ] ]", "", "x").format, "gml");
  EXPECT_EQ(importGraphData("digraph { a }", "", "x").format, "dot");
  ImportResult missing = importGraph("/nonexistent/file.graphml");
  EXPECT_FALSE(missing);
  EXPECT_NE(missing.error.find("/nonexistent/file.graphml: cannot open file"), std::string::npos);
  std::unique_ptr<Graph> g(newGraph());
  g->addEdge(g->addNode(), g->addNode());
  std::string error;
  EXPECT_FALSE(exportGraph(*g, "x.png", error));
  EXPECT_NE(error.find("unknown output format"), std::string::npos);
  const ScratchFolder scratch;
  // No format is passed to either call, so the extension must select the writer and the file must
  // then be recognised by the reader. The last case also compresses on the way out and inflates on
  // the way in.
  for (const char* ext : {".dot", ".json", ".graphml.gz"}) {
    std::string path = (scratch / (std::string("w") + ext)).string();
    ASSERT_TRUE(exportGraph(*g, path, error)) << error;
    ImportResult r = importGraph(path);
    ASSERT_TRUE(r) << ext << ": " << r.error;
    EXPECT_EQ(r.graph->numberOfEdges(), 1u);
  }
  std::vector<std::string> imports, exports;
  for (const PluginInformation* p : PluginLister::instance()->plugins()) {
    if (p->category() == "Import") imports.push_back(p->name());
    if (p->category() == "Export") exports.push_back(p->name());
  }
  // Whole lists are compared, order included, so adding, renaming or reordering an import or
  // export plugin means changing these expectations.
  EXPECT_EQ(imports,
            (std::vector<std::string>{"GraphML import", "DOT import", "GML import", "CSV import",
                                      "JSON import", "Debian packages import",
                                      "Kestrin project import", "Directory tree import"}));
  EXPECT_EQ(exports, (std::vector<std::string>{"GraphML export", "DOT export", "JSON export",
                                               "Kestrin project export"}));
  // The object becomes the caller's to delete, hence the unique_ptr. It is used directly to show
  // that the reader also works through the plugin interface.
  std::unique_ptr<ImportModule> gml(
      PluginLister::instance()->getPluginObject<ImportModule>("GML import", nullptr));
  ASSERT_NE(gml, nullptr);
  EXPECT_TRUE(gml->importData("graph [ node [ id 1 ] ]", "p.gml"));
}

} // namespace
