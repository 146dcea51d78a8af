// kestrin layout: runs one tree layout on a file, timed, and prints one JSON line with the
// timing and quality figures of the result.
#include "../Command.h"
#include "../InputOutput.h"
#include "../Numbers.h"
#include "../Suggest.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/LayoutQuality.h>
#include <kestrin/Property.h>
#include <kestrin/SpanningTree.h>
#include <kestrin/TreeHierarchy.h>
#include <kestrin/TreeLayouts.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

using namespace kst;

// Filled by the options in declare() and read by runLayout(). An empty string means the option was
// not given; repeat is held to 1 or more by its range check, which the timing code relies on.
struct Options {
  std::string input, algorithm, measure, output, format = "kstp", root;
  std::vector<std::string> params;
  bool spanningTree = false;
  int repeat = 3;
};

// Goes to standard error, so warnings never mix with the JSON line or with a graph written to
// standard output.
void warn(const std::string& message) {
  std::cerr << "kestrin layout: warning: " << message << "\n";
}

// The algorithms this command runs: every registered tree layout.
std::vector<std::string> layoutNames() {
  kst::app::loadApplicationPlugins();
  return treeLayoutNames();
}

// Uses the stream's default of six significant digits, which keeps ranges readable: 0.5 stays
// "0.5" and 1000000 becomes "1e+06". The JSON figures use number() instead, for more digits.
std::string shortNumber(double v) {
  std::ostringstream out;
  out << v;
  return out.str();
}

// Each algorithm with the parameters it declares, their defaults and ranges.
std::string algorithmsHelp() {
  std::string out = "Algorithms, and the parameters each takes with --param NAME=VALUE:\n";
  for (const std::string& name : layoutNames()) {
    out += "  " + name + "\n";
    TreeLayoutTraits traits;
    if (!findTreeLayout(name, traits)) continue;
    for (const TreeLayoutParameter& p : traits.parameters) {
      std::string range;
      // A parameter with choices lists them, as in "a | b"; its min and max are then not shown,
      // just as setParameters() does not check them.
      if (!p.choices.empty()) {
        for (const std::string& c : p.choices)
          range += (range.empty() ? "" : " | ") + c;
      } else {
        range = (p.integer ? "integer " : "") + shortNumber(p.min) + " to " + shortNumber(p.max);
      }
      out += "      " + p.name + "=" + p.defaultValue + "  " + p.help + " (" + range + ")\n";
    }
  }
  return out;
}

// Sets the --param NAME=VALUE settings into `params`, checked against what the algorithm
// declares; a bad one is a usage error naming the valid names or values.
void setParameters(const std::string& algorithm, const TreeLayoutTraits& traits,
                   const std::vector<std::string>& settings, DataSet& params) {
  std::vector<std::string> names;
  for (const TreeLayoutParameter& p : traits.parameters)
    names.push_back(p.name);
  for (const std::string& setting : settings) {
    const size_t eq = setting.find('=');
    const std::string name = setting.substr(0, eq);
    const auto declared =
        std::find_if(traits.parameters.begin(), traits.parameters.end(),
                     [&](const TreeLayoutParameter& p) { return p.name == name; });
    if (declared == traits.parameters.end())
      throw kst::app::UsageError(
          "--param: " + kst::app::unknownChoiceMessage("parameter of " + algorithm, name, names));
    if (eq == std::string::npos)
      throw kst::app::UsageError("--param " + name + ": give a value, as in " + name + "=" +
                                 declared->defaultValue);
    const std::string value = setting.substr(eq + 1);
    if (!declared->choices.empty()) {
      if (std::find(declared->choices.begin(), declared->choices.end(), value) ==
          declared->choices.end())
        throw kst::app::UsageError(
            "--param " + name + ": " +
            kst::app::unknownChoiceMessage("value", value, declared->choices));
      params.set(name, value);
      continue;
    }
    double v = 0;
    if (!kst::app::readNumber(value, v) || !(v >= declared->min && v <= declared->max) ||
        (declared->integer && v != std::floor(v)))
      throw kst::app::UsageError("--param " + name + ": \"" + value + "\" is not " +
                                 (declared->integer ? "an integer" : "a number") + " from " +
                                 shortNumber(declared->min) + " to " + shortNumber(declared->max));
    if (declared->integer)
      params.set(name, unsigned(v));
    else
      params.set(name, v);
  }
}

