/*
 * Colours a graph's nodes by branch or by property value, and returns the legend that goes with
 * the colours. Branches and text values are grouped, ranked by size and given palette colours in
 * that order, with one shared colour for groups beyond the palette; branch colours also lighten
 * with depth. Numeric properties are spread over a continuous scale instead. The painters go over
 * the nodes twice, because sizes, deepest level or value range must be known before the first
 * colour is written to the ViewColor property.
 */
#include <kestrin/ColorMapping.h>

#include "BranchWalk.h"

#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <memory>
#include <numeric>
#include <unordered_map>

namespace kst {

namespace {

// The lightening of a node `depth` levels below its branch's top (0 at the top), in a
// hierarchy whose deepest branch node is `deepest` levels below: at most 0.15 per level
// and 0.6 in all, so that deep trees still show their levels and nothing turns white.
double lightening(uint32_t depth, uint32_t deepest) {
  // Up to four levels the first bound applies, beyond that the second: with deepest 2, depth 2
  // gives 0.3; with deepest 10, depth 5 gives 0.3 and depth 10 gives 0.6.
  if (depth == 0 || deepest == 0) return 0;
  return std::min(0.15 * depth, 0.6 * double(depth) / double(deepest));
}

// Blends in double, since the difference of two channels can be negative, and keeps the alpha of
// c. With t in [0, 1] each channel stays within a byte: 78 towards 255 at 0.3 gives 131.
Color mix(const Color& c, const Color& with, double t) {
  auto channel = [t](uint8_t a, uint8_t b) {
    return uint8_t(std::lround(double(a) + (double(b) - double(a)) * t));
  };
  return Color(channel(c.r, with.r), channel(c.g, with.g), channel(c.b, with.b), c.a);
}

// The colour of each rank (0 the largest) among `count` ranked groups, and the legend
// entries naming them.
Color rankColor(size_t rank) {
  const auto& palette = categoricalPalette();
  return rank < palette.size() ? palette[rank] : OtherColor;
}

void addRankedEntries(ColorLegend& legend, const std::vector<std::string>& rankedNames) {
  // The limit matches rankColor, so each palette colour stands for one group: 12 names give nine
  // entries and a single "other".
  const size_t shown = std::min(rankedNames.size(), categoricalPalette().size());
  for (size_t r = 0; r < shown; ++r)
    legend.entries.emplace_back(rankedNames[r], rankColor(r));
  if (rankedNames.size() > shown) legend.entries.emplace_back("other", OtherColor);
}

// Ranks of groups by decreasing size, ties in first-seen order: rank[group].
std::vector<uint32_t> rankBySize(const std::vector<size_t>& sizes) {
  std::vector<uint32_t> order(sizes.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(),
                   [&](uint32_t a, uint32_t b) { return sizes[a] > sizes[b]; });
  std::vector<uint32_t> rank(sizes.size());
  // Inverts the sorted order: sizes 5, 9, 2, 7 sort as groups 1, 3, 0, 2, which gives the ranks 2,
  // 0, 3, 1.
  for (uint32_t r = 0; r < order.size(); ++r)
    rank[order[r]] = r;
  return rank;
}

// The walk must come from this same graph, as its vectors are read by node id. Nodes without a
// branch, such as a single root, get the neutral colour and count towards neither sizes nor depth.
ColorLegend paintBranches(Graph& graph, const BranchWalk& walk, std::string title) {
  ColorLegend legend;
  legend.title = std::move(title);
  std::vector<size_t> sizes(walk.branchNames.size(), 0);
  uint32_t deepest = 0;
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const uint32_t b = walk.branch[n.id];
    if (b == NoBranch) continue;
    ++sizes[b];
    deepest = std::max(deepest, walk.depth[n.id]);
  }
  const std::vector<uint32_t> rank = rankBySize(sizes);
  ColorProperty* colors = graph.getProperty(ViewColor);
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const uint32_t b = walk.branch[n.id];
    if (b == NoBranch) {
      colors->setNodeValue(n, NeutralColor);
      continue;
    }
    const Color base = rankColor(rank[b]);
    colors->setNodeValue(n, mix(base, Color(255, 255, 255), lightening(walk.depth[n.id], deepest)));
  }
  // Ranks are a permutation of the branches, so every slot is filled exactly once.
  std::vector<std::string> ranked(walk.branchNames.size());
  for (size_t b = 0; b < ranked.size(); ++b)
    ranked[rank[b]] = walk.branchNames[b];
  addRankedEntries(legend, ranked);
  return legend;
}

// Four significant digits keep legend texts short: 1234567 becomes 1.235e+06.
std::string tick(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4g", v);
  return text;
}

template <typename P> ColorLegend paintNumbers(Graph& graph, const P& values) {
  ColorLegend legend;
  legend.numeric = true;
  double lo = std::numeric_limits<double>::infinity(), hi = -lo;
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const double v = double(values.getNodeValue(n));
    // One infinite value would flatten the scale for all others, so only finite values set the
    // range.
    if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  }
  // Without a finite value lo is still above hi; the legend then shows a plain 0.
  if (!(lo <= hi)) lo = hi = 0;
  legend.min = lo, legend.max = hi;
  ColorProperty* colors = graph.getProperty(ViewColor);
  for (node n : graph.nodes()) {
    if (!n.isValid()) continue;
    const double v = double(values.getNodeValue(n));
    // Equal values have no range to divide by and take the middle of the scale.
    const double t = hi > lo ? (v - lo) / (hi - lo) : 0.5;
    colors->setNodeValue(n, std::isfinite(v) ? viridis(t) : OtherColor);
  }
  constexpr int Ticks = 5;
  for (int k = 0; k < Ticks; ++k) {
    const double t = double(k) / (Ticks - 1);
    // A range from 10 to 30 gives the ticks 10, 15, 20, 25 and 30; a single value gives just one,
    // in the same middle colour as the nodes.
    if (hi > lo || k == 0)
      legend.entries.emplace_back(tick(lo + (hi - lo) * t), viridis(hi > lo ? t : 0.5));
  }
  return legend;
}

