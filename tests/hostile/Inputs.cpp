/*
 * Builds test inputs for graph file loaders as strings in memory, grouped by what makes them hard:
 * emptiness, depth, width, odd names and extreme weights. An entry holds a case name, a file name,
 * the content and a number. Where that number is not -1, it is the count of nodes the content
 * describes, so it must change along with the content. Two private helpers repeat text and write
 * tree tables, and the public functions return fresh lists with no shared state.
 */
#include "Inputs.h"

namespace kst::hostile {
namespace {

// n must not be negative: the cast to size_t would turn it into a huge reservation.
std::string repeat(const std::string& s, long n) {
  std::string out;
  out.reserve(s.size() * size_t(n));
  for (long i = 0; i < n; ++i)
    out += s;
  return out;
}

// id,parent rows of a chain, or of a star (every node a child of the first).
std::string csvTree(long nodes, bool star) {
  // The first row, n0 with an empty parent, is the root. It is written for any count, so nodes
  // should be at least 1.
  std::string out = "id,parent\nn0,\n";
  // For three nodes a chain gives the rows n1,n0 and n2,n1, while a star gives n1,n0 and n2,n0.
  for (long i = 1; i < nodes; ++i)
    out += "n" + std::to_string(i) + ",n" + std::to_string(star ? 0 : i - 1) + "\n";
  return out;
}

} // namespace

std::vector<Input> emptyAndTinyInputs() {
  std::vector<Input> inputs;
  // Adding 6 skips the prefix "empty.", so "empty.dot" becomes the case name "Empty_dot". A name
  // added here needs the same prefix.
  for (const char* file :
       {"empty.graphml", "empty.dot", "empty.gml", "empty.csv", "empty.json", "empty.kstp"})
    inputs.push_back({std::string("Empty_") + (file + 6), file, "", -1});
  inputs.push_back({"EmptyAptList", "Packages", "", -1});
  inputs.push_back({"EmptyDotGraph", "g.dot", "digraph {}", 0});
  inputs.push_back({"EmptyGraphmlGraph", "g.graphml",
                    "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
                    "<graph edgedefault=\"directed\"/></graphml>",
                    0});
  inputs.push_back({"OneNodeDot", "one.dot", "digraph { a }", 1});
  inputs.push_back({"OneNodeGml", "one.gml", "graph [ node [ id 1 ] ]", 1});
  inputs.push_back({"OneNodeCsv", "one.csv", "id,parent\na,\n", 1});
  inputs.push_back({"OneNodeJsonTree", "one.json", "{\"name\":\"a\"}", 1});
  inputs.push_back(
      {"OneNodeJsonNodeLink", "one.json", "{\"nodes\":[{\"id\":\"a\"}],\"links\":[]}", 1});
  inputs.push_back({"OneNodeGraphml", "one.graphml",
                    "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
                    "<graph edgedefault=\"directed\"><node id=\"a\"/></graph></graphml>",
                    1});
  inputs.push_back({"OneLoopDot", "loop.dot", "digraph { a -> a }", 1});
  // 1e400 is beyond the largest double, about 1.8e308, though its spelling is valid JSON.
  inputs.push_back({"NumberTooLargeJson", "big.json", "{\"name\":\"a\",\"size\":1e400}", -1});
  inputs.push_back(
      {"NumberTooLargeProject", "big.kstp", "{\"kestrinProject\":1,\"nodes\":1e400}", -1});
  // Two billion still fits a signed 32-bit integer, so the number itself parses. The trouble is a
  // tiny file that declares an enormous graph.
  inputs.push_back({"HugeNodeCountProject", "count.kstp",
                    "{\"kestrinProject\":1,\"nodes\":2000000000,\"edges\":[],\"graphs\":[]}", -1});
  return inputs;
}

std::vector<Input> deepInputs() {
  const long depth = 5000;
  std::vector<Input> inputs;
  inputs.push_back({"ChainCsv", "chain.csv", csvTree(20000, false), 20000});
  // 5000 objects wrap one another around a single leaf, which makes 5001 nodes. The closing part
  // must repeat as often as the opening one.
  inputs.push_back({"NestedJsonTree", "deep.json",
                    repeat("{\"name\":\"x\",\"children\":[", depth) + "{\"name\":\"leaf\"}" +
                        repeat("]}", depth),
                    depth + 1});
  {
    std::string graphml = "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
                          "<graph edgedefault=\"directed\">";
    for (long i = 0; i < 2000; ++i)
      graphml += "<node id=\"n" + std::to_string(i) + "\"><graph edgedefault=\"directed\">";
    // Closes the 2000 node and graph pairs opened in the loop, then the outer graph.
    graphml += "<node id=\"leaf\"/>" + repeat("</graph></node>", 2000) + "</graph></graphml>";
    inputs.push_back({"NestedGraphmlGraphs", "deep.graphml", graphml, -1});
  }
  inputs.push_back({"NestedDotSubgraphs", "deep.dot",
                    "digraph {" + repeat("subgraph {", depth) + "a" + repeat("}", depth) + "}",
                    -1});
  // The nesting sits in an attribute of the single node, not in nested graphs.
  inputs.push_back({"NestedGmlLists", "deep.gml",
                    "graph [ node [ id 1 " + repeat("a [ ", depth) + repeat("] ", depth) + "] ]",
                    -1});
  return inputs;
}

std::vector<Input> wideInputs() {
  std::vector<Input> inputs;
  inputs.push_back({"StarCsv", "star.csv", csvTree(50000, true), 50000});
  {
    // The root has the tag t and the others t1 to t49999, so no value repeats in the 50000 rows.
    std::string csv = "id,parent,tag\nr,,t\n";
    for (long i = 1; i < 50000; ++i)
      csv += "n" + std::to_string(i) + ",r,t" + std::to_string(i) + "\n";
    inputs.push_back({"DistinctValuesCsv", "values.csv", csv, 50000});
  }
  // 1 << 20 is 1048576 characters.
  const std::string label(1 << 20, 'L');
  inputs.push_back(
      {"MegabyteLabelDot", "label.dot", "digraph { a [label=\"" + label + "\"]; a -> b }", 2});
  // The long id appears twice, as a node and as the parent of b, so both must be read in full to
  // match.
  inputs.push_back(
      {"MegabyteIdCsv", "label.csv", "id,parent\n" + label + ",\nb," + label + "\n", 2});
  inputs.push_back({"MegabyteNameJson", "label.json",
                    "{\"name\":\"" + label + "\",\"children\":[{\"name\":\"b\"}]}", 2});
  return inputs;
}

std::vector<Input> oddNameInputs() {
  std::vector<Input> inputs;
  // The tab and the newline are written as character references, because an XML parser turns
  // literal ones in an attribute into spaces. The last key has an empty name.
  inputs.push_back(
      {"OddKeysGraphml", "odd.graphml",
       "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">"
       "<key id=\"k0\" for=\"node\" attr.name=\"with space\" attr.type=\"string\"/>"
       "<key id=\"k1\" for=\"node\" attr.name=\"&quot;quoted&apos;\" attr.type=\"double\"/>"
       "<key id=\"k2\" for=\"node\" attr.name=\"\xc3\xa9t\xc3\xa9 \xe2\x88\x9e\" "
       "attr.type=\"int\"/>"
       "<key id=\"k3\" for=\"node\" attr.name=\"tab&#9;and&#10;newline\" attr.type=\"string\"/>"
       "<key id=\"k4\" for=\"node\" attr.name=\"\" attr.type=\"string\"/>"
       "<graph edgedefault=\"directed\"><node id=\"a\"><data key=\"k0\">v</data>"
       "<data key=\"k1\">1.5</data><data key=\"k2\">3</data><data key=\"k3\">x</data>"
       "<data key=\"k4\">y</data></node><node id=\"b\"/><edge source=\"a\" target=\"b\"/>"
       "</graph></graphml>",
       2});
  // The header has eight columns, among them a doubled quote, control characters, an empty name
  // and a second id. Take care when editing: a hex digit placed right after a \x escape would
  // become part of it.
  inputs.push_back({"OddHeaderCsv", "odd.csv",
                    "id,parent,with space,\"quo\"\"ted\",\xc3\xa9t\xc3\xa9,\x01\x02,,id\n"
                    "a,,1,2,3,4,5,6\nb,a,1,2,3,4,5,6\n",
                    -1});
  inputs.push_back({"OddKeysJson", "odd.json",
                    "{\"nodes\":[{\"id\":\"a\",\"with space\":1,\"\\\"q\\\"\":2,"
                    "\"\\u0001\\u001f\":3,\"\":4,\"\\u00e9\":\"\\ud83d\\ude00\"},{\"id\":\"b\"}],"
                    "\"links\":[{\"source\":\"a\",\"target\":\"b\"}]}",
                    2});
  inputs.push_back(
      {"OddAttributesDot", "odd.dot",
       "digraph { a [\"with space\"=1, \"q\\\"t\"=2, \"\xc3\xa9\"=3, \"\"=4]; a -> b }", -1});
  // The bytes ff and fe do not occur in UTF-8, and c3 starts a two-byte character whose second
  // byte is absent.
  inputs.push_back({"InvalidUtf8Dot", "bytes.dot", "digraph { \"\xff\xfe\" -> \"\xc3\" }", -1});
  return inputs;
}

std::vector<Input> degenerateMeasureInputs() {
  std::vector<Input> inputs;
  // With 1e308, adding just two weights already overflows a double to infinity.
  for (const auto& [name, value] :
       std::vector<std::pair<std::string, std::string>>{{"Zero", "0"},
                                                        {"Negative", "-5"},
                                                        {"NaN", "nan"},
                                                        {"Infinite", "inf"},
                                                        {"Missing", ""},
                                                        {"Huge", "1e308"}}) {
    std::string csv = "id,parent,weight\nr,," + value + "\n";
    // Nodes n1 to n9 hang under r and the rest under those nine: n10 gets n2, and n18 gets n1.
    // With r this makes 200 nodes, two levels below the root, all with the same weight.
    for (long i = 1; i < 200; ++i)
      csv += "n" + std::to_string(i) + "," + (i < 10 ? "r" : "n" + std::to_string(1 + i % 9)) +
             "," + value + "\n";
    inputs.push_back({"Weight" + name, "weights.csv", csv, 200});
  }
  return inputs;
}

} // namespace kst::hostile
