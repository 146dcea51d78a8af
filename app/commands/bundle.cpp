// kestrin bundle INPUT [--max-thread N] [-o OUT]: runs "Edge bundling" on a drawn graph and
// prints one JSON line with its time and quality figures.
#include "../Command.h"
#include "../InputOutput.h"

#include <kestrin/EdgeBundling.h>
#include <kestrin/GraphIO.h>
#include <kestrin/Parallel.h>
#include <kestrin/VisualProperties.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>

namespace {

// The parser writes straight into these fields, so the initial values are what bundle sees for
// each option left out.
struct Options {
  std::string input, output, format = "kstp";
  unsigned maxThreads = 0;
};

int bundle(const Options& o) {
  using kst::app::commandFailed;
  // imported owns the graph, and graph, layout and size all point into it, so it has to outlive
  // the final write.
  kst::ImportResult imported = kst::app::importInput(o.input);
  if (!imported.graph) return commandFailed("bundle", imported.error);
  kst::Graph& graph = *imported.graph;
  auto* layout = graph.findProperty(kst::ViewLayout);
  if (!layout) return commandFailed("bundle", o.input + " has no node positions (\"viewLayout\")");
  auto* size = graph.getProperty(kst::ViewSize);
  if (!size)
    return commandFailed("bundle", "\"viewSize\" of " + o.input + " is not a size property");
  kst::DataSet parameters;
  parameters.set("max_thread", o.maxThreads);
  std::string error;
  // Only applyAlgorithm runs between the two clock readings, so import, measuring and writing stay
  // out of "ms". The clock is steady, so a change of the system time cannot distort the figure.
  const auto start = std::chrono::steady_clock::now();
  const bool ok = graph.applyAlgorithm(kst::EdgeBundlingName, error, &parameters);
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!ok) return commandFailed("bundle", error);
  const kst::BundlingQuality quality = kst::measureBundling(graph, *layout, *size);
  const unsigned threads = kst::threadCount(o.maxThreads);
  // snprintf cuts the text at 511 characters; a longer set of figures needs a larger buffer, or
  // the closing brace is lost.
  char line[512];
  std::snprintf(line, sizeof line,
                "{\"nodes\":%u,\"edges\":%u,\"ms\":%.1f,\"threads\":%u,\"peak_rss_mb\":%.1f,"
                "\"ink_ratio\":%.4f,\"intrusions\":%u}",
                graph.numberOfNodes(), graph.numberOfEdges(), ms, threads, kst::app::peakRssMb(),
                quality.inkRatio, quality.intrusions);
  // The figures go out before the graph is written, so they are printed even when the write fails;
  // the exit status is then the write's.
  kst::app::printFigures(line, o.output);
  return kst::app::writeGraphOutput("bundle", graph, o.output, o.format, imported.views);
}

kst::app::CommandRun declare(CLI::App& command) {
  // Parsing happens after declare has returned, so the fields the parser refers to must live on
  // the heap; the returned lambda shares their ownership and keeps them until the run.
  auto o = std::make_shared<Options>();
  command
      .add_option("INPUT", o->input,
                  "a drawn graph (positions in \"viewLayout\"); - reads "
                  "standard input")
      ->required();
  command.add_option("--max-thread", o->maxThreads,
                     "worker threads (0: the default; at most every core)");
  command.add_option("-o,--output", o->output, "write the bundled graph (- for standard output)");
  command.add_option("--format", o->format, "format of the graph on standard output")
      ->check(CLI::IsMember(kst::app::graphOutputFormats))
      ->capture_default_str();
  return [o] { return bundle(*o); };
}

kst::app::KestrinCommand
    command({.name = "bundle",
             .usage = "edge bundling, timed, with quality figures (one JSON line)",
             .declare = declare,
             .examples = {"bundle tree.kstp -o bundled.kstp", "bundle tree.kstp --max-thread 1"}});

} // namespace
