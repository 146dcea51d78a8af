// Helper of the FDEB comparison (compare_fdeb.sh): writes a treemap-like drawing as JSON for
// the peer, and measures the peer's bends with the same ink measure as Kestrin's bundling.
//
//   bundling_compare input NODES EDGES OUT.json OUT.kstp   (the same drawing twice: for the
//                                                          peer and for `kestrin bundle`)
//   bundling_compare ink INPUT.json PEER_BENDS.json
#include "treemap_placement.h"

#include <kestrin/EdgeBundling.h>
#include <kestrin/GraphIO.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <iostream>

namespace {

int writeInput(unsigned nodes, unsigned edges, const std::string& path,
               const std::string& projectPath) {
  const kst::bench::Placement p = kst::bench::treemapPlacement(nodes, edges, 42);
  nlohmann::json out;
  for (size_t i = 0; i < p.positions.size(); ++i)
    out["nodes"].push_back({{"x", p.positions[i].x},
                            {"y", p.positions[i].y},
                            {"w", p.sizes[i].w},
                            {"h", p.sizes[i].h}});
  for (auto [s, t] : p.edges)
    out["edges"].push_back({s, t});
  std::ofstream(path) << out;
  const kst::bench::PlacedGraph g = kst::bench::makeGraph(p);
  std::string error;
  if (!kst::exportGraph(*g.graph, projectPath, error)) {
    std::cerr << error << "\n";
    return 1;
  }
  return 0;
}

int measureInk(const std::string& inputPath, const std::string& bendsPath) {
  const nlohmann::json input = nlohmann::json::parse(std::ifstream(inputPath));
  const nlohmann::json bends = nlohmann::json::parse(std::ifstream(bendsPath));
  std::vector<kst::Coord> pos;
  for (const auto& n : input["nodes"])
    pos.emplace_back(n["x"].get<float>(), n["y"].get<float>());
  // The box of the straight drawing frames both drawings, as in measureBundling.
  kst::Coord lo = pos.front(), hi = pos.front();
  for (const kst::Coord& c : pos) {
    lo = kst::Coord(std::min(lo.x, c.x), std::min(lo.y, c.y));
    hi = kst::Coord(std::max(hi.x, c.x), std::max(hi.y, c.y));
  }
  std::vector<kst::CoordVector> straight, bent;
  size_t e = 0;
  for (const auto& edge : input["edges"]) {
    const kst::Coord s = pos[edge[0].get<size_t>()], t = pos[edge[1].get<size_t>()];
    straight.push_back({s, t});
    kst::CoordVector line{s};
    for (const auto& b : bends[e]["bends"])
      line.emplace_back(b["x"].get<float>(), b["y"].get<float>());
    line.push_back(t);
    bent.push_back(std::move(line));
    ++e;
  }
  const double a = kst::polylineInk(bent, lo, hi), b = kst::polylineInk(straight, lo, hi);
  std::cout << "{\"ink_ratio\":" << (b > 0 ? a / b : 1) << "}" << std::endl;
  return 0;
}

} // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "input")
    return writeInput(unsigned(std::stoul(args[1])), unsigned(std::stoul(args[2])), args[3],
                      args[4]);
  if (args.size() == 3 && args[0] == "ink") return measureInk(args[1], args[2]);
  std::cerr << "usage: bundling_compare input NODES EDGES OUT.json OUT.kstp | ink INPUT.json "
               "BENDS.json\n";
  return 2;
}
