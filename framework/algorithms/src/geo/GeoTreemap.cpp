#include <kestrin/GeoTreemap.h>

#include "geo/CellSubdivision.h"

#include <kestrin/Glyph.h>
#include <kestrin/Parallel.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <span>

namespace kst {

namespace {

constexpr TypedPropertyName resultProperties[] = {ViewLayout, ViewSize, ViewShape,
                                                  ViewPolygonCoords};

// The "metric" parameter: absent (null, true), a double property (it, true), or of
// another type (false).
bool metricParameter(const DataSet* dataSet, DoubleProperty*& metric) {
  metric = nullptr;
  if (!dataSet || !dataSet->exist("metric")) return true;
  if (dataSet->get("metric", metric)) return true;
  PropertyInterface* any = nullptr;
  if (dataSet->get("metric", any)) {
    metric = dynamic_cast<DoubleProperty*>(any);
    return metric != nullptr || any == nullptr;
  }
  return false;
}

// Families with at least this many children are divided one at a time, each with every
// thread inside it; smaller ones are shared among threads, one family per thread at a time.
constexpr uint32_t WideFamily = 2048;
// Inner nodes divided between two progress reports (and two checks for cancel).
constexpr uint32_t ProgressSlice = 16384;
constexpr uint32_t NoCell = std::numeric_limits<uint32_t>::max();

// Outline corners kept in large blocks that never move: millions of cells cost a few hundred
// allocations instead of one each, and are freed at once.
class PointArena {
public:
  std::span<geo::Point> allocate(size_t count) {
    if (blocks_.empty() || used_ + count > capacity_) {
      capacity_ = std::max(BlockPoints, count);
      blocks_.push_back(std::make_unique_for_overwrite<geo::Point[]>(capacity_));
      used_ = 0;
    }
    geo::Point* at = blocks_.back().get() + used_;
    used_ += count;
    return {at, count};
  }

private:
  static constexpr size_t BlockPoints = size_t(1) << 16;
  std::vector<std::unique_ptr<geo::Point[]>> blocks_;
  size_t used_ = 0, capacity_ = 0;
};

// Work space of one family's division; reused by the families a thread divides in turn. Its
// arena holds the outlines of the cells it made until the layout is written.
struct Workspace {
  geo::CellSubdivision subdivision;
  std::vector<double> shares;
  std::vector<uint32_t> members;
  std::vector<std::vector<geo::Point>> parts;
  PointArena arena;
};

// Outline facts of one cell.
struct CellFacts {
  double area = 0;
  geo::Point centroid;
  float width = 0, height = 0;
};

// The outlines of the tree's nodes. A node's outline is cell[owner[i]]: a lone child with
// weight shares its parent's cell instead of copying it, so chains cost next to nothing.
// NoCell: no area. The outlines live in the arenas of the work spaces that made them.
struct NodeCells {
  std::vector<std::span<const geo::Point>> cell;
  std::vector<uint32_t> owner;
};

// Divides the cell of inner node i among its children with weight; the children of one
// family are written by it alone.
void divideFamily(const TreeHierarchy& tree, uint32_t i, NodeCells& cells, Workspace& w,
                  const geo::SubdivisionSettings& how) {
  const uint32_t first = tree.childBegin[i], end = tree.childBegin[i + 1];
  if (cells.owner[i] == NoCell) return;
  w.shares.clear();
  w.members.clear();
  for (uint32_t c = first; c < end; ++c)
    if (tree.weight[c] > 0) {
      w.shares.push_back(tree.weight[c]);
      w.members.push_back(c);
    }
  if (w.members.size() == 1) {
    cells.owner[w.members[0]] = cells.owner[i];
    return;
  }
  if (w.members.empty()) return;
  const uint64_t seed = 0x6b657374u ^ (uint64_t(i) * 0x9e3779b97f4a7c15ULL);
  w.subdivision.divide(cells.cell[cells.owner[i]], w.shares, seed, how, w.parts);
  for (size_t k = 0; k < w.members.size(); ++k) {
    const uint32_t c = w.members[k];
    const std::vector<geo::Point>& part = w.parts[k];
    // A cell too small to keep three distinct corners has no area either.
    if (part.size() < 3) continue;
    const std::span<geo::Point> kept = w.arena.allocate(part.size());
    std::copy(part.begin(), part.end(), kept.begin());
    cells.cell[c] = kept;
    cells.owner[c] = c;
  }
}

// Divides every family, level by level from the root: a family needs its parent's cell only.
// Families of one level are independent, so they run on several threads; the cells do not
// depend on the thread count (each family's division is deterministic and writes its
// children only). report(families done) between slices may change `settings` or stop the
// division (false).
template <typename Report>
bool divideTree(const TreeHierarchy& tree, NodeCells& cells, geo::SubdivisionSettings& settings,
                unsigned threads, PerThread<Workspace>& workspaces, Workspace& own,
                Report&& report) {
  size_t done = 0;
  std::vector<uint32_t> inner, wide;
  for (size_t d = 0; d + 1 < tree.levelBegin.size(); ++d) {
    inner.clear();
    wide.clear();
    for (uint32_t i = tree.levelBegin[d]; i < tree.levelBegin[d + 1]; ++i) {
      if (tree.isLeaf(i)) continue;
      (tree.childCount(i) >= WideFamily ? wide : inner).push_back(i);
    }
    for (uint32_t i : wide) {
      divideFamily(tree, i, cells, own, settings);
      if (!report(++done)) return false;
    }
    for (size_t from = 0; from < inner.size(); from += ProgressSlice) {
      const size_t count = std::min<size_t>(ProgressSlice, inner.size() - from);
      geo::SubdivisionSettings serial = settings;
      serial.threads = 1;
      parallelFor(count, 8, threads, [&](size_t begin, size_t end) {
        Workspace& w = workspaces.local();
        for (size_t k = begin; k < end; ++k)
          divideFamily(tree, inner[from + k], cells, w, serial);
      });
      done += count;
      if (!report(done)) return false;
    }
  }
  return true;
}

std::vector<CellFacts> measureCells(const NodeCells& cells, unsigned threads) {
  const size_t n = cells.cell.size();
  std::vector<CellFacts> facts(n);
  parallelFor(n, 4096, threads, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      if (cells.owner[i] != i) continue;
      const std::span<const geo::Point> outline = cells.cell[i];
      CellFacts& f = facts[i];
      f.area = std::abs(geo::signedArea(outline));
      f.centroid = geo::centroid(outline);
      double minX = f.centroid.x, maxX = minX, minY = f.centroid.y, maxY = minY;
      for (const geo::Point& p : outline) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
      f.width = float(maxX - minX), f.height = float(maxY - minY);
    }
  });
  return facts;
}

