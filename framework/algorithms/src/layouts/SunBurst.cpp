// "SunBurst": radial space-filling partition (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/Glyph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <limits>
#include <memory>
#include <numbers>
#include <tuple>
#include <utility>

namespace kst {

// Parameters: "metric" (optional leaf weights). Rings are 10 wide; arcs are sampled at
// least every 5 degrees in trees up to 64 levels deep, more coarsely in deeper ones. A node of zero
// weight gets a zero-angle sector (an outline of no area) at its place in the ring. A full ring (a
// single child all the way round) is drawn as an outline that runs round the outer circle and back
// round the inner one. O(n).
namespace {

// Sectors up to this angle find their mid direction by a series instead of calling sine and
// cosine; the series' error there is below 1e-12.
constexpr double smallAngle = 0.1;

struct Turn {
  double c, s;
};

// Cosine and sine of |x| <= smallAngle by their Taylor series.
Turn smallTurn(double x) {
  const double x2 = x * x;
  return {1 - x2 * (1.0 / 2) * (1 - x2 * (1.0 / 12) * (1 - x2 * (1.0 / 30))),
          x * (1 - x2 * (1.0 / 6) * (1 - x2 * (1.0 / 20) * (1 - x2 * (1.0 / 42))))};
}

// Cosine and sine of the last angle asked for: sectors in a row often turn by the same angle.
struct TurnMemo {
  double angle = std::numeric_limits<double>::quiet_NaN();
  double c = 1, s = 0;
  std::pair<double, double> operator()(double x) {
    if (x != angle) angle = x, c = std::cos(x), s = std::sin(x);
    return {c, s};
  }
};

// The directions of a sector's two ends. Siblings drawn in a row share ends (a sector ends at
// the very angle its next sibling starts at), and a first child starts where its parent
// does: the last two ends asked for are remembered together.
struct EndsMemo {
  TurnMemo recent[2];
  int next = 0;
  std::pair<double, double> operator()(double x) {
    for (TurnMemo& m : recent)
      if (m.angle == x) return {m.c, m.s};
    TurnMemo& m = recent[next];
    next ^= 1;
    return m(x);
  }
};

} // namespace

class SunBurst : public TreeLayoutBase<Algorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(SunBurstName, "Kestrin Team", "20/12/2026",
                         "Concentric rings of sectors, angle proportional to weight "
                         "(“Focus+Context Display and Navigation Techniques for Enhancing "
                         "Radial, Space-Filling Hierarchy Visualizations”, 2000)",
                         "1.0", "Tree")

  // Also refuses a graph whose own visual properties have other types than those written.
  bool check(std::string& errorMessage) override {
    constexpr TypedPropertyName written[] = {ViewLayout,        ViewSize,       ViewShape,
                                             ViewPolygonCoords, ViewLabelPaths, ViewLabelPathsSize};
    if (graph)
      for (const auto& [name, type] : written)
        if (const PropertyInterface* p = graph->getLocalProperty(name);
            p && std::string(p->getTypename()) != type) {
          errorMessage = std::string("The graph's property \"") + name + "\" is of type " +
                         p->getTypename() + ", not " + type;
          return false;
        }
    return TreeLayoutBase::check(errorMessage);
  }

  TreeLayoutTraits treeLayoutTraits() const override {
    return {.propertyAlgorithm = false,
            .drawing = TreeDrawing::Rings,
            .parameters = {threadsParameter()}};
  }

protected:
  bool layout() override {
    // Arcs every 5 degrees; deep trees (thin rings, many of them) get coarser arcs so that
    // the outlines stay within a few points per node, never below a triangle per turn.
    step_ = std::min(2 * std::numbers::pi / 3,
                     std::numbers::pi / 36 * std::max(1.0, tree.height / 64.0));
    const size_t n = tree.size();
    const unsigned threadCount = threads();
    LayoutProgress ticker(pluginProgress, n, 2);
    // The angles need the links down and the weights only: what else the hierarchy holds
    // makes room for them, and later for the outlines, which take most of the memory.
    drop(tree.parent);
    drop(tree.leafCount);
    // Every cell is written before it is read: the root's here, the others by their parent.
    cells_ = makeLargeArray<Cell>(n);
    cells_[0].angles = {0, FullTurn};
    const bool finished = tree.forEachLevelRange(
        true, threadCount,
        [&](uint32_t first, uint32_t last) {
          for (uint32_t i = first; i < last; ++i)
            divideAngle(i);
        },
        [&](size_t done) { return ticker.reach(done); });
    if (!finished || !ticker.nextPhase()) {
      releaseTree();
      return false;
    }

    LayoutProperty* layout = graph->getLocalProperty(ViewLayout);
    SizeProperty* sizes = graph->getLocalProperty(ViewSize);
    IntegerProperty* shapes = graph->getLocalProperty(ViewShape);
    CoordVectorProperty* polygons = graph->getLocalProperty(ViewPolygonCoords);
    CoordVectorProperty* paths = graph->getLocalProperty(ViewLabelPaths);
    DoubleVectorProperty* pathSizes = graph->getLocalProperty(ViewLabelPathsSize);
    if (!layout || !sizes || !shapes || !polygons || !paths || !pathSizes) {
      if (pluginProgress)
        pluginProgress->setError("A local visual property of the graph has an unexpected type");
      releaseTree();
      return false;
    }
    drop(tree.childBegin);
    drop(tree.weight);

    // Writing is not cancellable: once the properties are being changed, a stop halfway
    // would leave some sectors of this run and some of the last. Each sector is drawn from
    // its own angles alone, so the threads may draw them in any order. Labels come first,
    // while every cell still holds its node's angles.
    writeLabels(*paths, *pathSizes);
    shapes->setAllNodeValue(PolygonGlyphId);
    // An outline of the last run keeps its buffer for this one.
    fillNodes(*polygons, [&](size_t i, CoordVector& outline) {
      Arc arc;
      cells_[i].placed = draw(uint32_t(i), arc, outline);
    });
    drop(tree.depth);
    writeNodes(*layout, [&](size_t i) {
      const Placement& p = cells_[i].placed;
      return Coord(p.x, p.y, 0.0f);
    });
    writeNodes(*sizes, [&](size_t i) {
      const Placement& p = cells_[i].placed;
      return Size(p.w, p.h, 1.0f);
    });
    cells_.reset();
    releaseTree();
    straightenEdges(*layout);
    recordDrawing("rings", "");
    return true;
  }

private:
  static constexpr double RingWidth = 10.0;
  static constexpr double FullTurn = 2 * std::numbers::pi;

