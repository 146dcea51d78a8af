// kestrin bundle INPUT [--max-thread N] [-o OUT]: runs "Edge bundling" on a drawn graph and
// prints one JSON line with its time and quality figures.
#include "../Command.h"

#include <kestrin/EdgeBundling.h>
#include <kestrin/GraphIO.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

namespace {

constexpr const char* usageLine = "usage: kestrin bundle INPUT [--max-thread N] [-o OUT]\n";

bool parseUnsigned(const std::string& text, unsigned& value) {
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  value = unsigned(std::stoul(text));
  return true;
}

int bundle(const std::vector<std::string>& args) {
  std::string input, output;
  unsigned maxThreads = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--max-thread" && i + 1 < args.size()) {
      if (!parseUnsigned(args[++i], maxThreads)) {
        std::cerr << "kestrin bundle: --max-thread needs a whole number, not \"" << args[i]
                  << "\"\n";
        return 2;
      }
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      output = args[++i];
    } else if (input.empty() && !args[i].empty() && args[i][0] != '-') {
      input = args[i];
    } else {
      std::cerr << usageLine;
      return 2;
    }
  }
  if (input.empty()) {
    std::cerr << usageLine;
    return 2;
  }
  kst::ImportResult imported = kst::importGraph(input);
  if (!imported.graph) {
    std::cerr << "kestrin bundle: " << imported.error << "\n";
    return 1;
  }
  kst::Graph& graph = *imported.graph;
  if (!dynamic_cast<kst::LayoutProperty*>(graph.getProperty("viewLayout"))) {
    std::cerr << "kestrin bundle: " << input << " has no node positions (\"viewLayout\")\n";
    return 1;
  }
  auto* layout = graph.getProperty<kst::LayoutProperty>("viewLayout");
  auto* size = graph.getProperty<kst::SizeProperty>("viewSize");
  if (!size) {
    std::cerr << "kestrin bundle: \"viewSize\" of " << input << " is not a size property\n";
    return 1;
  }
  kst::DataSet parameters;
  parameters.set("max_thread", maxThreads);
  std::string error;
  const auto start = std::chrono::steady_clock::now();
  const bool ok = graph.applyAlgorithm(kst::EdgeBundlingName, error, &parameters);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok) {
    std::cerr << "kestrin bundle: " << error << "\n";
    return 1;
  }
  const kst::BundlingQuality quality = kst::measureBundling(graph, *layout, *size);
  const unsigned threads =
      maxThreads ? maxThreads : std::max(1u, std::thread::hardware_concurrency());
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"nodes\":%u,\"edges\":%u,\"ms\":%.1f,\"threads\":%u,\"peak_rss_mb\":%.1f,"
                "\"ink_ratio\":%.4f,\"intrusions\":%u}",
                graph.numberOfNodes(), graph.numberOfEdges(), ms, threads, kst::app::peakRssMb(),
                quality.inkRatio, quality.intrusions);
  std::cout << line << std::endl;
  if (!output.empty() && !kst::exportGraph(graph, output, error)) {
    std::cerr << "kestrin bundle: " << error << "\n";
    return 1;
  }
  return 0;
}

kst::app::KestrinCommand command(
    {"bundle", "bundle INPUT [--max-thread N] [-o OUT]  edge bundling, timed, with quality (JSON)",
     bundle});

} // namespace
