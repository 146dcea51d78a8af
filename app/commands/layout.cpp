// kestrin layout: runs one tree layout on a file, timed, and prints one JSON line with the
// timing and quality figures of the result.
#include "../Command.h"
#include "../InputOutput.h"
#include "../Suggest.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/LayoutQuality.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

using namespace kst;

struct Options {
  std::string input, algorithm, measure, output, format = "kstp";
  int repeat = 3;
};

// The algorithms this command runs: every registered tree layout.
std::vector<std::string> layoutNames() {
  kst::app::loadApplicationPlugins();
  return treeLayoutNames();
}

std::string algorithmsHelp() {
  std::string out = "Algorithms:\n";
  for (const std::string& name : layoutNames())
    out += "  " + name + "\n";
  return out;
}

std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  std::ostringstream out;
  out.precision(9);
  out << v;
  return out.str();
}

// The drawing's extent, apart from the tree's height that the line already reports.
void drawingSize(const DrawingExtent& extent, std::ostringstream& json) {
  json << ",\"drawing\":{\"width\":" << number(extent.width)
       << ",\"height\":" << number(extent.height) << "}";
}

void treemapFigures(const TreemapQuality& q, std::ostringstream& json) {
  json << ",\"ar_mean\":" << number(q.aspectMean)
       << ",\"ar_mean_weighted\":" << number(q.aspectMeanWeighted)
       << ",\"ar_p99\":" << number(q.aspectP99) << ",\"ar_max\":" << number(q.aspectMax)
       << ",\"sibling_overlaps\":" << q.siblingOverlaps
       << ",\"outside_parent\":" << q.outsideParent;
}

// The figures that fit the kind of drawing the layout makes.
void qualityFigures(const TreeLayoutTraits& traits, Graph& graph, const TreeHierarchy& tree,
                    std::ostringstream& json) {
  auto* sizes = graph.findProperty(ViewSize);
  auto* positions = graph.findProperty(ViewLayout);
  auto* polygons = graph.findProperty(ViewPolygonCoords);
  if (!positions) return;
  switch (traits.drawing) {
  case TreeDrawing::NestedBoxes:
    if (sizes) treemapFigures(measureTreemap(tree, *positions, *sizes), json);
    break;
  case TreeDrawing::NestedPolygons:
    if (polygons) treemapFigures(measurePolygonTreemap(tree, *polygons), json);
    break;
  case TreeDrawing::NodeLink: {
    const NodeLinkQuality q = measureNodeLink(tree, *positions, sizes);
    json << ",\"node_overlaps\":" << q.nodeOverlaps << ",\"edge_crossings\":" << q.edgeCrossings;
    drawingSize(q.extent, json);
    break;
  }
  case TreeDrawing::Rings: // sectors tile their rings: only the drawing's extent
    if (sizes) drawingSize(measureExtent(tree, *positions, *sizes), json);
    break;
  }
}

int runLayout(const Options& o) {
  std::string error;
  kst::app::loadApplicationPlugins();
  TreeLayoutTraits traits;
  if (!findTreeLayout(o.algorithm, traits))
    throw kst::app::UsageError(
        kst::app::unknownChoiceMessage("algorithm", o.algorithm, layoutNames()));
  ImportResult loaded = kst::app::importInput(o.input);
  if (!loaded.graph) {
    std::cerr << "kestrin layout: " << loaded.error << "\n";
    return 1;
  }
  Graph* graph = loaded.graph.get();

  DataSet params;
  std::unique_ptr<DoubleProperty> converted;
  if (!o.measure.empty()) {
    PropertyInterface* p = graph->getProperty(o.measure);
    if (!p) {
      std::vector<std::string> names;
      for (const std::string& name : graph->propertyNames())
        names.push_back(name);
      std::cerr << "kestrin layout: "
                << kst::app::unknownChoiceMessage("property", o.measure, names) << "\n";
      return 2;
    }
    auto* metric = dynamic_cast<DoubleProperty*>(p);
    if (!metric) { // read numbers out of any other property type
      converted = std::make_unique<DoubleProperty>(graph);
      for (node v : graph->nodes()) {
        double d = 0;
        if (DoubleType::fromString(d, p->getNodeStringValue(v))) converted->setNodeValue(v, d);
      }
      metric = converted.get();
    }
    params.set("metric", metric);
  }
  if (traits.leavesWorkingProperties) params.set("cleanup", true);

  std::vector<double> times;
  for (int r = 0; r < o.repeat; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = applyTreeLayout(*graph, o.algorithm, error, &params);
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) {
      std::cerr << "kestrin layout: " << o.algorithm << " failed: " << error << "\n";
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  std::vector<double> sorted = times;
  std::sort(sorted.begin(), sorted.end());

  TreeHierarchy tree;
  TreeHierarchy::build(*graph, nullptr, tree, error);
  std::ostringstream json;
  json << "{\"algorithm\":\"" << o.algorithm << "\",\"nodes\":" << tree.size()
       << ",\"leaves\":" << tree.leaves() << ",\"height\":" << tree.height
       << ",\"best_ms\":" << number(sorted.front())
       << ",\"median_ms\":" << number(sorted[sorted.size() / 2])
       << ",\"peak_rss_mb\":" << number(kst::app::peakRssMb());
  // Set by a layout that had to widen its spacing to stay exact in float coordinates.
  if (double scale = 1; params.get(SpacingScaleKey, scale))
    json << ",\"spacing_scale\":" << number(scale);
  qualityFigures(traits, *graph, tree, json);
  json << "}";
  // The graph on standard output leaves the figures to standard error.
  (o.output == "-" ? std::cerr : std::cout) << json.str() << std::endl;

  if (!o.output.empty() && !kst::app::exportOutput(*graph, o.output, o.format, error)) {
    std::cerr << "kestrin layout: " << error << "\n";
    return 1;
  }
  return 0;
}

kst::app::CommandRun declare(CLI::App& command) {
  auto o = std::make_shared<Options>();
  command.add_option("INPUT", o->input, "a tree (graph file or directory); - reads standard input")
      ->required();
  command.add_option("-a,--algorithm", o->algorithm, "the layout algorithm")->required();
  command.add_option("-m,--measure", o->measure, "property of leaf weights (numbers)");
  command.add_option("-n,--repeat", o->repeat, "runs to time")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  command.add_option("-o,--output", o->output, "write the laid-out graph (- for standard output)");
  command.add_option("--format", o->format, "format of the graph on standard output")
      ->check(CLI::IsMember(kst::app::graphOutputFormats))
      ->capture_default_str();
  command.footer([] { return algorithmsHelp(); });
  return [o] { return runLayout(*o); };
}

kst::app::KestrinCommand command(
    {.name = "layout",
     .usage = "one layout algorithm, timed, with quality figures (one JSON line)",
     .declare = declare,
     .examples = {"layout examples/tree.csv --algorithm \"Squarified Tree Map\" -o tree.kstp",
                  "layout tree.csv -a \"Bubble Tree\" --repeat 1 -o - --format json"}});

} // namespace
