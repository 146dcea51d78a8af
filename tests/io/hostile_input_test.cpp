// Regression tests for faults found with hostile inputs: each test is named after what it
// guards, on a fixture just large enough to show the fault.
#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace kst;
namespace fs = std::filesystem;

namespace {

// Reserves the final size first, so the appends never reallocate even for fixtures thousands of
// levels deep. With n = 0 the result is empty.
std::string repeat(const std::string& s, size_t n) {
  std::string out;
  out.reserve(s.size() * n);
  for (size_t i = 0; i < n; ++i)
    out += s;
  return out;
}

// The process id keeps test runs that overlap from sharing a file. The name goes last so that its
// extension stays the extension of the path. Nothing is created here, and callers remove what they
// write.
fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("kestrin-hostile-" + std::to_string(::getpid()) + "-" + name);
}

// Binary mode keeps line ends and control bytes as they are on disk. A file that cannot be opened
// gives an empty string.
std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A chain of `depth` nested subgraphs, each holding the one node.
std::unique_ptr<Graph> nestedChain(size_t depth) {
  // The node is created once in the root and then added to each subgraph, so the node count stays
  // 1 at whatever depth.
  std::unique_ptr<Graph> g(newGraph());
  node n = g->addNode();
  Graph* sub = g.get();
  for (size_t i = 0; i < depth; ++i) {
    // Moving `sub` to the new child makes a chain rather than siblings: s0 lies directly under the
    // root, s1 inside s0, and so on.
    sub = sub->addSubGraph("s" + std::to_string(i));
    sub->addNode(n);
  }
  return g;
}

// Follows only the first subgraph of each graph, so the result is the full depth just for chains.
// A graph without subgraphs gives 0. The loop uses no recursion, so the helper itself cannot
// exhaust the stack on deep graphs.
size_t nestingDepth(const Graph& g) {
  size_t depth = 0;
  for (const Graph* s = &g; s->numberOfSubGraphs() > 0; s = s->subGraphs()[0])
    ++depth;
  return depth;
}

// One path step, ".children[0]", is 12 bytes, so a stored path for each of 20000 open objects
// would add up to about 12 * 20000^2 / 2 bytes, or 2.4 GB.
TEST(Json, DeepTreeKeepsNoPathPerPendingObject) {
  const size_t depth = 20000;
  std::string text =
      repeat("{\"name\":\"r\",\"children\":[", depth) + "{\"name\":\"x\"}" + repeat("]}", depth);
  ImportResult r = importGraphData(text, "json", "deep.json");
  ASSERT_TRUE(r) << r.error;
  // One node per wrapping object plus the innermost "x": 20001.
  EXPECT_EQ(r.graph->numberOfNodes(), depth + 1);
  // Messages still name the place of a deep value.
  std::string bad = repeat("{\"children\":[", 3) + "{\"children\":[7]}" + repeat("]}", 3);
  // The 7 lies in the fourth "children" array, three from the repeated wrappers and one around the
  // number itself, hence four steps in the expected path.
  ImportResult e = importGraphData(bad, "json", "bad.json");
  EXPECT_NE(e.error.find("root.children[0].children[0].children[0].children[0]: expected an "
                         "object"),
            std::string::npos)
      << e.error;
}

// A number beyond a double's range threw past the readers (found by the round-trip fuzzer).
TEST(Json, NumberTooLargeIsAnErrorNotAnException) {
  // Both literals exceed the largest double, about 1.8e308. One stands where a node id goes, the
  // other where the project format keeps its node count, so the error is checked through two
  // readers.
  for (const auto& [text, format] :
       {std::pair{R"({"nodes": [{"id": 7E7777}]})", "json"},
        std::pair{R"({"kestrinProject":1,"nodes":1e999,"edges":[],"graphs":[]})", "project"}}) {
    ImportResult r = importGraphData(text, format, "big.json");
    EXPECT_FALSE(r);
    // The prefix is the name passed to the import, not the format, so it is the same for both
    // inputs.
    EXPECT_NE(r.error.find("big.json: malformed JSON: number overflow"), std::string::npos)
        << r.error;
  }
}

