// kestrin info FILE: what a graph file holds — format, counts, the subgraph tree, and each
// property with its type and a sample of values. Exits with 1 and the reader's error when
// the file does not load.
#include "../Command.h"

#include "../InputOutput.h"

#include <kestrin/GraphIO.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <memory>

namespace {

// Subgraphs are indented by their depth up to this one; deeper ones say their depth instead.
constexpr size_t maxIndentDepth = 16;

// Text as one line of the listing: control characters are escaped, so that a name cannot
// forge lines or move the cursor.
std::string shown(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test below 0x20.
    // The cast keeps them out of it, so UTF-8 text is copied unchanged.
    const unsigned char u = static_cast<unsigned char>(c);
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else if (c == '\t')
      out += "\\t";
    else if (u < 0x20 || u == 0x7f) {
      static const char digits[] = "0123456789abcdef";
      out += "\\x";
      // High half first, then low: the escape character 0x1b gives digits 1 and b, so it is shown
      // as \x1b.
      out += digits[u >> 4];
      out += digits[u & 15];
    } else
      out += c;
  }
  return out;
}

// Walks the subgraphs depth first, each parent before its children. The explicit stack keeps deep
// nesting from using up the call stack.
void printSubgraphTree(const kst::Graph& root) {
  struct Item {
    const kst::Graph* graph;
    size_t depth;
  };
  std::vector<Item> stack{{&root, 0}};
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    // The root gets 2 spaces and depth 3 gets 8; from depth 16 on the indent stays at 34.
    std::cout << std::string(2 * std::min(item.depth, maxIndentDepth) + 2, ' ');
    if (item.depth > maxIndentDepth) std::cout << "(depth " << item.depth << ") ";
    std::cout << "\"" << shown(item.graph->getName()) << "\": " << item.graph->numberOfNodes()
              << " nodes, " << item.graph->numberOfEdges() << " edges\n";
    const auto& subs = item.graph->subGraphs();
    // The last one pushed is popped first, so pushing in reverse prints siblings in their stored
    // order, each with its whole subtree before the next.
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
      stack.push_back({*it, item.depth + 1});
  }
}

// Nodes give at most three values, and edges fill up to five in total, since both loops share
// count. A property with no node values set can therefore show five edges. When values are all
// defaults, both loops run to the end.
std::string sample(kst::PropertyInterface& p, const kst::Graph& g) {
  std::string out;
  int count = 0;
  auto add = [&](const std::string& v) {
    // A value of 41 bytes becomes its first 37 plus three dots, 40 in all. The cut comes before
    // escaping, so it cannot split an escape, though the escaped text may be longer than 40.
    std::string s = v.size() > 40 ? v.substr(0, 37) + "..." : v;
    out += (count++ ? ", " : "") + ("\"" + shown(s) + "\"");
  };
  for (kst::node n : g.nodes()) {
    if (count == 3) break;
    if (p.hasNonDefaultNodeValue(n)) add(p.getNodeStringValue(n));
  }
  for (kst::edge e : g.edges()) {
    if (count == 5) break;
    // The prefix is part of the value handed to add, so it counts towards the 40 bytes and stands
    // inside the quotes.
    if (p.hasNonDefaultEdgeValue(e)) add("edge " + p.getEdgeStringValue(e));
  }
  return out.empty() ? "(defaults only)" : out;
}

int info(const std::string& input) {
  kst::ImportResult r = kst::app::importInput(input);
  if (!r) {
    std::cerr << "kestrin info: " << r.error << "\n";
    return 1;
  }
  const kst::Graph& g = *r.graph;
  std::cout << "file: " << shown(input) << "\nformat: " << r.format
            << "\nnodes: " << g.numberOfNodes() << "\nedges: " << g.numberOfEdges()
            << "\nsubgraphs: " << g.numberOfDescendantGraphs() << "\n";
  printSubgraphTree(g);
  std::cout << "properties:\n";
  for (const std::string& name : g.propertyNames()) {
    // The name was just listed by this same graph, so the result is used without a null test.
    kst::PropertyInterface* p = g.getProperty(name);
    std::cout << "  " << shown(name) << " (" << p->getTypename() << "): default node \""
              << shown(p->getNodeDefaultStringValue()) << "\", edge \""
              << shown(p->getEdgeDefaultStringValue()) << "\"; " << sample(*p, g) << "\n";
  }
  if (!g.getAttributes().empty()) {
    std::cout << "attributes:";
    // Only the key and type name are listed; the attribute's value is not printed.
    for (const auto& [key, value] : g.getAttributes().getValues())
      std::cout << " " << shown(key) << " (" << g.getAttributes().typeName(key) << ")";
    std::cout << "\n";
  }
  for (const auto& [plugin, state] : r.views)
    std::cout << "view: " << shown(plugin) << " (" << state.size() << " settings)\n";
  // Warnings belong to the listing on standard output, and the exit status stays 0 with them.
  for (const std::string& w : r.warnings)
    std::cout << "warning: " << shown(w) << "\n";
  return 0;
}

kst::app::CommandRun declare(CLI::App& command) {
  auto input = std::make_shared<std::string>();
  command.add_option("FILE", *input, "graph file or directory; - reads standard input")->required();
  return [input] { return info(*input); };
}

kst::app::KestrinCommand command({.name = "info",
                                  .usage = "what a graph file holds",
                                  .declare = declare,
                                  .examples = {"info examples/tree.csv", "info - < graph.dot"}});

} // namespace
