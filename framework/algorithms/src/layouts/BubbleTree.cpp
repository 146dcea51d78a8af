// "Bubble Tree": subtrees in nested circles (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <limits>
#include <numbers>

namespace kst {

// Bottom-up, each node v is drawn in a frame of its own, v at the origin and its parent
// towards -x. Each child's bubble (the circle enclosing its subtree, padded by half a
// spacing, radius R) sits as close to v as it can, at max(rho, clear + R) where `clear`
// keeps it off v's disc, in an angular sector of 2 asin(R / distance); the sectors lie side
// by side in child order, the largest on +x when it can be, the third of a turn towards the
// parent left free, and rho is the smallest common distance at which they fit. v's own
// bubble is the smallest circle holding v and its children's bubbles whose centre lies on
// the ray towards the largest child. Top-down, each child frame is turned so that its -x
// axis points at its parent. Every subtree lies in its bubble, sibling bubbles lie in
// disjoint sectors, and each edge runs inside its child's sector and through the free
// sector of the child: no overlaps and no crossings. Parameters: "metric" is not used; node
// sizes from "viewSize" (a node is its bounding circle). O(n) with a few dozen evaluations
// per child.
class BubbleTree : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(BubbleTreeName, "Kestrin Team", "20/12/2026",
                         "Bubble tree drawing: subtrees in circles around their parent (Grivet, "
                         "Auber, Domenger, Melançon 2004)",
                         "1.0", "Tree")

protected:
  bool layout() override {
    constexpr double pi = std::numbers::pi;
    const uint32_t n = uint32_t(tree.size());
    LayoutProgress ticker(pluginProgress, n, 2);
    const auto boxes = nodeSizes();
    std::vector<double> radius(n);
    double largest = 0;
    for (uint32_t i = 0; i < n; ++i) {
      // Sizes are floats, so their squares cannot overflow a double.
      radius[i] = std::sqrt(boxes[i].w * boxes[i].w + boxes[i].h * boxes[i].h) / 2;
      largest = std::max(largest, radius[i]);
    }
    const double spacing = largest > 0 ? largest : 0.5;

    std::vector<double> bubble(n), qx(n, 0.0), qy(n, 0.0); // bubble radius and centre
    // A child's bubble centre in its parent's frame: distance and direction.
    std::vector<double> reach(n, 0.0), towardsX(n, 1.0), towardsY(n, 0.0);
    std::vector<double> px, py, nearest, turn;
    for (uint32_t v = n; v-- > 0;) {
      if (!ticker.step(n - v)) return false;
      const uint32_t begin = tree.childBegin[v], end = tree.childBegin[v + 1];
      if (begin == end) {
        bubble[v] = radius[v];
        continue;
      }
      const double available = v == 0 ? 2 * pi : 2 * pi * 2 / 3;
      const double rho =
          fitDistance(begin, end, bubble, spacing / 2, radius[v] + spacing, available, nearest);
      turn.resize(end - begin);
      double used = 0, lastPadded = -1, lastAngle = 0;
      uint32_t heaviest = begin;
      for (uint32_t c = begin; c < end; ++c) {
        const double padded = bubble[c] + spacing / 2;
        const double closest = radius[v] + spacing + padded;
        reach[c] = std::max(rho, closest);
        if (rho > closest && padded != lastPadded) { // at rho, one size makes one sector
          lastPadded = padded;
          lastAngle = 2 * std::asin(std::min(1.0, padded / rho));
        }
        const double a = rho <= closest ? nearest[c - begin] : lastAngle;
        turn[c - begin] = used + a / 2;
        used += a;
        if (bubble[c] > bubble[heaviest]) heaviest = c;
      }
      // The largest bubble goes on the axis, where v's own bubble can be centred on it: off
      // the axis, a heavy path would inflate the bubbles level after level.
      const double start =
          std::clamp(-turn[heaviest - begin], -available / 2, available / 2 - used);
      px.resize(end - begin);
      py.resize(end - begin);
      for (uint32_t c = begin; c < end; ++c) {
        const double angle = turn[c - begin] + start;
        towardsX[c] = std::cos(angle);
        towardsY[c] = std::sin(angle);
        px[c - begin] = reach[c] * towardsX[c];
        py[c - begin] = reach[c] * towardsY[c];
      }
      enclose(begin, end, px, py, radius[v], bubble, heaviest, qx[v], qy[v], bubble[v]);
    }
    if (!ticker.nextPhase()) return false;

    // Top-down: each child frame is turned so that the line from the child to its parent
    // runs along the child's -x axis, the middle of its free sector. Frames are turned by
    // multiplying unit vectors, which needs no angles.
    std::vector<double> x(n), y(n), headingX(n), headingY(n);
    x[0] = y[0] = 0;
    headingX[0] = std::cos(-pi / 2); // the root's children hang below it
    headingY[0] = std::sin(-pi / 2);
    for (uint32_t c = 1; c < n; ++c) {
      if (!ticker.step(c)) return false;
      const uint32_t p = tree.parent[c];
      const double along = std::sqrt(std::max(0.0, reach[c] * reach[c] - qy[c] * qy[c]));
      const double distance = along - qx[c];
      // Turned towards the child's bubble centre, then back by the angle at which the
      // child sees that centre, (along, qy).
      const double seen = std::sqrt(along * along + qy[c] * qy[c]);
      const double backX = seen > 0 ? along / seen : 1.0, backY = seen > 0 ? -qy[c] / seen : 0.0;
      const double tx = towardsX[c] * backX - towardsY[c] * backY;
      const double ty = towardsX[c] * backY + towardsY[c] * backX;
      headingX[c] = headingX[p] * tx - headingY[p] * ty;
      headingY[c] = headingX[p] * ty + headingY[p] * tx;
      x[c] = x[p] + distance * headingX[c];
      y[c] = y[p] + distance * headingY[c];
    }
    tree.forEachInNodeOrder([&](uint32_t i) {
      result->setNodeValue(tree.nodes[i], Coord(finiteFloat(x[i]), finiteFloat(y[i]), 0.0f));
    });
    straightenEdges(*result);
    return true;
  }

private:
  // Smallest distance rho such that the children's sectors fit in `available` when child c
  // sits at max(rho, clear + R_c) (R_c its padded bubble radius, `clear` what v needs),
  // taking 2 asin(R_c / distance). The total angle decreases with rho; safeguarded Newton
  // steps inside a shrinking bracket find it in a few evaluations. `nearest` receives each
  // child's sector at clear + R_c, which the evaluations and the caller share.
  static double fitDistance(uint32_t begin, uint32_t end, const std::vector<double>& bubble,
                            double pad, double clear, double available,
                            std::vector<double>& nearest) {
    nearest.resize(end - begin);
    double lastR = -1, lastAngle = 0; // siblings often share a size (leaves, mostly)
    for (uint32_t c = begin; c < end; ++c) {
      const double R = bubble[c] + pad;
      if (R != lastR) {
        lastR = R;
        lastAngle = 2 * std::asin(R / (clear + R));
      }
      nearest[c - begin] = lastAngle;
    }
    auto excess = [&](double r, double& slope) {
      double sum = 0, lastR = -1, lastAngle = 0, lastSlope = 0;
      slope = 0;
      for (uint32_t c = begin; c < end; ++c) {
        const double R = bubble[c] + pad, d = clear + R;
        if (r <= d) {
          sum += nearest[c - begin];
        } else {
          if (R != lastR) {
            lastR = R;
            lastAngle = 2 * std::asin(R / r);
            lastSlope = 2 * R / (r * std::sqrt(r * r - R * R));
          }
          sum += lastAngle;
          slope -= lastSlope;
        }
      }
      return sum - available;
    };
    double lo = std::numeric_limits<double>::infinity(), slope = 0, total = 0;
    for (uint32_t c = begin; c < end; ++c) {
      lo = std::min(lo, clear + bubble[c] + pad);
      total += bubble[c] + pad;
    }
    double f = excess(lo, slope);
    if (f <= 0) return lo;
    // asin(x) <= x pi / 2, so at this distance everything fits.
    double hi = 0;
    for (uint32_t c = begin; c < end; ++c)
      hi = std::max(hi, clear + bubble[c] + pad);
    hi = std::max(hi, 1.0001 * std::numbers::pi * total / available);
    double r = lo;
    for (int k = 0; k < 100 && hi - lo > 1e-9 * hi; ++k) {
      double next = slope < 0 ? r - f / slope : (lo + hi) / 2;
      if (!(next > lo && next < hi)) next = (lo + hi) / 2;
      r = next;
      f = excess(r, slope);
      if (f > 0) {
        lo = r;
      } else {
        hi = r;
        if (f > -1e-12 * available) break;
      }
    }
    return hi;
  }

