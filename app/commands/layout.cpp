// kestrin layout: runs one tree layout on a file, timed, and prints one JSON line with the
// timing and quality figures of the result.
#include "../Command.h"
#include "../InputOutput.h"
#include "../Suggest.h"

#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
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
#include <random>
#include <sstream>
#include <unordered_map>

namespace {

using namespace kst;

struct Options {
  std::string input, algorithm, measure, output, format = "kstp";
  int repeat = 3;
};

// The algorithms this command runs: the layout plug-ins and the general tree layouts.
std::vector<std::string> layoutNames() {
  kst::app::loadApplicationPlugins();
  std::vector<std::string> names;
  for (const PluginInformation* p : PluginLister::instance()->plugins())
    if (p->category() == "Layout" || p->name() == SunBurstName || p->name() == "Geo Treemap")
      names.push_back(p->name());
  return names;
}

std::string algorithmsHelp() {
  std::string out = "Algorithms:\n";
  for (const std::string& name : layoutNames())
    out += "  " + name + "\n";
  return out;
}

struct Box {
  double x0, y0, x1, y1;
};

// Pairs of boxes that overlap by more than `tol` in both directions, found with a uniform
// grid; a pair is counted in the one cell holding the lower corner of its intersection.
template <typename SameGroup>
size_t countOverlaps(const std::vector<Box>& boxes, double tol, SameGroup&& related) {
  if (boxes.size() < 2) return 0;
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300, area = 0;
  for (const Box& b : boxes) {
    x0 = std::min(x0, b.x0), y0 = std::min(y0, b.y0);
    x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    area += (b.x1 - b.x0) * (b.y1 - b.y0);
  }
  const double extent = std::max(x1 - x0, y1 - y0);
  if (!(extent > 0)) return 0;
  double cell = std::sqrt(std::max(area, extent * extent * 1e-12) / double(boxes.size())) * 2;
  cell = std::max(cell, extent / 4096);
  const int64_t columns = int64_t((x1 - x0) / cell) + 1;
  std::unordered_map<int64_t, std::vector<uint32_t>> grid;
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const Box& b = boxes[i];
    const int64_t cx0 = int64_t((b.x0 - x0) / cell), cx1 = int64_t((b.x1 - x0) / cell);
    const int64_t cy0 = int64_t((b.y0 - y0) / cell), cy1 = int64_t((b.y1 - y0) / cell);
    if ((cx1 - cx0 + 1) * (cy1 - cy0 + 1) > 4096) continue; // a huge box: not drawn as a node
    for (int64_t cy = cy0; cy <= cy1; ++cy)
      for (int64_t cx = cx0; cx <= cx1; ++cx)
        grid[cy * columns + cx].push_back(i);
  }
  size_t count = 0;
  for (auto& [key, members] : grid) {
    for (size_t a = 0; a < members.size(); ++a)
      for (size_t b = a + 1; b < members.size(); ++b) {
        const Box &p = boxes[members[a]], &q = boxes[members[b]];
        const double ix0 = std::max(p.x0, q.x0), iy0 = std::max(p.y0, q.y0);
        if (std::min(p.x1, q.x1) - ix0 <= tol || std::min(p.y1, q.y1) - iy0 <= tol) continue;
        if (!related(members[a], members[b])) continue;
        const int64_t own = int64_t((iy0 - y0) / cell) * columns + int64_t((ix0 - x0) / cell);
        if (own == key) ++count;
      }
  }
  return count;
}