// For 5000 levels the size limit below is 2,000,000 bytes, while indentation that grew with depth
// would take about 50,000,000. The second half sends the same graph through a file, so the reader
// has to cope with the depth too.
TEST(Writers, DeepNestingIsStreamedWithIndentationCapped) {
  const size_t depth = 5000;
  std::unique_ptr<Graph> g = nestedChain(depth);
  for (const char* format : {"graphml", "dot"}) {
    SCOPED_TRACE(format);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(exportGraph(*g, out, format, error)) << error;
    // Linear in the nesting: indentation by depth would take about 4 * depth^2 / 2 bytes.
    EXPECT_LT(out.str().size(), depth * 400);
  }
  const fs::path path = scratch("deep.graphml");
  std::string error;
  ASSERT_TRUE(exportGraph(*g, path.string(), error)) << error;
  ImportResult r = importGraph(path.string());
  // Removed before the assertion, so a failed import leaves no file behind.
  fs::remove(path);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(nestingDepth(*r.graph), depth);
}

// A few bytes of text claim a huge number of nodes, and the import has to fail with an error that
// names "nodes". The counts cover different integer ranges: 2000000000 fits a signed 32-bit
// integer, 4294967294 only an unsigned one.
TEST(Project, NodeCountBeyondTheFileSizeIsAnError) {
  for (const char* count : {"2000000000", "400000000", "4294967294"}) {
    SCOPED_TRACE(count);
    std::string text = std::string(R"({"kestrinProject":1,"nodes":)") + count +
                       R"(,"edges":[],"graphs":[{"parent":-1,"attributes":[],"properties":[]}]})";
    ImportResult r = importGraphData(text, "project", "count.kstp");
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("count.kstp: nodes: "), std::string::npos) << r.error;
  }
  // Many bare nodes still fit: the writer makes the file large enough to hold them.
  std::unique_ptr<Graph> g(newGraph());
  // 1,098,576 nodes without edges or properties, so nothing but the count itself would give the
  // file its size.
  g->addNodes((1u << 20) + 50000);
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(exportGraph(*g, out, "project", error)) << error;
  ImportResult back = importGraphData(out.str(), "project", "bare.kstp");
  ASSERT_TRUE(back) << back.error;
  EXPECT_EQ(back.graph->numberOfNodes(), g->numberOfNodes());
}