// The leaf weights from --measure: the property itself when it holds numbers, its values
// read as numbers otherwise. Warns about values that are not numbers and about negative or
// NaN ones, which count as 0.
DoubleProperty* leafWeights(Graph& graph, PropertyInterface& p, const std::string& name,
                            std::unique_ptr<DoubleProperty>& converted) {
  // A property that already holds doubles is used directly and `converted` stays empty. Otherwise
  // the returned pointer belongs to `converted`, so the caller must keep that alive as long as the
  // weights are in use.
  auto* metric = dynamic_cast<DoubleProperty*>(&p);
  size_t unreadable = 0, leaves = 0;
  if (!metric) {
    converted = std::make_unique<DoubleProperty>(&graph);
    for (node v : graph.nodes()) {
      // Only leaves, the nodes without outgoing edges, are converted. One whose text does not
      // parse keeps the new property's default.
      if (graph.outdeg(v) != 0) continue;
      double d = 0;
      if (DoubleType::fromString(d, p.getNodeStringValue(v)))
        converted->setNodeValue(v, d);
      else
        ++unreadable;
    }
    metric = converted.get();
  }
  // This second pass runs for both kinds of property and also counts the leaves, which is why the
  // warnings wait until after it. Values are only counted here, not changed.
  size_t clamped = 0;
  for (node v : graph.nodes()) {
    if (graph.outdeg(v) != 0) continue;
    ++leaves;
    const double d = metric->getNodeValue(v);
    if (d < 0 || std::isnan(d) || std::isinf(d)) ++clamped;
  }
  if (unreadable)
    warn(std::to_string(unreadable) + " of " + std::to_string(leaves) + " leaf values of \"" +
         name + "\" (" + p.getTypename() + ") are not numbers; they weigh 0");
  if (clamped)
    warn(std::to_string(clamped) + " leaf weights of \"" + name +
         "\" are negative, infinite or NaN; they count as 0");
  return metric;
}

// Warns about node sizes (ViewSize) that a layout spacing by them counts as 0.
void checkNodeSizes(Graph& graph) {
  const SizeProperty* sizes = graph.findProperty(ViewSize);
  if (!sizes) return;
  size_t clamped = 0;
  // Negating the whole condition catches NaN and infinities along with negative sizes; a size of 0
  // is accepted.
  auto bad = [](float v) { return !(std::isfinite(v) && v >= 0); };
  for (node v : graph.nodes()) {
    const Size& s = sizes->getNodeValue(v);
    // A node counts once even when both its width and height are bad.
    if (bad(s.w) || bad(s.h)) ++clamped;
  }
  if (clamped)
    warn(std::to_string(clamped) + " node sizes (" + ViewSize.name +
         ") are negative or NaN; they count as 0");
}

// The root given by --root: a value of the "id" property, or a node number.
node findRoot(Graph& graph, const std::string& id) {
  // Values of "id" win over node numbers: with --root 7, a node whose id is "7" is taken even if
  // it is node number 3. The first match in node order is used when ids repeat.
  if (auto* ids = graph.getProperty("id"))
    for (node v : graph.nodes())
      if (ids->getNodeStringValue(v) == id) return v;
  char* end = nullptr;
  const unsigned long n = std::strtoul(id.c_str(), &end, 10);
  // The whole text must be digits that strtoul can read to the end. The limit is tested before the
  // cast, because 4294967296 would otherwise wrap to node 0. Anything unusable ends in the invalid
  // node below, which the caller tests with isValid().
  if (!id.empty() && *end == '\0' && n <= UINT32_MAX && graph.isElement(node(uint32_t(n))))
    return node(uint32_t(n));
  return node();
}

// Copies the properties the layout wrote on the spanning tree back to the graph's nodes.
void copyBack(const SpanningTree& tree, Graph& graph) {
  const std::vector<node>& own = tree.graph->nodes();
  for (const std::string& name : tree.graph->localPropertyNames()) {
    PropertyInterface* from = tree.graph->getLocalProperty(name);
    PropertyInterface* to = graph.getLocalProperty(name, from->getTypename());
    if (!to) {
      warn("the graph's property \"" + name + "\" has another type; the layout's is left out");
      continue;
    }
    for (size_t k = 0; k < own.size(); ++k)
      to->setNodeStringValue(tree.original[k], from->getNodeStringValue(own[k]));
  }
  // What the layout drew, so that a picture of the graph needs no guess from its geometry.
  for (const char* key : {DrawingKindKey, DepthAxisKey})
    if (std::string value; tree.graph->getAttribute(key, value)) graph.setAttribute(key, value);
}