// The drawing's properties: outlines, positions (a node without area sits at its parent's
// centroid), sizes and the polygon glyph.
void writeDrawing(Graph& graph, const TreeHierarchy& tree, const NodeCells& cells,
                  const std::vector<CellFacts>& facts, unsigned threads) {
  const uint32_t n = uint32_t(tree.size());
  const std::vector<uint32_t>& owner = cells.owner;
  std::vector<geo::Point> position(n);
  for (uint32_t i = 0; i < n; ++i) // parents come first
    position[i] = owner[i] != NoCell ? facts[owner[i]].centroid : position[tree.parent[i]];

  auto* layout = graph.getLocalProperty(ViewLayout);
  auto* size = graph.getLocalProperty(ViewSize);
  auto* shape = graph.getLocalProperty(ViewShape);
  auto* polygons = graph.getLocalProperty(ViewPolygonCoords);
  const node* nodes = tree.nodes.data();
  polygons->setNodeValues(
      nodes, n,
      [&](size_t i) {
        CoordVector outline;
        if (owner[i] == NoCell) return outline;
        const float z = float(tree.depth[i]);
        const std::span<const geo::Point> points = cells.cell[owner[i]];
        outline.reserve(points.size());
        for (const geo::Point& p : points)
          outline.emplace_back(float(p.x), float(p.y), z);
        return outline;
      },
      threads);
  layout->setNodeValues(
      nodes, n,
      [&](size_t i) {
        return Coord(float(position[i].x), float(position[i].y), float(tree.depth[i]));
      },
      threads);
  size->setNodeValues(
      nodes, n,
      [&](size_t i) {
        if (owner[i] == NoCell) return Size(0, 0, 0);
        const CellFacts& f = facts[owner[i]];
        return Size(f.width, f.height, 0);
      },
      threads);
  shape->setNodeValues(
      nodes, n, [](size_t) { return PolygonGlyphId; }, threads);
}

// The working properties: each node's weight and its cell's relative area error, where the
// graph has no property of another type under their names.
void writeWorkingProperties(Graph& graph, const TreeHierarchy& tree, const NodeCells& cells,
                            const std::vector<CellFacts>& facts, unsigned threads) {
  const uint32_t n = uint32_t(tree.size());
  const std::vector<uint32_t>& owner = cells.owner;
  const auto& weight = tree.weight;
  const node* nodes = tree.nodes.data();
  auto writable = [&](const char* name) -> DoubleProperty* {
    const PropertyInterface* existing = graph.getLocalProperty(std::string(name));
    if (existing && !dynamic_cast<const DoubleProperty*>(existing)) return nullptr;
    return graph.getLocalProperty<DoubleProperty>(name);
  };
  if (DoubleProperty* weights = writable(GeoTreemap::WeightPropertyName))
    weights->setNodeValues(
        nodes, n, [&](size_t i) { return weight[i]; }, threads);
  if (DoubleProperty* errors = writable(GeoTreemap::AreaErrorPropertyName))
    errors->setNodeValues(
        nodes, n,
        [&](size_t i) {
          if (i == 0 || owner[i] == NoCell) return 0.0;
          const uint32_t p = tree.parent[i];
          const double share = facts[owner[p]].area * weight[i] / weight[p];
          return share > 0 ? std::abs(facts[owner[i]].area - share) / share : 0.0;
        },
        threads);
}

} // namespace