TEST(Project, ElementListedTwiceIsAnError) {
  // Builds a project with nodes 0 to 2 and a flat list of edge ends: edge 0 runs from 0 to 1, edge
  // 1 from 1 to 2. `sub` is pasted straight after the root graph, so it must be empty or begin
  // with a comma.
  auto project = [](const std::string& rootProperties, const std::string& sub) {
    return R"({"kestrinProject":1,"nodes":3,"edges":[0,1,1,2],"graphs":[{"parent":-1,)"
           R"("attributes":[],"properties":[)" +
           rootProperties + "]}" + sub + "]}";
  };
  const std::string weights =
      R"({"name":"w","type":"double","nodeDefault":0,"edgeDefault":0,"nodeIds":%N,)"
      R"("nodeValues":%V,"edgeIds":%E,"edgeValues":%F})";
  // Fills a fresh copy of the template, so one case does not affect the next. Each placeholder
  // must occur in the template, because replace() throws when find() returns npos.
  auto property = [&](const char* nodes, const char* values, const char* edges,
                      const char* edgeValues) {
    std::string p = weights;
    p.replace(p.find("%N"), 2, nodes);
    p.replace(p.find("%V"), 2, values);
    p.replace(p.find("%E"), 2, edges);
    p.replace(p.find("%F"), 2, edgeValues);
    return p;
  };
  // `where` is the path of the second listing, the place the error has to name.
  struct Case {
    std::string text, where;
  };
  // The cases repeat an index in four different lists: a property's node ids and edge ids, then a
  // subgraph's nodes and edges. In [0,2,0] the second 0 is at position 2, so the message must
  // point to nodeIds[2] and not to nodeIds[0].
  for (const Case& c : {
           Case{project(property("[0,2,0]", "[1,2,3]", "[]", "[]"), ""),
                "graphs[0].properties[0].nodeIds[2]"},
           Case{project(property("[]", "[]", "[1,1]", "[1,2]"), ""),
                "graphs[0].properties[0].edgeIds[1]"},
           Case{project("", R"(,{"parent":0,"attributes":[],"nodes":[1,1],"edges":[],)"
                            R"("properties":[]})"),
                "graphs[1].nodes[1]"},
           Case{project("", R"(,{"parent":0,"attributes":[],"nodes":[0,1],"edges":[0,0],)"
                            R"("properties":[]})"),
                "graphs[1].edges[1]"},
       }) {
    SCOPED_TRACE(c.where);
    ImportResult r = importGraphData(c.text, "project", "twice.kstp");
    EXPECT_FALSE(r);
    // Including ": index" pins the end of the path, so an error reported deeper or elsewhere does
    // not match.
    EXPECT_NE(r.error.find(c.where + ": index"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("listed twice"), std::string::npos) << r.error;
  }
}

TEST(Dot, ParserErrorPastTheNestingLimitIsAnError) {
  const size_t depth = 3500; // deeper than cgraph's parser goes
  std::string text =
      "digraph {\n" + repeat("subgraph {\n", depth) + "a\n" + repeat("}\n", depth) + "}\n";
  ImportResult r = importGraphData(text, "dot", "deep.dot");
  EXPECT_FALSE(r);
  // rfind with position 0 can match only at the start, so this checks that the message begins with
  // the file name.
  EXPECT_EQ(r.error.rfind("deep.dot:", 0), 0u) << r.error;
  EXPECT_NE(r.error.find("in line"), std::string::npos) << r.error;
  // The parser's state is reset for the next file.
  ImportResult next = importGraphData("digraph { a -> b }", "dot", "next.dot");
  ASSERT_TRUE(next) << next.error;
  EXPECT_EQ(next.graph->numberOfEdges(), 1u);
}

// cgraph's scanner kept the state a failed parse stopped in, so the next file began inside a
// string or a comment (found by the round-trip fuzzer: every DOT text it wrote after such an
// input failed to read).
TEST(Dot, AFileThatStopsInsideAStringLeavesTheNextFileReadable) {
  const char* broken[] = {
      "x { \"open",
      "\"open",
      "x /* open",
      "x /* open *",
      "x \"open\\",
      "x <a<b<c",
      "x <<<<<<<<<<<<<<a",
      "digraph G { a [label=\"A",
      "\fdigraph G { a [label=\"A \\N b -> c; }\n",
  };
  for (const char* text : broken) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(importGraphData(text, "dot", "broken.dot"));
    ImportResult next = importGraphData("digraph \"G\" { \"a\" -> <b> }", "dot", "next.dot");
    ASSERT_TRUE(next) << next.error;
    EXPECT_EQ(next.graph->numberOfEdges(), 1u);
  }
}

