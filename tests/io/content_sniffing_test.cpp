// The format of a file comes from its content first, then from its name; compressed files are
// inflated first. Bytes of no graph format get "unknown format" with what they look like.
#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace kst;
namespace fs = std::filesystem;

namespace {

// Checks how importGraph and importGraphData tell the format of their input and what they say when
// they cannot. Tests that depend on a file name go through readAs, which puts the bytes on disk
// and imports them by path, so name and content both reach the detection. The others pass text in
// memory or open fixtures from the folder held here. The result is then judged by its format, its
// graph or a fragment of its error.
const std::string files = KESTRIN_IO_FILES_DIR;

// The process id keeps test processes that run at once apart. Within one process the same name
// gives the same path, so a file must be finished with before its name is used again, as with the
// repeated "noname" cases.
fs::path scratch(const std::string& name) {
  return fs::temp_directory_path() / ("kestrin-sniff-" + std::to_string(::getpid()) + "-" + name);
}

// The inner braces destroy the stream, and so flush and close the file, before importGraph opens
// it. Binary mode keeps the bytes exact. The file is removed before the result is returned.
ImportResult readAs(const std::string& name, const std::string& bytes) {
  const fs::path path = scratch(name);
  { std::ofstream(path, std::ios::binary) << bytes; }
  ImportResult r = importGraph(path.string());
  fs::remove(path);
  return r;
}

TEST(ContentSniffing, ContentDecidesTheFormatThenTheName) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* format;
  };
  // Several names contradict their content: "graph.dot" holds GML and must read as gml, "a.csv"
  // holds GraphML under a namespace prefix. The last case is the reverse trap: its second line is
  // the word graph, which opens DOT and GML files too, yet it is a one-column CSV.
  for (const Case& c : {
           Case{"graph.txt", "<?xml version=\"1.0\"?>\n<!-- c -->\n<graphml><graph/></graphml>",
                "graphml"},
           Case{"a.csv", "<g:graphml xmlns:g=\"x\"><g:graph/></g:graphml>", "graphml"},
           Case{"noname", "/* c */ STRICT DiGraph \"x y\" { a -> b }", "dot"},
           Case{"noname", "# made by hand\ngraph G {\n a -- b\n}", "dot"},
           Case{"graph.dot", "Creator \"x\"\nVersion 2\ngraph [\n node [ id 1 ]\n]", "gml"},
           Case{"noname", "graph\n[ node [ id 1 ] ]", "gml"},
           Case{"noname", "\xEF\xBB\xBF{\"nodes\": [{\"id\": 1}]}", "json"},
           Case{"x.kstp",
                "{\"edges\":[],\"graphs\":[{\"parent\":-1,\"attributes\":[],"
                "\"properties\":[]}],\"kestrinProject\":1,\"nodes\":0}",
                "project"},
           Case{"Packages", "Package: a\nDepends: b\n", "deb822"},
           Case{"noname", "id,parent\nr,\n", "csv"},
           Case{"tree.csv", "name\ngraph\n", "csv"},
       }) {
    SCOPED_TRACE(c.bytes);
    ImportResult r = readAs(c.name, c.bytes);
    EXPECT_EQ(r.format, c.format) << r.error;
  }
}

TEST(ContentSniffing, FourCompressionsAreInflated) {
  struct Case {
    const char* file;
    const char* format;
    unsigned nodes, edges;
  };
  for (const Case& c :
       {Case{"three.dot.bz2", "dot", 3, 2}, Case{"two.gml.xz", "gml", 2, 1},
        Case{"stratify.json.zst", "json", 3, 2}, Case{"members.csv.gz", "csv", 3, 2}}) {
    SCOPED_TRACE(c.file);
    ImportResult r = importGraph(files + "/" + c.file);
    // A failed import must end the test here, since the graph is dereferenced below.
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.format, c.format);
    EXPECT_EQ(r.graph->numberOfNodes(), c.nodes);
    EXPECT_EQ(r.graph->numberOfEdges(), c.edges);
  }
  // Truncated data is an error that says so.
  std::ifstream in(files + "/three.dot.bz2", std::ios::binary);
  std::string bytes(std::istreambuf_iterator<char>(in), {});
  // The empty format leaves the choice to detection. Dropping 8 bytes cuts into the end marker and
  // checksum that close a bzip2 stream. The subtraction is unsigned, so the fixture must hold at
  // least 8 bytes.
  ImportResult cut = importGraphData(bytes.substr(0, bytes.size() - 8), "", "cut.bz2");
  EXPECT_FALSE(cut);
  EXPECT_NE(cut.error.find("bzip2"), std::string::npos) << cut.error;
}