  template <typename V> static void drop(V& v) { V().swap(v); }

  struct Angles {
    double start, span;
  };
  // A sector's centre and bounding box, kept between the writes.
  struct Placement {
    float x, y, w, h;
  };
  // A node's angles until its sector is drawn, then the sector's placement: a sector is
  // drawn from its own angles alone, so its cell can take the result. Plain values: the
  // array of cells is left uninitialised until the passes fill it.
  union Cell {
    Angles angles;
    Placement placed;
  };
  // Arcs are cut every `step_`, at least 5 degrees, so no arc has more segments than this.
  static constexpr size_t MaxSegments = 72;
  // The directions of an arc's points.
  struct Arc {
    size_t segments;
    double cosines[MaxSegments + 1], sines[MaxSegments + 1];
  };

  // Only labelled sectors get a label path and size; the others keep the (empty) default
  // and cost no cell, which is most sectors of a large tree.
  void writeLabels(CoordVectorProperty& paths, DoubleVectorProperty& pathSizes) const {
    const size_t n = tree.size();
    constexpr size_t grain = 1 << 14;
    std::vector<std::vector<uint32_t>> found((n + grain - 1) / grain);
    parallelFor(n, grain, threads(), [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i)
        if (hasLabel(uint32_t(i))) found[b / grain].push_back(uint32_t(i));
    });
    std::vector<uint32_t> labelled;
    for (const std::vector<uint32_t>& part : found)
      labelled.insert(labelled.end(), part.begin(), part.end());
    std::vector<node> labelledNodes(labelled.size());
    for (size_t k = 0; k < labelled.size(); ++k)
      labelledNodes[k] = tree.nodes[labelled[k]];
    paths.setAllNodeValue(CoordVector());
    pathSizes.setAllNodeValue(DoubleVector());
    paths.setNodeValues(
        labelledNodes.data(), labelled.size(),
        [&](size_t k) {
          Arc arc;
          return labelPath(labelled[k], arc);
        },
        threads());
    pathSizes.setNodeValues(
        labelledNodes.data(), labelled.size(),
        [&](size_t k) {
          return DoubleVector{labelWidth(labelled[k]), 0.8 * RingWidth};
        },
        threads());
  }

  // Shares node i's angle among its children in proportion to their weights. A sector ends
  // at the very angle (the same double) at which its next sibling starts.
  void divideAngle(uint32_t i) {
    const double total = tree.weight[i];
    const uint32_t first = tree.childBegin[i], end = tree.childBegin[i + 1];
    const Angles own = cells_[i].angles;
    double angle = own.start;
    for (uint32_t c = first; c < end; ++c) {
      const double a = total > 0 ? own.span * (tree.weight[c] / total) : 0.0;
      // The last child ends exactly where its parent ends.
      const bool last = c + 1 == end && a > 0;
      cells_[c].angles = {angle, last ? std::max(0.0, own.start + own.span - angle) : a};
      angle += a;
    }
  }

  // The width a label may take along the sector's mid arc. A sector narrower than a tenth
  // of its ring's width has no room for a label: its label path and size stay empty.
  double labelWidth(uint32_t i) const {
    const double r0 = tree.depth[i] * RingWidth;
    return r0 > 0 ? 0.9 * (r0 + RingWidth / 2) * cells_[i].angles.span : 1.6 * RingWidth;
  }
  bool hasLabel(uint32_t i) const { return labelWidth(i) >= 0.1 * RingWidth; }

  // Fills `arc` with the directions of node i's arc points. The points come from a rotation
  // recurrence from the start direction; the end direction is not turned but computed from
  // the angle the next sibling starts at, so that neighbouring outlines meet exactly. The
  // sectors of a chain or a star repeat one another's angles: the last ones are remembered.
  void turnArc(uint32_t i, Arc& arc) const {
    thread_local struct {
      EndsMemo ends;
      TurnMemo step;
    } memo;
    const auto [a0, a] = cells_[i].angles;
    const size_t segments = std::clamp<size_t>(size_t(std::ceil(a / step_)), 1, MaxSegments);
    double* c = arc.cosines;
    double* s = arc.sines;
    std::tie(c[0], s[0]) = memo.ends(a0);
    if (segments > 1) {
      const auto [cd, sd] = memo.step(a / double(segments));
      for (size_t k = 1; k < segments; ++k) {
        c[k] = c[k - 1] * cd - s[k - 1] * sd;
        s[k] = s[k - 1] * cd + c[k - 1] * sd;
      }
    }
    std::tie(c[segments], s[segments]) = memo.ends(a0 + a);
    arc.segments = segments;
  }

  // The direction of node i's mid angle, `arc` holding its arc: the start turned by half the
  // angle for small sectors, the normalised mean of the arc ends up to half a turn; wider
  // arcs pay for their own sine.
  Turn midDirection(uint32_t i, const Arc& arc) const {
    const auto [a0, a] = cells_[i].angles;
    const double c0 = arc.cosines[0], s0 = arc.sines[0];
    if (a <= smallAngle) {
      const Turn t = smallTurn(a / 2);
      return {c0 * t.c - s0 * t.s, s0 * t.c + c0 * t.s};
    }
    const double mx = c0 + arc.cosines[arc.segments], my = s0 + arc.sines[arc.segments];
    if (const double ml = std::sqrt(mx * mx + my * my); a < 3.0 && ml > 0)
      return {mx / ml, my / ml};
    thread_local TurnMemo midTurn;
    const auto [c, s] = midTurn(a0 + a / 2);
    return {c, s};
  }

  // Node i's ring sector: its outline, and its centre on the mid arc and bounding box. Radii
  // and directions are finite, so the points are.
  Placement draw(uint32_t i, Arc& arc, CoordVector& outline) const {
    const double r0 = tree.depth[i] * RingWidth, r1 = r0 + RingWidth;
    const bool full = cells_[i].angles.span >= FullTurn * (1 - 1e-12);
    turnArc(i, arc);
    const size_t segments = arc.segments;
    // A disc (the root, all round) closes itself; a centre sector ends at the centre.
    const size_t outer = full && r0 == 0 ? segments : segments + 1;
    const size_t inner = r0 > 0 ? segments + 1 : full ? 0 : 1;
    outline.resize(outer + inner);
    Coord* out = outline.data();
    float minX = float(r1), maxX = -minX, minY = minX, maxY = maxX;
    auto put = [&](size_t at, double r, size_t k) {
      const float x = float(r * arc.cosines[k]), y = float(r * arc.sines[k]);
      out[at] = Coord(x, y, 0.0f);
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    };
    for (size_t k = 0; k < outer; ++k)
      put(k, r1, k);
    if (r0 > 0)
      for (size_t k = 0; k <= segments; ++k)
        put(outer + k, r0, segments - k);
    else if (!full)
      put(outer, 0.0, 0);
    Placement placed{0, 0, maxX - minX, maxY - minY};
    if (r0 > 0) {
      const Turn m = midDirection(i, arc);
      const double rm = (r0 + r1) / 2;
      placed.x = float(rm * m.c), placed.y = float(rm * m.s);
    }
    return placed;
  }

  // A path along the middle of node i's ring, read from left to right, for its label; empty
  // when the sector has no room for one.
  CoordVector labelPath(uint32_t i, Arc& arc) const {
    if (!hasLabel(i)) return CoordVector();
    const double r0 = tree.depth[i] * RingWidth;
    if (r0 == 0) return {Coord(float(-0.8 * RingWidth), 0, 0), Coord(float(0.8 * RingWidth), 0, 0)};
    turnArc(i, arc);
    const size_t segments = arc.segments;
    const double rm = r0 + RingWidth / 2;
    const bool upper = midDirection(i, arc).s > 0; // read left to right: clockwise on the top
    CoordVector path(segments + 1);
    for (size_t k = 0; k <= segments; ++k) {
      const size_t j = upper ? segments - k : k;
      path[k] = Coord(float(rm * arc.cosines[j]), float(rm * arc.sines[j]), 0.0f);
    }
    return path;
  }

  double step_ = 0;
  LargeArray<Cell> cells_;
};

KST_PLUGIN(SunBurst)

} // namespace kst