// Graph g0 is the root, and container c0 holds g1, c1 holds g2, up to c2999 holding g3000. The
// leaf and the edge are in the innermost graph, so the edge refers to a node opened thousands of
// levels further out.
TEST(GraphML, NestedGraphsCostTimeLinearInTheFile) {
  const size_t depth = 3000;
  std::string text = R"(<graphml><graph id="g0" edgedefault="directed">)";
  for (size_t i = 0; i < depth; ++i)
    text += "<node id=\"c" + std::to_string(i) + "\"><graph id=\"g" + std::to_string(i + 1) + "\">";
  text += R"(<node id="leaf"/><edge source="leaf" target="c7"/>)";
  text += repeat("</graph></node>", depth) + "</graph></graphml>";
  ImportResult r = importGraphData(text, "graphml", "nested.graphml");
  ASSERT_TRUE(r) << r.error;
  // The containers are dropped, except c7 that an edge names.
  EXPECT_EQ(r.graph->numberOfNodes(), 2u);
  EXPECT_EQ(r.graph->numberOfEdges(), 1u);
  // Dropping a container node must not drop the graph inside it, so the chain of subgraphs keeps
  // its full length.
  EXPECT_EQ(nestingDepth(*r.graph), depth);
  // The first "a" is a container with an empty graph, the kind of node that may be dropped. Its id
  // still counts as taken when the second "a" arrives.
  ImportResult twice = importGraphData(
      R"(<graphml><graph><node id="a"><graph/></node><node id="a"/></graph></graphml>)", "graphml",
      "twice.graphml");
  EXPECT_NE(twice.error.find("duplicate node id \"a\""), std::string::npos) << twice.error;
}

// Byte strings that some reader accepts and that the formats cannot all carry as they are.
const std::vector<std::string>& hostileStrings() {
  // The strings serve as node ids, so they must stay distinct and non-empty. They cover
  // backslashes and quotes at the end of a string, markup characters, line breaks, control bytes,
  // pure white space and broken UTF-8: a lead byte without its continuation (c3 28) and an encoded
  // surrogate (ed a0 80). None contains a NUL, which a separate test expects DOT to refuse.
  static const std::vector<std::string> strings{"a\\",
                                                "a\\\\",
                                                "a\\\\\\",
                                                "\\",
                                                "a\\\"b",
                                                "a\\\\\"b",
                                                "back\\\nslash",
                                                "q\"uote",
                                                "<tag>",
                                                "a<b",
                                                "x>y",
                                                "new\nline",
                                                "cr\rx",
                                                "tab\tx",
                                                "\x01\x1f",
                                                "\xff\xfe",
                                                "\xc3\x28",
                                                "\xed\xa0\x80",
                                                "\xc3\xa9t\xc3\xa9",
                                                "&amp;",
                                                "\n\\x",
                                                "q\"\n\"",
                                                "\n",
                                                " ",
                                                "\t\n",
                                                " spaced "};
  return strings;
}

// Node k carries string k as its id and again inside its note. Edge k - 1 joins node k - 1 to node
// k and carries string k, an offset that the checks after reading back rely on.
std::unique_ptr<Graph> graphOfStrings() {
  std::unique_ptr<Graph> g(newGraph());
  auto* ids = g->getLocalProperty<StringProperty>("id");
  auto* notes = g->getLocalProperty<StringProperty>("note");
  // Edge properties named as the members that JSON links keep for their ends.
  auto* sources = g->getLocalProperty<StringProperty>("source");
  // Invalid until the first round ends, so the first node gets no incoming edge.
  node previous;
  for (const std::string& s : hostileStrings()) {
    node n = g->addNode();
    ids->setNodeValue(n, s);
    notes->setNodeValue(n, "note " + s);
    if (previous.isValid()) sources->setEdgeValue(g->addEdge(previous, n), "from " + s);
    previous = n;
  }
  return g;
}