ColorLegend paintCategories(Graph& graph, const PropertyInterface& values) {
  ColorLegend legend;
  std::unordered_map<std::string, uint32_t> index;
  std::vector<std::string> names;
  std::vector<size_t> sizes;
  std::vector<uint32_t> category;
  const std::vector<node>& nodes = graph.nodes();
  category.reserve(nodes.size());
  for (node n : nodes) {
    if (!n.isValid()) {
      // A placeholder that keeps category in step with nodes; the painting loop skips invalid
      // nodes and never reads it.
      category.push_back(0);
      continue;
    }
    std::string value = values.getNodeStringValue(n);
    auto [it, added] = index.try_emplace(std::move(value), uint32_t(names.size()));
    if (added) {
      // The text was moved into the map, so the name is taken from the key there.
      names.push_back(it->first.empty() ? "(no value)" : it->first);
      sizes.push_back(0);
    }
    ++sizes[it->second];
    category.push_back(it->second);
  }
  const std::vector<uint32_t> rank = rankBySize(sizes);
  ColorProperty* colors = graph.getProperty(ViewColor);
  for (size_t i = 0; i < nodes.size(); ++i)
    if (nodes[i].isValid()) colors->setNodeValue(nodes[i], rankColor(rank[category[i]]));
  std::vector<std::string> ranked(names.size());
  for (size_t c = 0; c < names.size(); ++c)
    ranked[rank[c]] = names[c];
  addRankedEntries(legend, ranked);
  return legend;
}

bool isForestWithEdges(const Graph& graph) {
  // A graph without edges passes as a forest in the walk, which would make the automatic choice
  // ignore its subgraphs.
  if (graph.numberOfEdges() == 0) return false;
  const BranchWalk walk = walkRelation(graph);
  return walk.forest;
}

} // namespace

const std::vector<Color>& categoricalPalette() {
  static const std::vector<Color> palette{
      Color(78, 121, 167),  Color(242, 142, 43),  Color(225, 87, 89),
      Color(118, 183, 178), Color(89, 161, 79),   Color(237, 201, 72),
      Color(176, 122, 161), Color(255, 157, 167), Color(156, 117, 95)};
  return palette;
}

Color viridis(double t) {
  // The scale at nine even stops; linear in between.
  static constexpr std::array<Color, 9> Stops{
      Color(68, 1, 84),    Color(71, 45, 123),  Color(59, 82, 139),
      Color(44, 114, 142), Color(33, 145, 140), Color(40, 174, 128),
      Color(94, 201, 98),  Color(173, 220, 48), Color(253, 231, 37)};
  // Written as a negation so that NaN also ends here, before the conversion to an index.
  if (!(t > 0)) return Stops.front();
  // At 1 the interpolation below would read one stop past the end.
  if (t >= 1) return Stops.back();
  // For t = 0.3, at is 2.4: four tenths of the way from stop 2 to stop 3, which gives (53, 95,
  // 140).
  const double at = t * double(Stops.size() - 1);
  const size_t i = size_t(at);
  return mix(Stops[i], Stops[i + 1], at - double(i));
}

// The automatic choice prefers the edges when they form a forest, and falls back to them when
// there are no subgraphs, even if they contain cycles. An explicit source is taken as given.
ColorLegend colorByBranch(Graph& graph, BranchSource source) {
  if (source == BranchSource::Automatic)
    source = isForestWithEdges(graph) || graph.numberOfSubGraphs() == 0 ? BranchSource::Relation
                                                                        : BranchSource::Subgraphs;
  if (source == BranchSource::Subgraphs)
    return paintBranches(graph, walkSubgraphs(graph), "subgraph");
  return paintBranches(graph, walkRelation(graph), "branch");
}

std::optional<ColorLegend> colorByProperty(Graph& graph, const std::string& property,
                                           std::string& error) {
  const PropertyInterface* values = graph.getProperty(property);
  // Fails before any colour is written; error is set only on this path.
  if (!values) {
    error = "no node property \"" + property + "\"";
    return std::nullopt;
  }
  ColorLegend legend;
  if (const auto* doubles = dynamic_cast<const DoubleProperty*>(values))
    legend = paintNumbers(graph, *doubles);
  else if (const auto* integers = dynamic_cast<const IntegerProperty*>(values))
    legend = paintNumbers(graph, *integers);
  else
    legend = paintCategories(graph, *values);
  // Set last, because the painter's legend replaces the whole object.
  legend.title = property;
  return legend;
}

bool carriesOwnColors(const Graph& graph) {
  const ColorProperty* colors = graph.findProperty(ViewColor);
  if (!colors) return false;
  for (node n : graph.nodes())
    if (n.isValid() && colors->hasNonDefaultNodeValue(n)) return true;
  // No node differs from the default, but the default itself may have been changed. It is compared
  // with that of a newly made graph.
  const Color given = colors->getNodeDefaultValue();
  if (given == Color()) return false;
  const std::unique_ptr<Graph> fresh(newGraph());
  return given != fresh->getProperty(ViewColor)->getNodeDefaultValue();
}

} // namespace kst
