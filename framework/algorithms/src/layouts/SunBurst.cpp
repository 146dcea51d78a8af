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

// Sectors up to this angle turn their start direction by series instead of calling sine
// and cosine; the series' error there is below 1e-12.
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
    constexpr double ringWidth = 10.0;
    // Arcs every 5 degrees; deep trees (thin rings, many of them) get coarser arcs so that
    // the outlines stay within a few points per node, never below a triangle per turn.
    const double step = std::min(2 * std::numbers::pi / 3,
                                 std::numbers::pi / 36 * std::max(1.0, tree.height / 64.0));
    constexpr double fullTurn = 2 * std::numbers::pi;
    const size_t n = tree.size();
    LayoutProgress ticker(pluginProgress, n, 2);
    // Every entry is written before it is read: the root's here, the others by their parent.
    const auto start = std::make_unique_for_overwrite<double[]>(n);
    const auto span = std::make_unique_for_overwrite<double[]>(n);
    start[0] = 0;
    span[0] = fullTurn;
    for (uint32_t i = 0; i < n; ++i) {
      if (!ticker.step(i)) return false;
      const double total = tree.weight[i];
      double angle = start[i];
      for (uint32_t c = tree.childBegin[i]; c < tree.childBegin[i + 1]; ++c) {
        const double a = total > 0 ? span[i] * (tree.weight[c] / total) : 0.0;
        start[c] = angle;
        // The last child ends exactly where its parent ends.
        const bool last = c + 1 == tree.childBegin[i + 1] && a > 0;
        span[c] = last ? std::max(0.0, start[i] + span[i] - angle) : a;
        angle += a;
      }
    }
    if (!ticker.nextPhase()) return false;

    // The width a label may take along the sector's mid arc. A sector narrower than a tenth
    // of its ring's width has no room for a label: its label path and size stay empty.
    auto labelWidth = [&](uint32_t i) {
      const double r0 = tree.depth[i] * ringWidth;
      return r0 > 0 ? 0.9 * (r0 + ringWidth / 2) * span[i] : 1.6 * ringWidth;
    };
    auto hasLabel = [&](uint32_t i) { return labelWidth(i) >= 0.1 * ringWidth; };
    size_t labels = 0;
    for (uint32_t i = 0; i < n; ++i)
      labels += hasLabel(i);
    // Few labels (bushy trees): clear the label tables and fill in the labelled sectors.
    // Many (deep, narrow trees): replace every value in place, sparing the tables' rebuild.
    const bool replaceAll = labels * 4 > n;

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
    shapes->setAllNodeValue(PolygonGlyphId);
    if (!replaceAll) {
      paths->setAllNodeValue(CoordVector());
      pathSizes->setAllNodeValue(DoubleVector());
    }

    // Arc points come from a rotation recurrence: one sine and cosine for the start angle
    // and one for the step, shared by the outer, inner and middle arcs. The last start, step
    // and end are remembered: a sector usually starts where the previous one (its sibling)
    // ended, and the sectors of a chain repeat one another. The end point is computed on its
    // own (not by the recurrence) so that neighbouring outlines meet.
    struct Remembered {
      double angle = std::numeric_limits<double>::quiet_NaN(), c = 1, s = 0;
      void lookUp(double x) {
        if (x != angle) angle = x, c = std::cos(x), s = std::sin(x);
      }
    };
    Remembered lastStart, lastStep, lastEnd;
    std::vector<double> cosines, sines;
    // Writing is not cancellable: once the properties are being changed, a stop halfway
    // would leave some sectors of this run and some of the last.
    size_t written = 0;
    tree.forEachInNodeOrder([&](uint32_t i) {
      ticker.step(written++);
      const double r0 = tree.depth[i] * ringWidth, r1 = r0 + ringWidth;
      const double a0 = start[i], a = span[i];
      const bool full = a >= fullTurn * (1 - 1e-12);
      const int segments = std::max(1, int(std::ceil(a / step)));
      const size_t points = size_t(segments) + 1;
      cosines.resize(points);
      sines.resize(points);
      if (a0 == lastEnd.angle) {
        cosines[0] = lastEnd.c, sines[0] = lastEnd.s;
      } else {
        lastStart.lookUp(a0);
        cosines[0] = lastStart.c, sines[0] = lastStart.s;
      }
      if (segments > 1) {
        lastStep.lookUp(a / segments);
        const double cd = lastStep.c, sd = lastStep.s;
        for (size_t k = 1; k < size_t(segments); ++k) {
          cosines[k] = cosines[k - 1] * cd - sines[k - 1] * sd;
          sines[k] = sines[k - 1] * cd + cosines[k - 1] * sd;
        }
      }
      if (a <= smallAngle) { // most sectors: the end is the start turned by a
        const Turn t = smallTurn(a);
        lastEnd.angle = a0 + a;
        lastEnd.c = cosines[0] * t.c - sines[0] * t.s;
        lastEnd.s = sines[0] * t.c + cosines[0] * t.s;
      } else {
        lastEnd.lookUp(a0 + a);
      }
      cosines[size_t(segments)] = lastEnd.c;
      sines[size_t(segments)] = lastEnd.s;
      auto at = [&](double r, size_t k) {
        return Coord(finiteFloat(r * cosines[k]), finiteFloat(r * sines[k]), 0.0f);
      };
      CoordVector outline;
      outline.reserve(2 * points);
      for (size_t k = 0; k < points; ++k) {
        if (full && r0 == 0 && k == size_t(segments)) break; // a disc: the circle closes itself
        outline.push_back(at(r1, k));
      }
      if (r0 > 0)
        for (size_t k = points; k-- > 0;)
          outline.push_back(at(r0, k));
      else if (!full)
        outline.push_back(Coord(0, 0, 0));

      float minX = outline[0].x, maxX = minX, minY = outline[0].y, maxY = minY;
      for (const Coord& c : outline) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
      }
      const double rm = r0 > 0 ? (r0 + r1) / 2 : 0.0, am = a0 + a / 2;
      // The mid angle's direction: the start turned by half the angle for small sectors,
      // the normalised mean of the arc ends' up to half a turn; wider arcs are rare enough to
      // pay for their own sine.
      double cm, sm;
      const double mx = cosines.front() + cosines.back(), my = sines.front() + sines.back();
      if (a <= smallAngle) {
        const Turn t = smallTurn(a / 2);
        cm = cosines[0] * t.c - sines[0] * t.s;
        sm = sines[0] * t.c + cosines[0] * t.s;
      } else if (const double ml = std::sqrt(mx * mx + my * my); a < 3.0 && ml > 0) {
        const double inverse = 1 / ml;
        cm = mx * inverse;
        sm = my * inverse;
      } else {
        cm = std::cos(am);
        sm = std::sin(am);
      }

      const node v = tree.nodes[i];
      layout->setNodeValue(v, r0 > 0 ? Coord(finiteFloat(rm * cm), finiteFloat(rm * sm), 0.0f)
                                     : Coord(0, 0, 0));
      sizes->setNodeValue(v, Size(maxX - minX, maxY - minY, 1.0f));
      polygons->setNodeValue(v, std::move(outline));
      if (!hasLabel(i)) {
        if (replaceAll) {
          paths->setNodeValue(v, CoordVector());
          pathSizes->setNodeValue(v, DoubleVector());
        }
        return;
      }
      CoordVector path;
      if (r0 > 0) {
        path.reserve(points);
        const bool upper = sm > 0; // read left to right: clockwise on the top
        for (size_t k = 0; k < points; ++k)
          path.push_back(at(rm, upper ? size_t(segments) - k : k));
      } else {
        path = {Coord(finiteFloat(-0.8 * r1), 0, 0), Coord(finiteFloat(0.8 * r1), 0, 0)};
      }
      paths->setNodeValue(v, std::move(path));
      pathSizes->setNodeValue(v, DoubleVector{labelWidth(i), 0.8 * ringWidth});
    });
    straightenEdges(*layout);
    return true;
  }
};

KST_PLUGIN(SunBurst)

} // namespace kst