// Goes through real files, with the extension as the only hint of the format given to the writer.
// Values are compared by position, so the nodes and edges must also come back in the order they
// were added.
TEST(Writers, EveryWriterReadsBackAnyByteString) {
  std::unique_ptr<Graph> g = graphOfStrings();
  for (const char* extension : {".graphml", ".dot", ".json", ".kstp"}) {
    SCOPED_TRACE(extension);
    const fs::path path = scratch(std::string("bytes") + extension);
    std::string error;
    ASSERT_TRUE(exportGraph(*g, path.string(), error)) << error;
    ImportResult r = importGraph(path.string());
    ASSERT_TRUE(r) << r.error << "\n" << contents(path);
    // Removed only after the assertion above, whose failure message prints the file's contents.
    fs::remove(path);
    ASSERT_EQ(r.graph->numberOfNodes(), g->numberOfNodes());
    EXPECT_EQ(r.graph->numberOfEdges(), g->numberOfEdges());
    // Fetched through the general interface and compared as text, so the check does not depend on
    // which property type a reader creates.
    PropertyInterface* ids = r.graph->getProperty("id");
    PropertyInterface* notes = r.graph->getProperty("note");
    ASSERT_NE(ids, nullptr);
    ASSERT_NE(notes, nullptr);
    for (size_t k = 0; k < hostileStrings().size(); ++k) {
      EXPECT_EQ(ids->getNodeStringValue(r.graph->nodes()[k]), hostileStrings()[k]) << k;
      EXPECT_EQ(notes->getNodeStringValue(r.graph->nodes()[k]), "note " + hostileStrings()[k]);
    }
    PropertyInterface* sources = r.graph->getProperty("source");
    ASSERT_NE(sources, nullptr);
    // Starts at 1 because the first node has no incoming edge.
    for (size_t k = 1; k < hostileStrings().size(); ++k)
      EXPECT_EQ(sources->getEdgeStringValue(r.graph->edges()[k - 1]),
                "from " + hostileStrings()[k]);
  }
}

// `g` written in `format` into `text` and read back from it; the writer's refusal is an error
// result.
ImportResult writtenAndReadBack(const Graph& g, const char* format, std::string& text) {
  std::ostringstream out;
  std::string error;
  const bool written = exportGraph(g, out, format, error);
  text = out.str();
  if (written) return importGraphData(text, format, std::string("written.") + format);
  ImportResult refused;
  refused.error = "refused by the writer: " + error;
  return refused;
}

// JSON and DOT wrote only the values that differ from the property's default, and the
// reader gave the others the default of a new property (found by the round-trip fuzzer: a
// GraphML key's default of 2.5 came back as 0).
TEST(Writers, ValuesEqualToTheirPropertysDefaultReadBack) {
  std::unique_ptr<Graph> g(newGraph());
  auto* weight = g->getLocalProperty<DoubleProperty>("weight");
  auto* kind = g->getLocalProperty<StringProperty>("kind");
  weight->setAllNodeValue(2.5);
  weight->setAllEdgeValue(-1);
  kind->setAllNodeValue("leaf");
  node a = g->addNode(), b = g->addNode();
  g->addEdge(a, b);
  weight->setNodeValue(b, 2);
  kind->setNodeValue(b, "root");
  for (const char* format : {"graphml", "dot", "json", "project"}) {
    SCOPED_TRACE(format);
    std::string text;
    ImportResult r = writtenAndReadBack(*g, format, text);
    ASSERT_TRUE(r) << r.error << "\n" << text;
    const Graph& h = *r.graph;
    PropertyInterface* w = h.getProperty("weight");
    PropertyInterface* k = h.getProperty("kind");
    ASSERT_TRUE(w && k) << text;
    EXPECT_EQ(w->getNodeStringValue(h.nodes()[0]), "2.5") << text;
    EXPECT_EQ(w->getNodeStringValue(h.nodes()[1]), "2");
    EXPECT_EQ(w->getEdgeStringValue(h.edges()[0]), "-1");
    EXPECT_EQ(k->getNodeStringValue(h.nodes()[0]), "leaf");
    EXPECT_EQ(k->getNodeStringValue(h.nodes()[1]), "root");
  }
}

