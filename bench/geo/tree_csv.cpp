/*
 * Turns a CSV table of nodes into a graph, and finds or generates the benchmark tables. The reader
 * collects all rows, then makes the nodes, then the edges, so a row may name a parent that comes
 * later in the file.
 */
#include "tree_csv.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unordered_map>
#include <vector>

namespace kst::bench {

std::unique_ptr<Graph> readTreeCsv(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return nullptr;
  }
  struct Row {
    std::string id, parent;
    double value;
  };
  std::vector<Row> rows;
  std::string line;
  std::getline(in, line); // header
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    // For "7,3,2.5" the commas are at 1 and 3, giving id 7, parent 3 and value 2.5. Lines with
    // fewer than two commas are dropped.
    const size_t a = line.find(','), b = line.find(',', a + 1);
    if (a == std::string::npos || b == std::string::npos) continue;
    rows.push_back({line.substr(0, a), line.substr(a + 1, b - a - 1),
                    std::strtod(line.c_str() + b + 1, nullptr)});
  }
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  g->addNodes(unsigned(rows.size()), &nodes);
  std::unordered_map<std::string, node> byId;
  byId.reserve(rows.size());
  auto* metric = g->getLocalProperty<DoubleProperty>("metric");
  for (size_t i = 0; i < rows.size(); ++i) {
    // A repeated id keeps its first node in the map; the later row still gets a node, but no
    // children are attached to it.
    byId.emplace(rows[i].id, nodes[i]);
    metric->setNodeValue(nodes[i], rows[i].value);
  }
  for (size_t i = 0; i < rows.size(); ++i)
    if (!rows[i].parent.empty()) {
      auto it = byId.find(rows[i].parent);
      // An unknown parent leaves the node without an incoming edge.
      if (it != byId.end()) g->addEdge(it->second, nodes[i]);
    }
  return g;
}

std::string benchTree(const std::string& kind, unsigned leaves) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::path(KESTRIN_SOURCE_DIR) / "bench" / "data";
  const fs::path file = dir / (kind + "-" + std::to_string(leaves) + ".csv");
  if (fs::exists(file)) return file.string();
  fs::create_directories(dir);
  // The seed is not part of the file name, so changing it has no effect on tables that already
  // exist.
  const std::string command = "node \"" KESTRIN_SOURCE_DIR "/bench/tools/gen-tree.mjs\" --kind " +
                              kind + " --leaves " + std::to_string(leaves) + " --seed 1 -o \"" +
                              file.string() + "\"";
  if (std::system(command.c_str()) != 0 || !fs::exists(file)) {
    std::fprintf(stderr, "could not generate %s\n", file.string().c_str());
    return {};
  }
  return file.string();
}

} // namespace kst::bench
