// Whatever a reader accepts, every writer writes and the same format reads back: the same
// nodes and edges (with their ids, when the ids are unique), the same subgraph hierarchy,
// and for project files every value. A writer may refuse what its format cannot hold, with a
// message. GraphML and JSON also keep every value (DOT retypes them). The format of the input
// is found from its content.
#include "HeapBound.h"

#include <kestrin/GraphIO.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

using namespace kst;

namespace {

std::string_view input; // the input being tried, shown with a fault

[[noreturn]] void fault(const char* format, const std::string& what) {
  std::fprintf(stderr, "round trip through %s: %s\ninput (%zu bytes): \"", format, what.c_str(),
               input.size());
  for (char c : input.substr(0, 4096))
    std::fprintf(stderr, c >= 0x20 && c < 0x7f && c != '"' && c != '\\' ? "%c" : "\\x%02x",
                 (unsigned char)c);
  std::fprintf(stderr, "\"\n");
  std::abort();
}

// The node ids when they are non-empty and unique (the writers then name nodes by them).
std::vector<std::string> uniqueIds(const Graph& g) {
  std::vector<std::string> ids;
  auto* p = dynamic_cast<StringProperty*>(g.getProperty("id"));
  if (!p) return {};
  for (node n : g.nodes())
    ids.push_back(p->getNodeValue(n));
  std::vector<std::string> sorted = ids;
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end() ||
      (!sorted.empty() && sorted.front().empty()))
    return {};
  return ids;
}

// Edges as sorted (source id, target id) pairs: writers that nest may reorder elements.
std::vector<std::pair<std::string, std::string>> edgesById(const Graph& g) {
  auto* p = dynamic_cast<StringProperty*>(g.getProperty("id"));
  std::vector<std::pair<std::string, std::string>> ends;
  for (edge e : g.edges())
    ends.emplace_back(p->getNodeValue(g.source(e)), p->getNodeValue(g.target(e)));
  std::sort(ends.begin(), ends.end());
  return ends;
}

void compareValues(const Graph& a, const Graph& b, const char* format) {
  for (const std::string& name : a.propertyNames()) {
    PropertyInterface* pa = a.getProperty(name);
    PropertyInterface* pb = b.getProperty(name);
    if (!pb) fault(format, "property \"" + name + "\" lost");
    for (size_t k = 0; k < a.nodes().size(); ++k)
      if (pa->getNodeStringValue(a.nodes()[k]) != pb->getNodeStringValue(b.nodes()[k]))
        fault(format, "property \"" + name + "\" of node " + std::to_string(k) + " changed");
    for (size_t k = 0; k < a.edges().size(); ++k)
      if (pa->getEdgeStringValue(a.edges()[k]) != pb->getEdgeStringValue(b.edges()[k]))
        fault(format, "property \"" + name + "\" of edge " + std::to_string(k) + " changed");
  }
}

bool holdsValues(const PropertyInterface& p, const Graph& g) {
  const auto& nodes = g.nodes();
  const auto& edges = g.edges();
  return std::any_of(nodes.begin(), nodes.end(),
                     [&](node n) { return p.hasNonDefaultNodeValue(n); }) ||
         std::any_of(edges.begin(), edges.end(),
                     [&](edge e) { return p.hasNonDefaultEdgeValue(e); });
}

// A property's values keyed by their element (a node's id, an edge's end ids) and sorted:
// writers that nest may reorder elements. Without unique ids, by position.
std::vector<std::string> keyedValues(const Graph& g, const PropertyInterface& p, bool byId) {
  auto* ids = dynamic_cast<StringProperty*>(g.getProperty("id"));
  auto key = [&](node n) { return byId ? ids->getNodeValue(n) : std::to_string(g.nodePos(n)); };
  std::vector<std::string> values;
  for (node n : g.nodes())
    values.push_back(key(n) + '\0' + p.getNodeStringValue(n));
  for (edge e : g.edges())
    values.push_back(key(g.source(e)) + '\0' + key(g.target(e)) + '\0' + '\0' +
                     p.getEdgeStringValue(e));
  std::sort(values.begin(), values.end());
  return values;
}

// Formats that type their values keep every value; one may leave out a property that no
// element holds a value of.
void compareKeyedValues(const Graph& a, const Graph& b, bool byId, const char* format) {
  for (const std::string& name : a.propertyNames()) {
    if (byId && name == "id") continue;
    PropertyInterface* pa = a.getProperty(name);
    PropertyInterface* pb = b.getProperty(name);
    if (!pb) {
      if (holdsValues(*pa, a)) fault(format, "property \"" + name + "\" lost");
      continue;
    }
    // JSON types numbers, booleans and text; a property of another type comes back as text
    // unless its name gives the type (the visual properties).
    const std::string type = pa->getTypename();
    if (std::string_view(format) == "json" && type != pb->getTypename() && type != "string" &&
        type != "double" && type != "int" && type != "bool")
      continue;
    if (keyedValues(a, *pa, byId) != keyedValues(b, *pb, byId))
      fault(format, "values of property \"" + name + "\" changed");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  input = std::string_view(reinterpret_cast<const char*>(data), size);
  setMaxInflatedSize(fuzz::maxInflatedInput);
  fuzz::HeapWatch heap;
  ImportResult read = importGraphData(input, "", "fuzz");
  if (!read) {
    heap.require(size, "roundtrip");
    return 0;
  }
  const Graph& g = *read.graph;
  const std::vector<std::string> ids = uniqueIds(g);
  for (const char* format : {"graphml", "dot", "json", "project"}) {
    std::ostringstream out;
    std::string error;
    if (!exportGraph(g, out, format, error)) {
      if (error.empty()) fault(format, "refused without a message");
      continue;
    }
    ImportResult back = importGraphData(out.str(), format, "again");
    if (!back) fault(format, "not read back: " + back.error);
    const Graph& h = *back.graph;
    if (h.numberOfNodes() != g.numberOfNodes() || h.numberOfEdges() != g.numberOfEdges())
      fault(format, std::to_string(g.numberOfNodes()) + " nodes, " +
                        std::to_string(g.numberOfEdges()) + " edges came back as " +
                        std::to_string(h.numberOfNodes()) + ", " +
                        std::to_string(h.numberOfEdges()));
    if (!ids.empty()) {
      std::vector<std::string> a = ids, b = uniqueIds(h);
      std::sort(a.begin(), a.end());
      std::sort(b.begin(), b.end());
      if (a != b) fault(format, "node ids changed");
      if (edgesById(g) != edgesById(h)) fault(format, "edge ends changed");
    }
    if (h.numberOfDescendantGraphs() != g.numberOfDescendantGraphs())
      fault(format, std::to_string(g.numberOfDescendantGraphs()) + " subgraphs came back as " +
                        std::to_string(h.numberOfDescendantGraphs()));
    const std::string_view f = format;
    if (f == "project")
      compareValues(g, h, format);
    else if (f == "json" || (f == "graphml" && !ids.empty()))
      compareKeyedValues(g, h, !ids.empty(), format);
  }
  heap.require(size, "roundtrip");
  return 0;
}
