// Load times of large inputs. Inputs are generated once into a temporary folder; the APT
// Packages index is taken from /var/lib/apt/lists (decompressed with the lz4 tool when it is
// stored compressed). Peak resident memory is reported as a counter after each benchmark.
#include <kestrin/GraphIO.h>

#include <benchmark/benchmark.h>
#include <pugixml.hpp>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>

namespace fs = std::filesystem;

namespace {

// Times kst::importGraphData() on files already read into memory, so disk reads stay outside the
// measurement. The import benchmarks ask a path function for their input, which makes or finds the
// file on first use and remembers where it is, then pass that path to load(), which reads it,
// imports it once per iteration and reports its size and the peak memory. The pugixml benchmark
// parses the same GraphML text without building a graph, for comparison.
fs::path dir() {
  static fs::path d = [] {
    fs::path p = fs::temp_directory_path() / "kestrin-bench-io";
    fs::create_directories(p);
    return p;
  }();
  return d;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// 1e6 nodes, 2e6 random edges, a double and a string property, a layout.
const std::string& largeFile(const char* ext) {
  static std::map<std::string, std::string> paths;
  // References into a std::map survive later insertions, so the path returned for one extension
  // stays valid when another is added.
  std::string& path = paths[ext];
  if (!path.empty()) return path;
  path = (dir() / (std::string("large") + ext)).string();
  // A file left by an earlier run is reused as it is: after a change to the generator below,
  // delete the file or the old graph is measured.
  if (fs::exists(path)) return path;
  std::unique_ptr<kst::Graph> g(kst::newGraph());
  std::vector<kst::node> n;
  g->addNodes(1000000, &n);
  std::mt19937 rng(1);
  g->reserveEdges(2000000);
  for (int i = 0; i < 2000000; ++i)
    g->addEdge(n[rng() % n.size()], n[rng() % n.size()]);
  auto* w = g->getLocalProperty<kst::DoubleProperty>("weight");
  auto* l = g->getLocalProperty(kst::ViewLayout);
  for (size_t i = 0; i < n.size(); ++i) {
    w->setNodeValue(n[i], double(rng() % 1000) / 7);
    l->setNodeValue(n[i], kst::Coord(float(rng() % 10000), float(rng() % 10000)));
  }
  std::string error;
  if (!kst::exportGraph(*g, path, error)) std::abort();
  return path;
}

const std::string& csvTree() {
  static std::string path = [] {
    std::string p = (dir() / "tree.csv").string();
    if (fs::exists(p)) return p;
    std::ofstream out(p);
    out << "id,parent,value\n0,,\n";
    std::mt19937 rng(2);
    // The parent is drawn from 0 to i - 1, so a row refers only to an id already written and the
    // rows form one tree; row 1 can only get parent 0.
    for (int i = 1; i < 1100000; ++i)
      out << i << "," << rng() % i << "," << rng() % 100 << "\n";
    return p;
  }();
  return path;
}

const std::string& packages() {
  static std::string path = [] {
    for (const auto& e : fs::directory_iterator("/var/lib/apt/lists")) {
      std::string name = e.path().filename().string();
      if (name.find("_main_binary-amd64_Packages") == std::string::npos ||
          name.find("updates") != std::string::npos || name.find("security") != std::string::npos)
        continue;
      if (e.path().extension() == ".lz4") {
        std::string out = (dir() / "Packages").string();
        std::string cmd = "lz4 -dcf '" + e.path().string() + "' > '" + out + "'";
        if (std::system(cmd.c_str()) == 0) return out;
      } else if (e.path().extension().empty()) {
        return e.path().string();
      }
    }
    // With no usable index the path is empty, which makes load() skip the benchmark instead of
    // timing nothing.
    return std::string();
  }();
  return path;
}

void peakMemory(benchmark::State& state) {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  // Linux reports ru_maxrss in KiB. It is the high-water mark of the whole process and never
  // falls, so it also covers the input text and, when the file was generated in this run, the
  // generator's graph.
  state.counters["peakRSS_MB"] = double(u.ru_maxrss) / 1024;
}

void load(benchmark::State& state, const std::string& path) {
  if (path.empty()) {
    state.SkipWithError("input not available");
    return;
  }
  std::string data = slurp(path);
  for (auto _ : state) {
    // The result dies at the end of the loop body, so freeing the imported graph is timed as well.
    kst::ImportResult r = kst::importGraphData(data, kst::formatOfPath(path), path);
    if (!r) state.SkipWithError(r.error.c_str());
    benchmark::DoNotOptimize(r.graph.get());
  }
  state.counters["MB"] = double(data.size()) / 1e6;
  peakMemory(state);
}

void BM_GraphML_1M(benchmark::State& s) {
  load(s, largeFile(".graphml"));
}
void BM_Project_1M(benchmark::State& s) {
  load(s, largeFile(".kstp"));
}
void BM_Csv_1_1M(benchmark::State& s) {
  load(s, csvTree());
}
void BM_AptPackages(benchmark::State& s) {
  load(s, packages());
}

void BM_PugixmlParse_1M(benchmark::State& state) {
  std::string data = slurp(largeFile(".graphml"));
  for (auto _ : state) {
    pugi::xml_document doc;
    // load_buffer() parses a private copy, so the text is intact for the next iteration.
    benchmark::DoNotOptimize(doc.load_buffer(data.data(), data.size()));
  }
  peakMemory(state);
}

// Separate processes give separate peaks: run one benchmark at a time with
// --benchmark_filter to compare memory.
BENCHMARK(BM_PugixmlParse_1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_GraphML_1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Project_1M)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_Csv_1_1M)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AptPackages)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
