// Benchmark trees: CSV node tables "id,parent,value" written by bench/tools/gen-tree.mjs.
#pragma once

#include <kestrin/Graph.h>

#include <memory>
#include <string>

namespace kst::bench {

// The tree as a root graph whose "metric" double property holds the value column; null,
// with a message on standard error, when the file cannot be read.
std::unique_ptr<Graph> readTreeCsv(const std::string& path);

// The path of a generated benchmark tree in bench/data (e.g. "random", 10000), generating
// it with the Node tool when it is missing; empty on failure.
std::string benchTree(const std::string& kind, unsigned leaves);

} // namespace kst::bench