GeoTreemap::GeoTreemap(const PluginContext* context) : Algorithm(context) {}

TreeLayoutTraits GeoTreemap::treeLayoutTraits() const {
  return {.propertyAlgorithm = false,
          .leavesWorkingProperties = true,
          .drawing = TreeDrawing::NestedPolygons,
          .parameters = {threadsParameter(),
                         aspectRatioParameter("width / height of the drawing's rectangle")}};
}

bool GeoTreemap::check(std::string& errorMessage) {
  built_ = false;
  if (!graph) {
    errorMessage = "Geo Treemap needs a graph to run on";
    return false;
  }
  DoubleProperty* metric = nullptr;
  if (!metricParameter(dataSet, metric)) {
    errorMessage = "The parameter \"metric\" of Geo Treemap must be a double property";
    return false;
  }
  for (const TypedPropertyName& p : resultProperties) {
    const PropertyInterface* existing = graph->getLocalProperty(std::string(p.name));
    if (existing && std::string(existing->getTypename()) != p.typeName) {
      errorMessage = std::string("Geo Treemap writes \"") + p.name + "\" as a " + p.typeName +
                     " property, but the graph has one of type " + existing->getTypename();
      return false;
    }
  }
  // No progress while reading: the host's "stop" means "skip the fitting", which reading the
  // tree cannot do; cancel is honoured by the division's first report.
  std::string treeError;
  if (!TreeHierarchy::build(*graph, metric, tree_, treeError, nullptr, threads())) {
    errorMessage = "Geo Treemap needs a tree. " + treeError;
    return false;
  }
  built_ = true;
  return true;
}

bool GeoTreemap::run() {
  if (!built_) {
    std::string error;
    if (!check(error)) {
      if (pluginProgress) pluginProgress->setError(error);
      return false;
    }
  }
  built_ = false;
  bool cleanup = false;
  parameter("cleanup", cleanup);
  const unsigned threadCount = threads();
  const TreeHierarchy& tree = tree_;
  const uint32_t n = uint32_t(tree.size());

  NodeCells cells{std::vector<std::span<const geo::Point>>(n), std::vector<uint32_t>(n, NoCell)};
  double aspect = DefaultAspectRatio;
  parameter(AspectRatioKey, aspect);
  if (!(std::isfinite(aspect) && aspect > 0)) aspect = DefaultAspectRatio;
  aspect = std::clamp(aspect, 0.001, 1000.0);
  const double halfW = RootSide * std::sqrt(aspect) / 2, halfH = RootSide / std::sqrt(aspect) / 2;
  const geo::Point rootCell[] = {
      {-halfW, -halfH}, {halfW, -halfH}, {halfW, halfH}, {-halfW, halfH}};
  cells.cell[0] = rootCell;
  cells.owner[0] = 0;

  geo::SubdivisionSettings settings;
  settings.threads = threadCount;
  size_t innerCount = 0;
  for (uint32_t i = 0; i < n; ++i)
    innerCount += !tree.isLeaf(i);
  auto report = [&](size_t innerDone) {
    if (!pluginProgress) return true;
    const ProgressState state =
        pluginProgress->progress(int(innerDone * 1000 / std::max<size_t>(innerCount, 1)), 1000);
    if (state == KST_CANCEL) return false;
    if (state == KST_STOP) settings.shapeRounds = settings.newtonSteps = 0;
    return true;
  };
  // The work spaces keep the outlines they made until the drawing is written.
  PerThread<Workspace> workspaces;
  Workspace own;
  if (!divideTree(tree, cells, settings, threadCount, workspaces, own, report)) return false;

  const std::vector<CellFacts> facts = measureCells(cells, threadCount);
  writeDrawing(*graph, tree, cells, facts, threadCount);
  if (!cleanup) writeWorkingProperties(*graph, tree, cells, facts, threadCount);
  tree_ = TreeHierarchy();
  graph->setAttribute(DrawingKindKey, std::string("nested"));
  graph->setAttribute(DepthAxisKey, std::string());
  return true;
}

KST_PLUGIN(GeoTreemap)

} // namespace kst
