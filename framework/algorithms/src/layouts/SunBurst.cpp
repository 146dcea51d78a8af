// "SunBurst": radial space-filling partition (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/Glyph.h>
#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <limits>
#include <memory>
#include <numbers>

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
  return {1 - x2 / 2 * (1 - x2 / 12 * (1 - x2 / 30)),
          x * (1 - x2 / 6 * (1 - x2 / 20 * (1 - x2 / 42)))};
}

} // namespace

class SunBurst : public TreeLayoutBase<Algorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(SunBurstName, "Kestrin Team", "20/12/2026",
                         "Concentric rings of sectors, angle proportional to weight "
                         "(Stasko and Zhang 2000)",
                         "1.0", "Tree")

  // Also refuses a graph whose own visual properties have other types than those written.
  bool check(std::string& errorMessage) override {
    const std::pair<const char*, const char*> written[] = {
        {"viewLayout", LayoutProperty::propertyTypename},
        {"viewSize", SizeProperty::propertyTypename},
        {"viewShape", IntegerProperty::propertyTypename},
        {"viewPolygonCoords", CoordVectorProperty::propertyTypename},
        {"viewLabelPaths", CoordVectorProperty::propertyTypename},
        {"viewLabelPathsSize", DoubleVectorProperty::propertyTypename}};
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

protected:
  bool layout() override {
    // Arcs every 5 degrees; deep trees (thin rings, many of them) get coarser arcs so that
    // the outlines stay within a few points per node, never below a triangle per turn.
    step_ = std::min(2 * std::numbers::pi / 3,
                     std::numbers::pi / 36 * std::max(1.0, tree.height / 64.0));
    const size_t n = tree.size();
    const unsigned threadCount = threads();
    LayoutProgress ticker(pluginProgress, n, 2);
    // Every entry is written before it is read: the root's here, the others by their parent.
    start_ = std::make_unique_for_overwrite<double[]>(n);
    span_ = std::make_unique_for_overwrite<double[]>(n);
    start_[0] = 0;
    span_[0] = fullTurn;
    const bool finished = tree.forEachLevelRange(
        true, threadCount,
        [&](uint32_t first, uint32_t last) {
          for (uint32_t i = first; i < last; ++i)
            divideAngle(i);
        },
        [&](size_t done) { return ticker.reach(done); });
    if (!finished || !ticker.nextPhase()) return false;

    LayoutProperty* layout = graph->getLocalProperty<LayoutProperty>("viewLayout");
    SizeProperty* sizes = graph->getLocalProperty<SizeProperty>("viewSize");
    IntegerProperty* shapes = graph->getLocalProperty<IntegerProperty>("viewShape");
    CoordVectorProperty* polygons =
        graph->getLocalProperty<CoordVectorProperty>("viewPolygonCoords");
    CoordVectorProperty* paths = graph->getLocalProperty<CoordVectorProperty>("viewLabelPaths");
    DoubleVectorProperty* pathSizes =
        graph->getLocalProperty<DoubleVectorProperty>("viewLabelPathsSize");
    if (!layout || !sizes || !shapes || !polygons || !paths || !pathSizes) {
      if (pluginProgress)
        pluginProgress->setError("A local visual property of the graph has an unexpected type");
      return false;
    }

    // Writing is not cancellable: once the properties are being changed, a stop halfway
    // would leave some sectors of this run and some of the last. Each sector is drawn from
    // its own angles alone, so the threads may draw them in any order.
    const auto centres = std::make_unique_for_overwrite<Coord[]>(n);
    const auto boxes = std::make_unique_for_overwrite<Size[]>(n);
    shapes->setAllNodeValue(PolygonGlyphId);
    writeNodes(*polygons, [&](size_t i) {
      thread_local Arc arc;
      Sector sector = draw(uint32_t(i), arc);
      centres[i] = sector.centre;
      boxes[i] = sector.box;
      return std::move(sector.outline);
    });
    writeNodes(*layout, [&](size_t i) { return centres[i]; });
    writeNodes(*sizes, [&](size_t i) { return boxes[i]; });
    writeNodes(*paths, [&](size_t i) {
      thread_local Arc arc;
      return labelPath(uint32_t(i), arc);
    });
    writeNodes(*pathSizes, [&](size_t i) {
      return hasLabel(uint32_t(i)) ? DoubleVector{labelWidth(uint32_t(i)), 0.8 * ringWidth}
                                   : DoubleVector();
    });
    straightenEdges(*layout);
    return true;
  }

private:
  static constexpr double ringWidth = 10.0;
  static constexpr double fullTurn = 2 * std::numbers::pi;

  struct Sector {
    CoordVector outline, labelPath;
    Coord centre;
    Size box;
  };
  // The directions of an arc's points, kept from sector to sector to spare allocations.
  struct Arc {
    std::vector<double> cosines, sines;
  };

  // Shares node i's angle among its children in proportion to their weights.
  void divideAngle(uint32_t i) {
    const double total = tree.weight[i];
    double angle = start_[i];
    for (uint32_t c = tree.childBegin[i]; c < tree.childBegin[i + 1]; ++c) {
      const double a = total > 0 ? span_[i] * (tree.weight[c] / total) : 0.0;
      start_[c] = angle;
      // The last child ends exactly where its parent ends.
      const bool last = c + 1 == tree.childBegin[i + 1] && a > 0;
      span_[c] = last ? std::max(0.0, start_[i] + span_[i] - angle) : a;
      angle += a;
    }
  }

  // The width a label may take along the sector's mid arc. A sector narrower than a tenth
  // of its ring's width has no room for a label: its label path and size stay empty.
  double labelWidth(uint32_t i) const {
    const double r0 = tree.depth[i] * ringWidth;
    return r0 > 0 ? 0.9 * (r0 + ringWidth / 2) * span_[i] : 1.6 * ringWidth;
  }
  bool hasLabel(uint32_t i) const { return labelWidth(i) >= 0.1 * ringWidth; }

  // Fills `arc` with the directions of node i's arc points and returns its number of
  // segments. The points come from a rotation recurrence from the start direction; the end
  // direction is computed on its own, from the same angle as the next sibling's start, so
  // that neighbouring outlines meet exactly.
  size_t turnArc(uint32_t i, Arc& arc) const {
    const double a0 = start_[i], a = span_[i];
    const size_t segments = size_t(std::max(1, int(std::ceil(a / step_))));
    arc.cosines.resize(segments + 1);
    arc.sines.resize(segments + 1);
    double* c = arc.cosines.data();
    double* s = arc.sines.data();
    c[0] = std::cos(a0), s[0] = std::sin(a0);
    if (segments > 1) {
      const double cd = std::cos(a / double(segments)), sd = std::sin(a / double(segments));
      for (size_t k = 1; k < segments; ++k) {
        c[k] = c[k - 1] * cd - s[k - 1] * sd;
        s[k] = s[k - 1] * cd + c[k - 1] * sd;
      }
    }
    c[segments] = std::cos(a0 + a), s[segments] = std::sin(a0 + a);
    return segments;
  }

  // The direction of node i's mid angle, `arc` holding its arc: the start turned by half the
  // angle for small sectors, the normalised mean of the arc ends up to half a turn; wider
  // arcs pay for their own sine.
  Turn midDirection(uint32_t i, const Arc& arc) const {
    const double a = span_[i];
    const double c0 = arc.cosines.front(), s0 = arc.sines.front();
    if (a <= smallAngle) {
      const Turn t = smallTurn(a / 2);
      return {c0 * t.c - s0 * t.s, s0 * t.c + c0 * t.s};
    }
    const double mx = c0 + arc.cosines.back(), my = s0 + arc.sines.back();
    if (const double ml = std::sqrt(mx * mx + my * my); a < 3.0 && ml > 0)
      return {mx / ml, my / ml};
    return {std::cos(start_[i] + a / 2), std::sin(start_[i] + a / 2)};
  }

  // Node i's ring sector: outline, centre on the mid arc, bounding box.
  Sector draw(uint32_t i, Arc& arc) const {
    const double r0 = tree.depth[i] * ringWidth, r1 = r0 + ringWidth;
    const bool full = span_[i] >= fullTurn * (1 - 1e-12);
    const size_t segments = turnArc(i, arc);
    auto at = [&](double r, size_t k) {
      return Coord(finiteFloat(r * arc.cosines[k]), finiteFloat(r * arc.sines[k]), 0.0f);
    };
    Sector s;
    s.outline.reserve(2 * segments + 2);
    for (size_t k = 0; k <= segments; ++k) {
      if (full && r0 == 0 && k == segments) break; // a disc: the circle closes itself
      s.outline.push_back(at(r1, k));
    }
    if (r0 > 0)
      for (size_t k = segments + 1; k-- > 0;)
        s.outline.push_back(at(r0, k));
    else if (!full)
      s.outline.push_back(Coord(0, 0, 0));

    float minX = s.outline[0].x, maxX = minX, minY = s.outline[0].y, maxY = minY;
    for (const Coord& c : s.outline) {
      minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
      minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    s.box = Size(maxX - minX, maxY - minY, 1.0f);
    if (r0 > 0) {
      const Turn m = midDirection(i, arc);
      const double rm = (r0 + r1) / 2;
      s.centre = Coord(finiteFloat(rm * m.c), finiteFloat(rm * m.s), 0.0f);
    } else {
      s.centre = Coord(0, 0, 0);
    }
    return s;
  }

  // A path along the middle of node i's ring, read from left to right, for its label; empty
  // when the sector has no room for one.
  CoordVector labelPath(uint32_t i, Arc& arc) const {
    if (!hasLabel(i)) return CoordVector();
    const double r0 = tree.depth[i] * ringWidth;
    if (r0 == 0)
      return {Coord(finiteFloat(-0.8 * ringWidth), 0, 0),
              Coord(finiteFloat(0.8 * ringWidth), 0, 0)};
    const size_t segments = turnArc(i, arc);
    const double rm = r0 + ringWidth / 2;
    const bool upper = midDirection(i, arc).s > 0; // read left to right: clockwise on the top
    CoordVector path;
    path.reserve(segments + 1);
    for (size_t k = 0; k <= segments; ++k) {
      const size_t j = upper ? segments - k : k;
      path.push_back(Coord(finiteFloat(rm * arc.cosines[j]), finiteFloat(rm * arc.sines[j]), 0.0f));
    }
    return path;
  }

  double step_ = 0;
  std::unique_ptr<double[]> start_, span_;
};

KST_PLUGIN(SunBurst)

} // namespace kst