bool crosses(const Box& s, const Box& t) { // segments (x0, y0)-(x1, y1)
  auto orient = [](double ax, double ay, double bx, double by, double cx, double cy) {
    const double v = (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
  };
  if (std::max(s.x0, s.x1) < std::min(t.x0, t.x1) || std::max(t.x0, t.x1) < std::min(s.x0, s.x1) ||
      std::max(s.y0, s.y1) < std::min(t.y0, t.y1) || std::max(t.y0, t.y1) < std::min(s.y0, s.y1))
    return false;
  const int d1 = orient(t.x0, t.y0, t.x1, t.y1, s.x0, s.y0);
  const int d2 = orient(t.x0, t.y0, t.x1, t.y1, s.x1, s.y1);
  const int d3 = orient(s.x0, s.y0, s.x1, s.y1, t.x0, t.y0);
  const int d4 = orient(s.x0, s.y0, s.x1, s.y1, t.x1, t.y1);
  return d1 * d2 < 0 && d3 * d4 < 0;
}

std::string number(double v) {
  if (!std::isfinite(v)) return "null";
  std::ostringstream out;
  out.precision(9);
  out << v;
  return out.str();
}

// The drawing's extent, apart from the tree's height that the line already reports.
void drawingSize(double width, double height, std::ostringstream& json) {
  json << ",\"drawing\":{\"width\":" << number(width) << ",\"height\":" << number(height) << "}";
}

void treemapFigures(const TreeHierarchy& tree, const LayoutProperty& layout,
                    const SizeProperty& sizes, std::ostringstream& json) {
  const size_t n = tree.size();
  std::vector<Box> boxes(n);
  for (size_t i = 0; i < n; ++i) {
    const Coord& c = layout.getNodeValue(tree.nodes[i]);
    const Size& s = sizes.getNodeValue(tree.nodes[i]);
    boxes[i] = {c.x - s.w / 2.0, c.y - s.h / 2.0, c.x + s.w / 2.0, c.y + s.h / 2.0};
  }
  std::vector<double> ratios;
  double sum = 0, weighted = 0, areaSum = 0;
  for (uint32_t i = 0; i < n; ++i) {
    if (!tree.isLeaf(i)) continue;
    const double w = boxes[i].x1 - boxes[i].x0, h = boxes[i].y1 - boxes[i].y0;
    if (!(w > 0 && h > 0)) continue;
    const double r = std::max(w / h, h / w);
    ratios.push_back(r);
    sum += r;
    weighted += r * w * h;
    areaSum += w * h;
  }
  std::sort(ratios.begin(), ratios.end());
  const double scale = std::max(boxes[0].x1 - boxes[0].x0, boxes[0].y1 - boxes[0].y0);
  const double tol = 1e-6 * scale;
  size_t outside = 0;
  for (size_t i = 1; i < n; ++i) {
    const Box &c = boxes[i], &p = boxes[tree.parent[i]];
    if (c.x0 < p.x0 - tol || c.y0 < p.y0 - tol || c.x1 > p.x1 + tol || c.y1 > p.y1 + tol) ++outside;
  }
  // Siblings must not overlap (a child lies inside its parent by design): each sibling
  // group is checked on its own, so nesting depth costs nothing.
  size_t overlaps = 0;
  std::vector<Box> group;
  for (uint32_t v = 0; v < n; ++v) {
    if (tree.childCount(v) < 2) continue;
    group.assign(boxes.begin() + tree.childBegin[v], boxes.begin() + tree.childBegin[v + 1]);
    overlaps += countOverlaps(group, tol, [](uint32_t, uint32_t) { return true; });
  }
  const size_t m = ratios.size();
  json << ",\"ar_mean\":" << number(m ? sum / double(m) : 0)
       << ",\"ar_mean_weighted\":" << number(areaSum > 0 ? weighted / areaSum : 0)
       << ",\"ar_p99\":" << number(m ? ratios[std::min(m - 1, size_t(0.99 * double(m)))] : 0)
       << ",\"ar_max\":" << number(m ? ratios.back() : 0) << ",\"sibling_overlaps\":" << overlaps
       << ",\"outside_parent\":" << outside;
}

void nodeLinkFigures(const TreeHierarchy& tree, const LayoutProperty& layout,
                     const SizeProperty* sizes, std::ostringstream& json) {
  const size_t n = tree.size();
  std::vector<Box> boxes(n);
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (size_t i = 0; i < n; ++i) {
    const Coord& c = layout.getNodeValue(tree.nodes[i]);
    const Size s = sizes ? sizes->getNodeValue(tree.nodes[i]) : Size(1, 1, 1);
    boxes[i] = {c.x - s.w / 2.0, c.y - s.h / 2.0, c.x + s.w / 2.0, c.y + s.h / 2.0};
    x0 = std::min(x0, boxes[i].x0), y0 = std::min(y0, boxes[i].y0);
    x1 = std::max(x1, boxes[i].x1), y1 = std::max(y1, boxes[i].y1);
  }
  const size_t overlaps = countOverlaps(boxes, 1e-6, [](uint32_t, uint32_t) { return true; });
  std::vector<Box> edges;
  edges.reserve(n);
  for (size_t i = 1; i < n; ++i) {
    const Coord &a = layout.getNodeValue(tree.nodes[tree.parent[i]]),
                &b = layout.getNodeValue(tree.nodes[i]);
    edges.push_back({a.x, a.y, b.x, b.y});
  }
  // Exact below 20000 edges; above, a fixed sample of edges against all of them.
  const size_t m = edges.size();
  const bool sampled = m > 20000;
  std::vector<size_t> probes;
  if (sampled) {
    std::mt19937_64 rng(42);
    for (int k = 0; k < 1000; ++k)
      probes.push_back(size_t(rng() % m));
  } else {
    for (size_t k = 0; k < m; ++k)
      probes.push_back(k);
  }
  size_t crossings = 0;
  for (size_t p : probes)
    for (size_t q = sampled ? 0 : p + 1; q < m; ++q)
      if (q != p && crosses(edges[p], edges[q])) ++crossings;
  json << ",\"node_overlaps\":" << overlaps << ",\"edge_crossings\":" << crossings;
  if (sampled) json << ",\"edge_crossings_sampled_edges\":" << probes.size();
  drawingSize(x1 - x0, y1 - y0, json);
}

void extentFigures(const TreeHierarchy& tree, const LayoutProperty& layout,
                   const SizeProperty& sizes, std::ostringstream& json) {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (node v : tree.nodes) {
    const Coord& c = layout.getNodeValue(v);
    const Size& s = sizes.getNodeValue(v);
    x0 = std::min(x0, c.x - s.w / 2.0), x1 = std::max(x1, c.x + s.w / 2.0);
    y0 = std::min(y0, c.y - s.h / 2.0), y1 = std::max(y1, c.y + s.h / 2.0);
  }
  drawingSize(x1 - x0, y1 - y0, json);
}

int runLayout(const Options& o) {
  std::string error;
  kst::app::loadApplicationPlugins();
  const bool general = o.algorithm == SunBurstName || o.algorithm == "Geo Treemap";
  if (!PluginLister::instance()->pluginExists(o.algorithm))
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
  if (o.algorithm == "Geo Treemap") params.set("cleanup", true);

  LayoutProperty* layout = graph->getProperty<LayoutProperty>("viewLayout");
  std::vector<double> times;
  for (int r = 0; r < o.repeat; ++r) {
    const auto start = std::chrono::steady_clock::now();
    const bool ok =
        general ? graph->applyAlgorithm(o.algorithm, error, &params)
                : graph->applyPropertyAlgorithm(o.algorithm, layout, error, nullptr, &params);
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
  auto* sizes = dynamic_cast<SizeProperty*>(graph->getProperty("viewSize"));
  auto* positions = dynamic_cast<LayoutProperty*>(graph->getProperty("viewLayout"));
  if (positions && sizes && (o.algorithm == SquarifiedTreeMapName || o.algorithm == "Geo Treemap"))
    treemapFigures(tree, *positions, *sizes, json);
  else if (positions && !general)
    nodeLinkFigures(tree, *positions, sizes, json);
  else if (positions && sizes) // sectors tile their rings: only the drawing's extent
    extentFigures(tree, *positions, *sizes, json);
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
