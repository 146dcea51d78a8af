// Files that other tools wrote, installed from Debian's packages; skipped when absent.
#include <kestrin/GraphIO.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace kst;
namespace fs = std::filesystem;

namespace {

// "nodes edges" as Graphviz's gc counts them, or empty when gc is not there.
std::string gcCounts(const std::string& path) {
  // zcat -f passes uncompressed files through unchanged, so one command serves both .gv and
  // .gv.gz. The single quotes keep a path with spaces in one piece.
  std::string command = "zcat -f '" + path + "' | gc -n -e 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char buffer[256] = {};
  std::string out;
  while (fgets(buffer, sizeof buffer, pipe))
    out += buffer;
  pclose(pipe);
  std::istringstream in(out);
  // If gc printed nothing or something other than numbers, the first read fails, the second is not
  // attempted and edges stays -1, which the check below turns into an empty result. Output
  // starting with "34 78" gives "34 78", whatever text follows.
  long nodes = -1, edges = -1;
  in >> nodes >> edges;
  if (nodes < 0 || edges < 0) return {};
  return std::to_string(nodes) + " " + std::to_string(edges);
}

TEST(RealData, GraphvizExamplesMatchGcCounts) {
  const fs::path root = "/usr/share/doc/graphviz/examples/graphs";
  if (!fs::is_directory(root)) GTEST_SKIP() << root << " is not installed (package graphviz-doc)";
  // One file is tried first, so that a machine without gc skips the test instead of failing on
  // each file.
  if (gcCounts((root / "directed" / "clust.gv").string()).empty())
    GTEST_SKIP() << "Graphviz's gc is not installed";
  std::vector<fs::path> files;
  for (const auto& e : fs::recursive_directory_iterator(root))
    if (e.is_regular_file()) files.push_back(e.path());
  // Directory iteration has no specified order; sorting makes runs visit the files, and report
  // failures, in the same sequence.
  std::sort(files.begin(), files.end());
  size_t gzipped = 0;
  for (const fs::path& f : files) {
    SCOPED_TRACE(f.string());
    ImportResult r = importGraph(f.string());
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.format, "dot");
    EXPECT_EQ(std::to_string(r.graph->numberOfNodes()) + " " +
                  std::to_string(r.graph->numberOfEdges()),
              gcCounts(f.string()));
    gzipped += f.extension() == ".gz";
  }
  // The loop would pass on an empty folder. These two bounds make sure that enough files were read
  // and that compressed ones were among them.
  EXPECT_GT(files.size(), 40u);
  EXPECT_GT(gzipped, 0u);
}

TEST(RealData, KW91ClustersAreNestedSubgraphs) {
  const std::string path = "/usr/share/doc/graphviz/examples/graphs/directed/KW91.gv";
  if (!fs::exists(path)) GTEST_SKIP() << path << " is not installed (package graphviz-doc)";
  ImportResult r = importGraph(path);
  ASSERT_TRUE(r) << r.error;
  size_t deepest = 0;
  for (Graph* g : r.graph->getDescendantGraphs()) {
    // Counts the steps up to the root: a direct child has depth 1 and a cluster inside a cluster
    // depth 2. The final check therefore needs at least one real nesting, not just clusters side
    // by side.
    size_t depth = 0;
    for (Graph* p = g; p != r.graph.get(); p = p->getSuperGraph())
      ++depth;
    deepest = std::max(deepest, depth);
    EXPECT_TRUE(g->getSuperGraph()->isSubGraph(g));
  }
  EXPECT_GE(deepest, 2u);
}

// Returns the first of the two install locations that has the file, or an empty string, which
// callers treat as a reason to skip.
std::string igraphExample(const std::string& file) {
  for (const char* dir : {"/usr/share/doc/libigraph-dev/examples/simple",
                          "/usr/share/doc/libigraph-doc/examples/simple"}) {
    fs::path p = fs::path(dir) / file;
    if (fs::exists(p)) return p.string();
  }
  return {};
}