  // Smallest circle centred on the ray from v through the heaviest child's bubble, holding
  // v's disc (at the origin) and the children's bubbles at (px, py). Centred there, a heavy
  // child adds only what its siblings stick out, so bubbles do not inflate along heavy
  // paths. The radius is convex along the ray, the maximum of v's and the children's
  // distances, so the tangents at the ends of a bracket cut it: their crossing is the next
  // probe (halving instead when one end stays put), and a minimum at a crossing of two
  // distances, the usual case, is found in a few probes.
  void enclose(uint32_t begin, uint32_t end, const std::vector<double>& px,
               const std::vector<double>& py, double own, const std::vector<double>& bubble,
               uint32_t heaviest, double& cx, double& cy, double& enclosing) const {
    const double hx = px[heaviest - begin], hy = py[heaviest - begin];
    const double length = std::hypot(hx, hy);
    const double ux = length > 0 ? hx / length : 1.0, uy = length > 0 ? hy / length : 0.0;
    // The radius at t along the ray and its slope there (that of the farthest circle).
    auto radiusAt = [&](double t, double& slope) {
      double r = own + t;
      slope = 1;
      for (uint32_t c = begin; c < end; ++c) {
        const double dx = px[c - begin] - t * ux, dy = py[c - begin] - t * uy;
        const double d = std::sqrt(dx * dx + dy * dy), reach = d + bubble[c];
        if (reach > r) {
          r = reach;
          slope = d > 0 ? -(dx * ux + dy * uy) / d : 0.0;
        }
      }
      return r;
    };
    // own + t = (length - t) + R balances v's disc and the heaviest child's; when no sibling
    // sticks out there, the usual case, that is the answer.
    double t = std::clamp((length + bubble[heaviest] - own) / 2, 0.0, length), slope = 0;
    enclosing = radiusAt(t, slope);
    const double balanced = std::max(own + t, length - t + bubble[heaviest]);
    if (end - begin > 1 && enclosing > balanced * (1 + 1e-12) && slope != 0) {
      double lo = 0, hi = length, sLo = 0, sHi = 0;
      double fLo = radiusAt(lo, sLo), fHi = radiusAt(hi, sHi);
      if (slope > 0) // the balance point is a first probe
        hi = t, fHi = enclosing, sHi = slope;
      else
        lo = t, fLo = enclosing, sLo = slope;
      if (fLo < enclosing) t = lo, enclosing = fLo;
      if (fHi < enclosing) t = hi, enclosing = fHi;
      const double tolerance = 1e-7 * (1 + length);
      int stuck = 0; // probes in a row that moved the same end
      for (int k = 0; k < 100 && sLo < 0 && sHi > 0 && hi - lo > tolerance; ++k) {
        // Where the tangents cross, they bound the radius from below on the bracket; the best
        // probe and the minimum both lie where the tangents stay under the best radius.
        const double crossing = (fHi - fLo + sLo * lo - sHi * hi) / (sLo - sHi);
        const double gap = enclosing - (fLo + sLo * (crossing - lo));
        if (gap * (1 / sHi - 1 / sLo) <= tolerance) break;
        const bool inside = crossing > lo && crossing < hi;
        const double probe = std::abs(stuck) >= 2 || !inside ? (lo + hi) / 2 : crossing;
        const double f = radiusAt(probe, slope);
        if (f < enclosing) {
          enclosing = f;
          t = probe;
        }
        if (slope == 0) break;
        if (slope > 0) {
          hi = probe, fHi = f, sHi = slope;
          stuck = stuck > 0 ? stuck + 1 : 1;
        } else {
          lo = probe, fLo = f, sLo = slope;
          stuck = stuck < 0 ? stuck - 1 : -1;
        }
      }
    }
    cx = t * ux;
    cy = t * uy;
  }
};

KST_PLUGIN(BubbleTree)

} // namespace kst