// JSON has no infinity or NaN, so those become null. Nine significant digits are kept: a third
// prints as 0.333333333.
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
  // Figures need the properties the layout wrote. Without positions nothing is added, and a
  // drawing whose own property is missing adds nothing either, so the JSON line stays valid but
  // shorter. Node-link drawings are measured even without sizes.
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
    // null: too crowded to count in a few hundred tests per node.
    auto count = [](const std::optional<size_t>& c) {
      return c ? std::to_string(*c) : std::string("null");
    };
    json << ",\"node_overlaps\":" << count(q.nodeOverlaps)
         << ",\"edge_crossings\":" << count(q.edgeCrossings);
    drawingSize(q.extent, json);
    break;
  }
  case TreeDrawing::Rings: // sectors tile their rings: only the drawing's extent
    if (sizes) drawingSize(measureExtent(tree, *positions, *sizes), json);
    break;
  }
}

// The --measure property; reports a missing one with the names there are.
bool findMeasure(Graph& graph, const std::string& name, PropertyInterface*& measured) {
  measured = nullptr;
  if (name.empty()) return true;
  measured = graph.getProperty(name);
  if (measured) return true;
  std::vector<std::string> names;
  for (const std::string& n : graph.propertyNames())
    names.push_back(n);
  std::cerr << "kestrin layout: " << kst::app::unknownChoiceMessage("property", name, names)
            << "\n";
  return false;
}

// The breadth-first spanning tree of the graph, from --root or the node of highest degree,
// with copies of the leaf weights and node sizes; `measured` becomes the tree's copy. The exit
// status on failure, else 0.
int spanningTreeOf(Graph& graph, const Options& o, PropertyInterface*& measured,
                   SpanningTree& spanning) {
  const node root = o.root.empty() ? highestDegreeNode(graph) : findRoot(graph, o.root);
  if (!root.isValid()) {
    std::cerr << "kestrin layout: "
              << (o.root.empty() ? "the graph is empty"
                                 : "no node \"" + o.root +
                                       "\" (--root takes a value of \"id\" or a node number)")
              << "\n";
    return o.root.empty() ? 1 : 2;
  }
  spanning = breadthFirstTree(graph, root);
  Graph* laid = spanning.graph.get();
  if (size_t left = graph.numberOfNodes() - spanning.original.size())
    warn(std::to_string(left) + " nodes not connected to the root are left out");
  std::vector<PropertyInterface*> copied;
  if (measured) copied.push_back(measured);
  if (PropertyInterface* sizes = graph.getProperty(ViewSize.name)) copied.push_back(sizes);
  for (PropertyInterface* from : copied) {
    PropertyInterface* to = laid->getLocalProperty(from->getName(), from->getTypename());
    const std::vector<node>& own = laid->nodes();
    for (size_t k = 0; k < own.size(); ++k)
      to->setNodeStringValue(own[k], from->getNodeStringValue(spanning.original[k]));
    if (from == measured) measured = to;
  }
  return 0;
}

// Runs the layout --repeat times; the time of each run in milliseconds, or nothing (and the
// failure reported) when a run fails.
std::optional<std::vector<double>> timedRuns(Graph& laid, const Options& o, DataSet& params) {
  std::vector<double> times;
  std::string error;
  for (int r = 0; r < o.repeat; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok = applyTreeLayout(laid, o.algorithm, error, &params);
    const auto stop = std::chrono::steady_clock::now();
    if (!ok) {
      std::cerr << "kestrin layout: " << o.algorithm << " failed: " << error;
      if (error.find("not a tree") != std::string::npos)
        std::cerr << " (--spanning-tree lays out its breadth-first spanning tree)";
      std::cerr << "\n";
      return std::nullopt;
    }
    times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
  }
  return times;
}

// The command's JSON line: the tree's size, the best and median times, memory, and the
// quality figures of the drawing.
std::string figuresLine(const Options& o, const TreeLayoutTraits& traits, Graph& laid,
                        std::vector<double> times, const DataSet& params) {
  std::sort(times.begin(), times.end());
  std::string error;
  TreeHierarchy tree;
  TreeHierarchy::build(laid, nullptr, tree, error);
  std::ostringstream json;
  json << "{\"algorithm\":\"" << o.algorithm << "\",\"nodes\":" << tree.size()
       << ",\"leaves\":" << tree.leaves() << ",\"height\":" << tree.height
       << ",\"best_ms\":" << number(times.front())
       << ",\"median_ms\":" << number(times[times.size() / 2])
       << ",\"peak_rss_mb\":" << number(kst::app::peakRssMb());
  // Set by a layout that had to widen its spacing to stay exact in float coordinates.
  if (double scale = 1; params.get(SpacingScaleKey, scale))
    json << ",\"spacing_scale\":" << number(scale);
  qualityFigures(traits, laid, tree, json);
  json << "}";
  return json.str();
}