TEST(RealData, IgraphGmlExamples) {
  const std::pair<const char*, std::pair<unsigned, unsigned>> cases[] = {
      {"karate.gml", {34, 78}},
      {"celegansneural.gml", {297, 2359}}, // parallel edges kept, as the file lists them
  };
  for (const auto& [file, counts] : cases) {
    std::string path = igraphExample(file);
    // GTEST_SKIP returns from the whole test, so the checks after the loop are reached only when
    // both files were found.
    if (path.empty()) GTEST_SKIP() << file << " is not installed (package libigraph-doc)";
    ImportResult r = importGraph(path);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(r.graph->numberOfNodes(), counts.first) << file;
    EXPECT_EQ(r.graph->numberOfEdges(), counts.second) << file;
  }
  ImportResult c = importGraph(igraphExample("celegansneural.gml"));
  // Starting from false means that a lookup which leaves the variable untouched cannot pass the
  // second check.
  bool directed = false;
  EXPECT_TRUE(c.graph->getAttribute("directed", directed));
  EXPECT_TRUE(directed);
  EXPECT_NE(c.graph->getProperty<DoubleProperty>("value"), nullptr);
}

// The file misuses a graph key on a node, pads and mixes the case of booleans and leaves a
// value empty: it loads, with one warning for the misused key.
TEST(RealData, IgraphMalformedGraphmlIsToleratedAsDocumented) {
  std::string path = igraphExample("test.graphml");
  if (path.empty()) GTEST_SKIP() << "test.graphml is not installed (package libigraph-doc)";
  ImportResult r = importGraph(path);
  ASSERT_TRUE(r) << r.error;
  Graph& g = *r.graph;
  EXPECT_EQ(g.numberOfNodes(), 6u);
  EXPECT_EQ(g.numberOfEdges(), 7u);
  ASSERT_EQ(r.warnings.size(), 1u);
  EXPECT_NE(r.warnings[0].find("not declared for nodes"), std::string::npos) << r.warnings[0];
  // The warning must also give the file name and the line of the misused key, so that a user can
  // find it.
  EXPECT_NE(r.warnings[0].find("test.graphml:20:"), std::string::npos) << r.warnings[0];
  auto* gender = g.getLocalProperty<BooleanProperty>("gender");
  auto* color = g.getLocalProperty<StringProperty>("color");
  const std::vector<node>& n = g.nodes();
  // Five of the six nodes are listed; n[3] is not part of this comparison.
  EXPECT_EQ(std::vector<bool>({gender->getNodeValue(n[0]), gender->getNodeValue(n[1]),
                               gender->getNodeValue(n[2]), gender->getNodeValue(n[4]),
                               gender->getNodeValue(n[5])}),
            std::vector<bool>({true, true, false, false, false}));
  EXPECT_EQ(color->getNodeValue(n[1]), "yellow");
  // The quotes are written as entities in the file, so this checks that they are decoded in
  // values.
  EXPECT_EQ(color->getNodeValue(n[3]), "red \"with entities\"");
  EXPECT_EQ(color->getNodeValue(n[4]), "");
  EXPECT_DOUBLE_EQ(g.getLocalProperty<DoubleProperty>("weight")->getEdgeValue(g.edges()[2]), 2.0);
  std::string date;
  EXPECT_TRUE(g.getAttribute("date", date));
  EXPECT_EQ(date, "2006-11-12");
}

TEST(RealData, DpkgStatus) {
  const std::string path = "/var/lib/dpkg/status";
  std::ifstream in(path);
  if (!in) GTEST_SKIP() << path << " is not readable";
  unsigned packages = 0;
  // Counts the stanzas without the reader's help. rfind with position 0 only tests the start of
  // the line, and continuation lines of a field begin with a space, so "Package:" inside a
  // description is not counted.
  for (std::string line; std::getline(in, line);)
    packages += line.rfind("Package:", 0) == 0;
  ImportResult r = importGraph(path);
  ASSERT_TRUE(r) << r.error;
  EXPECT_EQ(r.format, "deb822");
  EXPECT_EQ(r.graph->numberOfNodes(), packages);
  EXPECT_GT(r.graph->numberOfEdges(), packages); // most packages depend on several others
  // The two types show that a text field becomes a string property while a numeric field becomes a
  // double one.
  auto* name = r.graph->getProperty<StringProperty>("Package");
  auto* size = r.graph->getProperty<DoubleProperty>("Installed-Size");
  ASSERT_NE(name, nullptr);
  ASSERT_NE(size, nullptr);
  for (node n : r.graph->nodes())
    if (name->getNodeValue(n) == "dpkg") {
      // An out-degree above 0 for dpkg checks the direction of the edges, which leave a package
      // for the ones it depends on.
      EXPECT_GT(size->getNodeValue(n), 0);
      EXPECT_GT(r.graph->outdeg(n), 0u);
    }
}

} // namespace