// Ids that cannot name their nodes (empty, repeated) are kept beside the names the writers
// make up; an empty one came back from JSON as the made-up name (found by the round-trip
// fuzzer).
TEST(Writers, IdsThatCannotNameTheirNodesReadBack) {
  std::unique_ptr<Graph> g(newGraph());
  auto* ids = g->getLocalProperty<StringProperty>("id");
  const std::vector<std::string> given{"", "x", "x", "n0"};
  for (const std::string& id : given)
    ids->setNodeValue(g->addNode(), id);
  for (const char* format : {"graphml", "dot", "json", "project"}) {
    SCOPED_TRACE(format);
    std::string text;
    ImportResult r = writtenAndReadBack(*g, format, text);
    ASSERT_TRUE(r) << r.error << "\n" << text;
    ASSERT_EQ(r.graph->numberOfNodes(), given.size());
    PropertyInterface* back = r.graph->getProperty("id");
    ASSERT_NE(back, nullptr);
    for (size_t k = 0; k < given.size(); ++k)
      EXPECT_EQ(back->getNodeStringValue(r.graph->nodes()[k]), given[k]) << k << "\n" << text;
  }
}

// cgraph rejects a quoted string of 16 KB or more, and reads a name starting with '%' as one
// of its own anonymous ones (found by the round-trip fuzzer).
TEST(Dot, LongStringsAndPercentNamesReadBack) {
  std::unique_ptr<Graph> g(newGraph());
  auto* ids = g->getLocalProperty<StringProperty>("id");
  auto* labels = g->getLocalProperty<StringProperty>("note");
  // The unit is 6 bytes: x, two backslashes, a quote and a two-byte character. 9000 of them make
  // 54,000 bytes, over three times 16 KB, so the text has to be written in several pieces. A cut
  // inside an escape or between the two bytes of the character would change what is read back.
  const std::string longText = repeat("x\\\\\"\xc3\xa9", 9000); // cut only between plain bytes
  node a = g->addNode(), b = g->addNode();
  ids->setNodeValue(a, "%");
  ids->setNodeValue(b, "%1");
  labels->setNodeValue(a, longText);
  g->addEdge(a, b);
  std::ostringstream out;
  std::string error;
  ASSERT_TRUE(exportGraph(*g, out, "dot", error)) << error;
  ImportResult r = importGraphData(out.str(), "dot", "long.dot");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.graph->getProperty("id")->getNodeStringValue(r.graph->nodes()[0]), "%");
  EXPECT_EQ(r.graph->getProperty("id")->getNodeStringValue(r.graph->nodes()[1]), "%1");
  EXPECT_EQ(r.graph->getProperty("note")->getNodeStringValue(r.graph->nodes()[0]), longText);
}

// The target already has content before the export, so a failed write that truncated or replaced
// it would show.
TEST(Writers, WhatAFormatCannotHoldIsAnErrorAndTheTargetIsKept) {
  const fs::path path = scratch("kept.dot");
  { std::ofstream(path) << "digraph { kept }\n"; }
  std::unique_ptr<Graph> g(newGraph());
  // The explicit length keeps the NUL and what follows; built from the literal alone, the string
  // would stop at "nul".
  g->getLocalProperty<StringProperty>("id")->setNodeValue(g->addNode(),
                                                          std::string("nul\0byte", 8));
  std::string error;
  EXPECT_FALSE(exportGraph(*g, path.string(), error));
  EXPECT_NE(error.find("DOT cannot hold"), std::string::npos) << error;
  EXPECT_EQ(contents(path), "digraph { kept }\n");
  // No half-written file is left beside it either.
  size_t files = 0;
  // Counts directory entries whose name begins with the target's name, which would include a
  // temporary file made by adding a suffix. The target itself accounts for the 1.
  for (const auto& entry : fs::directory_iterator(path.parent_path()))
    files += entry.path().filename().string().rfind(path.filename().string(), 0) == 0;
  EXPECT_EQ(files, 1u);
  fs::remove(path);
}

// Writes to /dev/full fail as if the disk were full. The output for ten nodes is small and may sit
// in a buffer, so the failure may not show until the data is flushed.
TEST(Writers, WriteErrorsAreReported) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const fs::path link = scratch("full.graphml");
  // The link gives the device a path that ends in .graphml.
  fs::create_symlink("/dev/full", link);
  std::unique_ptr<Graph> g(newGraph());
  g->addNodes(10);
  std::string error;
  EXPECT_FALSE(exportGraph(*g, link.string(), error));
  EXPECT_NE(error.find("write error"), std::string::npos) << error;
  // A writer that renames a finished file over its target would have put a regular file in place
  // of the link.
  EXPECT_TRUE(fs::is_symlink(link));
  fs::remove(link);
}