int runLayout(const Options& o) {
  kst::app::loadApplicationPlugins();
  TreeLayoutTraits traits;
  if (!findTreeLayout(o.algorithm, traits))
    throw kst::app::UsageError(
        kst::app::unknownChoiceMessage("algorithm", o.algorithm, layoutNames()));
  DataSet params;
  setParameters(o.algorithm, traits, o.params, params);
  if (!o.root.empty() && !o.spanningTree)
    throw kst::app::UsageError("--root needs --spanning-tree");
  ImportResult loaded = kst::app::importInput(o.input);
  if (!loaded.graph) return kst::app::commandFailed("layout", loaded.error);
  Graph* graph = loaded.graph.get();
  PropertyInterface* measured = nullptr;
  if (!findMeasure(*graph, o.measure, measured)) return 2;

  // The graph laid out: the input, or its breadth-first spanning tree.
  SpanningTree spanning;
  Graph* laid = graph;
  if (o.spanningTree) {
    if (const int status = spanningTreeOf(*graph, o, measured, spanning)) return status;
    laid = spanning.graph.get();
  }

  std::unique_ptr<DoubleProperty> converted;
  if (measured && !traits.usesMetric)
    warn(o.algorithm + " does not weigh leaves: --measure is ignored");
  else if (measured)
    params.set("metric", leafWeights(*laid, *measured, o.measure, converted));
  if (traits.usesNodeSizes) checkNodeSizes(*laid);
  if (traits.leavesWorkingProperties) params.set("cleanup", true);

  const std::optional<std::vector<double>> times = timedRuns(*laid, o, params);
  if (!times) return 1;
  kst::app::printFigures(figuresLine(o, traits, *laid, *times, params), o.output);
  if (o.spanningTree) copyBack(spanning, *graph);
  return kst::app::writeGraphOutput("layout", *graph, o.output, o.format, loaded.views);
}

kst::app::CommandRun declare(CLI::App& command) {
  // Shared between the option bindings, which fill it during parsing, and the returned function,
  // which runs afterwards.
  auto o = std::make_shared<Options>();
  command.add_option("INPUT", o->input, "a tree (graph file or directory); - reads standard input")
      ->required();
  command.add_option("-a,--algorithm", o->algorithm, "the layout algorithm")->required();
  command.add_option("-m,--measure", o->measure, "property of leaf weights (numbers)");
  command.add_option("-p,--param", o->params,
                     "NAME=VALUE: a parameter of the algorithm (see the list below)");
  command.add_flag("--spanning-tree", o->spanningTree,
                   "lay out a graph that is not a tree by its breadth-first spanning tree");
  command.add_option("--root", o->root,
                     "root of the spanning tree: an \"id\" value or a node number (default: "
                     "the node of highest degree)");
  command.add_option("-n,--repeat", o->repeat, "runs to time")
      ->check(CLI::Range(1, 100000))
      ->capture_default_str();
  command.add_option("-o,--output", o->output, "write the laid-out graph (- for standard output)");
  command.add_option("--format", o->format, "format of the graph on standard output")
      ->check(CLI::IsMember(kst::app::graphOutputFormats))
      ->capture_default_str();
  // Given as a function so that plug-ins are loaded for the list only when help is printed, not
  // each time the command is declared.
  command.footer([] { return algorithmsHelp(); });
  return [o] { return runLayout(*o); };
}

kst::app::KestrinCommand command(
    {.name = "layout",
     .usage = "one layout algorithm, timed, with quality figures (one JSON line)",
     .declare = declare,
     .examples = {"layout examples/tree.csv --algorithm \"Squarified Tree Map\" -o tree.kstp",
                  "layout tree.csv -a \"Bubble Tree\" --repeat 1 -o - --format json",
                  "layout tree.csv -a \"Improved Walker\" --param orientation=left-right",
                  "layout flows.dot -a \"Tree Radial\" --spanning-tree --root ports0"}});

} // namespace
