// Runs "Geo Treemap" on a CSV tree and prints one JSON line: the best and median time of
// the algorithm call alone (loading excluded) and the area error of the cells.
//
//   geo_compare TREE.csv [--repeat N]
#include "cell_quality.h"
#include "tree_csv.h"

#include <kestrin/Graph.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: geo_compare TREE.csv [--repeat N]\n");
    return 2;
  }
  int repeat = 3;
  for (int i = 2; i + 1 < argc; ++i)
    if (std::strcmp(argv[i], "--repeat") == 0) repeat = std::max(1, std::atoi(argv[i + 1]));
  std::unique_ptr<kst::Graph> g = kst::bench::readTreeCsv(argv[1]);
  if (!g) return 1;
  auto* metric = g->getProperty<kst::DoubleProperty>("metric");
  std::vector<double> ms;
  for (int r = 0; r < repeat; ++r) {
    kst::DataSet parameters;
    parameters.set("metric", metric);
    parameters.set("cleanup", true);
    std::string message;
    const auto start = std::chrono::steady_clock::now();
    const bool ok = g->applyAlgorithm("Geo Treemap", message, &parameters);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count());
    if (!ok) {
      std::fprintf(stderr, "Geo Treemap failed: %s\n", message.c_str());
      return 1;
    }
  }
  std::sort(ms.begin(), ms.end());
  unsigned leaves = 0;
  for (kst::node n : g->nodes())
    leaves += g->outdeg(n) == 0;
  const kst::bench::CellQuality q = kst::bench::measureCells(*g, *metric);
  std::printf(
      "{\"peer\":\"kestrin\",\"nodes\":%u,\"leaves\":%u,\"best_ms\":%.3f,\"median_ms\":%.3f,"
      "\"area_error_max\":%.6g,\"area_error_mean\":%.6g,\"area_error_total\":%.6g,"
      "\"ar_mean\":%.4g}\n",
      g->numberOfNodes(), leaves, ms.front(), ms[ms.size() / 2], q.maxError, q.meanError,
      q.totalError, q.aspectMean);
  return 0;
}