// 4 MiB of one repeated letter packs into less than 64 KiB, so the size of the file on disk says
// little about the memory needed to read it.
TEST(Compression, InflatedSizeIsBounded) {
  std::unique_ptr<Graph> g(newGraph());
  g->getLocalProperty<StringProperty>("label")->setNodeValue(g->addNode(),
                                                             std::string(4 << 20, 'a'));
  const fs::path path = scratch("big.kstp.gz");
  std::string error;
  ASSERT_TRUE(exportGraph(*g, path.string(), error)) << error;
  EXPECT_LT(fs::file_size(path), 64u << 10);
  // The limit outlasts the call and would affect later imports, so it is set for one import only
  // and reset before any result is checked. 1 << 20 is the 1048576 in the expected message.
  setMaxInflatedSize(1 << 20);
  ImportResult refused = importGraph(path.string());
  setMaxInflatedSize(0);
  // The same file has to load once the limit is back to 0, which shows that the refusal came from
  // the limit and not from the file.
  ImportResult read = importGraph(path.string());
  fs::remove(path);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error.find("inflates to more than 1048576 bytes"), std::string::npos)
      << refused.error;
  EXPECT_TRUE(read) << read.error;
}

// A few header bytes can declare a decoder window of gigabytes, allocated before any output
// (found by the project and deb822 fuzzers: 48 bytes asked for 128 MiB). Each file here
// holds the DOT text "graph{x}".
TEST(Compression, DeclaredWindowIsBoundedByTheLimit) {
  using namespace std::string_literals;
  // A zstd frame declaring a 128 MiB window, its size unknown, then one raw block.
  const std::string zstd = "\x28\xb5\x2f\xfd\x00\x88\x41\x00\x00graph{x}"s;
  // An xz stream whose block asks for a 4 GiB dictionary.
  const std::string xz =
      "\xfd\x37\x7a\x58\x5a\x00\x00\x00\xff\x12\xd9\x41\x02\x00\x21\x01\x28\x00\x00\x00"
      "\xe6\xa0\x11\xb3\x01\x00\x07graph{x}\x00\x00\x01\x18\x08\x40\xa5\x46\xac\x06\x72"
      "\x9e\x7a\x01\x00\x00\x00\x00\x00\x59\x5a"s;
  // The same frame, then a frame of zstd's format before 1.0 declaring 128 MiB (found by the
  // deb822 fuzzer: its decoder took no window limit).
  const std::string legacy = zstd + "\x27\xb5\x2f\xfd\x00\x88\x63\x00\x00\x01"s;
  struct Case {
    const char* what;
    const std::string& data;
    uint64_t limit; // 0: the default
    bool accepted;
    const char* refusal = "the limit for compressed files";
  };
  const Case cases[] = {
      {"zstd, default limit", zstd, 0, true},
      {"zstd, 1 MiB limit", zstd, 1 << 20, false},
      {"xz, default limit", xz, 0, false},
      {"xz, 1 MiB limit", xz, 1 << 20, false},
      {"zstd before 1.0 after a current frame", legacy, 0, false, "older than zstd 1.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    setMaxInflatedSize(c.limit);
    ImportResult r = importGraphData(c.data, "dot", "x.dot");
    setMaxInflatedSize(0);
    if (c.accepted) {
      ASSERT_TRUE(r) << r.error;
      EXPECT_EQ(r.graph->numberOfNodes(), 1u);
    } else {
      EXPECT_FALSE(r);
      EXPECT_NE(r.error.find(c.refusal), std::string::npos) << r.error;
    }
  }
}

} // namespace