TEST(ContentSniffing, OtherBytesAreAnUnknownFormatSayingWhatTheyAre) {
  struct Case {
    const char* name;
    std::string bytes;
    const char* said;
  };
  // Strings with NUL bytes are given their length, or they would end at the first one: the PNG
  // case is 8 signature bytes, 4 length bytes and "IHDR", 16 in all. "ELF" is a separate literal
  // because E is a hex digit and would be taken into the \x7f escape.
  for (const Case& c : {
           Case{"picture.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "a PNG image"},
           Case{"program",
                std::string("\x7f"
                            "ELF\x02\x01\x01\0\0\0",
                            10),
                "an ELF"},
           Case{"tree.csv.lz4", std::string("\x04\x22\x4d\x18\x64\x40\xa7", 7), "lz4"},
           Case{"noname", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "root element <svg>"},
           Case{"noname", std::string("\x01\x02\0garbage", 10), "binary data"},
           Case{"noname", "", "empty"},
       }) {
    SCOPED_TRACE(c.said);
    ImportResult r = readAs(c.name, c.bytes);
    EXPECT_FALSE(r);
    EXPECT_NE(r.error.find("unknown format"), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.said), std::string::npos) << r.error;
  }
}

TEST(Json, FlatRowsWithParentIdsReadAsATree) {
  // Row "b" names its parent "a" before that row appears, so parents can be resolved only once the
  // rows are known. The id 7 is a number among strings.
  ImportResult r = importGraphData(
      R"([{"id": "r", "parentId": null, "size": 1}, {"id": "b", "parentId": "a", "size": 3},
          {"id": "a", "parentId": "r"}, {"id": 7, "parentId": "r", "name": "seven"}])",
      "", "rows.json");
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.format, "json");
  Graph& g = *r.graph;
  ASSERT_EQ(g.numberOfNodes(), 4u);
  EXPECT_EQ(g.numberOfEdges(), 3u);
  auto* ids = g.getProperty<StringProperty>("id");
  auto idOf = [&](node n) { return ids->getNodeValue(n); };
  // Edges run from parent to child: "b" hangs from "a", while "a" and 7 hang from "r".
  for (edge e : g.edges()) {
    const std::string child = idOf(g.target(e));
    EXPECT_EQ(idOf(g.source(e)), child == "b" ? "a" : "r") << child;
  }
  // Nodes keep the order of the rows, so index 1 is "b" with size 3 and index 3 is the row with id
  // 7, whose name became its label.
  EXPECT_EQ(g.getProperty("size")->getNodeStringValue(g.nodes()[1]), "3");
  EXPECT_EQ(g.getProperty(ViewLabel.name)->getNodeStringValue(g.nodes()[3]), "seven");
  struct Bad {
    const char* text;
    const char* message;
  };
  // Messages give the row by its zero-based index. In the cycle case 2 and 3 are each other's
  // parent: both ids exist, so only a check that rows are reached from root 1 finds the error.
  for (const Bad& b : {
           Bad{R"([{"id": 1}, {"id": 2}])", "[1]: a second root (1 is one)"},
           Bad{R"([{"id": 1}, {"id": 2, "parentId": 9}])", "[1].parentId: 9 is not the id"},
           Bad{R"([{"id": 1}, {"id": 1, "parentId": 1}])", "[1].id: duplicate id 1"},
           Bad{R"([{"id": 1}, {"id": 2, "parentId": 3}, {"id": 3, "parentId": 2}])",
               "is not below the root"},
           Bad{R"([{"parentId": 1}])", "[0]: expected an \"id\""},
       }) {
    ImportResult e = importGraphData(b.text, "json", "bad.json");
    EXPECT_FALSE(e);
    EXPECT_NE(e.error.find(b.message), std::string::npos) << e.error;
  }
}

} // namespace
