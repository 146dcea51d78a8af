// "Bubble Tree": subtrees in nested circles (see TreeLayouts.h).
#include "TreeLayoutBase.h"

#include <kestrin/PluginLister.h>
#include <kestrin/TreeLayouts.h>

#include <array>
#include <limits>
#include <memory>
#include <numbers>

namespace kst {

namespace {

// A level's work is its nodes plus their children; below this it stays on the calling thread
// (a chain has a million levels of one node), above it is shared out in chunks of about
// `ChunkWork`.
constexpr size_t WideWork = 8192, ChunkWork = 4096;

// Per-child working arrays of one node's placement, reused from node to node: they only
// grow, and each node writes its entries before reading them.
struct Scratch {
  // The child's sector, and the sine and cosine of its half.
  double *angle = nullptr, *halfSin = nullptr, *halfCos = nullptr;
  // Unit vector towards the child's bubble.
  double *dirX = nullptr, *dirY = nullptr;
  // The bubble's centre in the frame of the ray the enclosing circle is centred on.
  double *along = nullptr, *across = nullptr;

  void reserve(size_t k) {
    if (k <= capacity_) return;
    capacity_ = std::max(k, 2 * capacity_);
    buffer_ = std::make_unique_for_overwrite<double[]>(7 * capacity_);
    double* next = buffer_.get();
    for (double** p : {&angle, &halfSin, &halfCos, &dirX, &dirY, &along, &across}) {
      *p = next;
      next += capacity_;
    }
  }

private:
  std::unique_ptr<double[]> buffer_;
  size_t capacity_ = 0;
};

// What the bottom-up pass hands the top-down one, per node. Every entry is written before it
// is read, so the arrays start uninitialised.
struct Frames {
  using Array = std::unique_ptr<double[]>;
  explicit Frames(size_t n)
      : own(std::make_unique_for_overwrite<double[]>(n)),
        bubble(std::make_unique_for_overwrite<double[]>(n)),
        centreX(std::make_unique_for_overwrite<double[]>(n)),
        centreY(std::make_unique_for_overwrite<double[]>(n)),
        distance(std::make_unique_for_overwrite<double[]>(n)),
        turnX(std::make_unique_for_overwrite<double[]>(n)),
        turnY(std::make_unique_for_overwrite<double[]>(n)) {}
  Array own;    // radius of the node's own disc
  Array bubble; // radius of the circle around the subtree
  // Centre of that circle in the node's frame (node at the origin, parent towards -x).
  Array centreX, centreY;
  // From the parent's frame to the child's: distance between the two nodes along the
  // parent's heading turned by (turnX, turnY), the child's heading. Going down, turnX/turnY
  // are overwritten by the node's absolute heading.
  Array distance, turnX, turnY;
};

// The own disc (index k, at the ray's origin) and the k circles of an enclosure.
struct RayCircles {
  uint32_t k;
  const double *along, *across, *R;
  double own;

  // The radius needed to hold circle i from t on the ray, and its slope along the ray.
  double valueOf(uint32_t i, double t, double& slope) const {
    if (i == k) {
      slope = 1;
      return own + t;
    }
    const double dx = t - along[i], d = std::sqrt(dx * dx + across[i] * across[i]);
    slope = d > 0 ? dx / d : 0.0;
    return d + R[i];
  }
  // The radius needed to hold every circle from t, the circle that needs it, and its slope.
  double largest(double t, uint32_t& arg, double& slope) const {
    double r = own + t;
    arg = k;
    slope = 1;
    for (uint32_t i = 0; i < k; ++i) {
      const double dx = t - along[i], d = std::sqrt(dx * dx + across[i] * across[i]);
      if (d + R[i] > r) {
        r = d + R[i];
        arg = i;
        slope = d > 0 ? dx / d : 0.0;
      }
    }
    return r;
  }
  // Where circles i and j need the same radius, within (lo, hi): |c - p_i| + R_i equals
  // |c - p_j| + R_j, squared twice, is a quadratic in t. Of its roots in the bracket the one
  // that balances best; NaN when there is none.
  double crossing(uint32_t i, uint32_t j, double lo, double hi) const {
    const double ai = i == k ? 0.0 : along[i], bi = i == k ? 0.0 : across[i];
    const double aj = j == k ? 0.0 : along[j], bj = j == k ? 0.0 : across[j];
    const double ri = i == k ? own : R[i], rj = j == k ? own : R[j];
    const double delta = rj - ri;
    const double alpha = ai * ai + bi * bi - aj * aj - bj * bj - delta * delta;
    const double beta = 2 * (aj - ai);
    double roots[2];
    int count = 0;
    if (delta == 0) {
      if (beta != 0) roots[count++] = -alpha / beta;
    } else {
      const double d2 = 4 * delta * delta;
      const double qa = beta * beta - d2, qb = 2 * alpha * beta + 2 * d2 * aj;
      const double qc = alpha * alpha - d2 * (aj * aj + bj * bj);
      const double disc = qb * qb - 4 * qa * qc;
      if (disc >= 0) {
        const double q = -(qb + std::copysign(std::sqrt(disc), qb)) / 2;
        if (qa != 0) roots[count++] = q / qa;
        if (q != 0) roots[count++] = qc / q;
      }
    }
    double best = std::numeric_limits<double>::quiet_NaN();
    double bestGap = std::numeric_limits<double>::infinity();
    for (int r = 0; r < count; ++r) {
      const double t = roots[r];
      if (!(t > lo && t < hi)) continue;
      double s = 0;
      const double gap = std::abs(valueOf(i, t, s) - valueOf(j, t, s));
      if (gap < bestGap) {
        best = t;
        bestGap = gap;
      }
    }
    return best;
  }
};

// Smallest circle centred on a ray (t >= 0 along it) holding the disc of radius `own` at the
// ray's origin and `k` circles (centre (along, across) in the ray's frame, radius R). Along
// the ray the enclosing radius is the maximum of convex distances, so the minimum lies where
// a decreasing one crosses an increasing one; the pair found so far brackets it, their exact
// crossing is the next probe, and the circle sticking out there replaces one of the pair.
// `first` is a circle centred on the ray at `length`, which with the own disc makes the first
// pair.
struct Enclosure {
  double t, radius;
};
Enclosure enclose(uint32_t k, const double* along, const double* across, const double* R,
                  double own, uint32_t first, double length) {
  const RayCircles circles{k, along, across, R, own};
  const double firstR = R[first];
  double t = std::clamp((length + firstR - own) / 2, 0.0, length), slope = 0;
  uint32_t arg = k;
  double radius = circles.largest(t, arg, slope);
  // Usually no other circle sticks out where the own disc and the first balance.
  if (radius <= std::max(own + t, length - t + firstR) * (1 + 1e-12)) return {t, radius};
  Enclosure best{t, radius};
  double lo = 0, hi = length;
  uint32_t falling = first, rising = k;
  bool probedLo = false, probedHi = false; // whether the bracket's ends were evaluated
  const double tolerance = 1e-9 * (1 + length);
  for (int step = 0; step < 64; ++step) {
    if (slope == 0) break; // a circle's centre: nothing is smaller
    if (slope > 0) {
      hi = t;
      rising = arg;
      probedHi = true;
    } else {
      lo = t;
      falling = arg;
      probedLo = true;
    }
    if (hi - lo <= tolerance) break;
    // One circle on both ends: its nearest point to the ray, unless another rises above it.
    // No crossing inside: the minimum may be at an end not probed yet.
    t = falling == rising ? std::clamp(along[falling], lo, hi)
                          : circles.crossing(falling, rising, lo, hi);
    if (std::isnan(t)) t = !probedLo ? lo : !probedHi ? hi : (lo + hi) / 2;
    radius = circles.largest(t, arg, slope);
    if (radius < best.radius) best = {t, radius};
    double sf = 0, sr = 0;
    const double ff = circles.valueOf(falling, t, sf), fr = circles.valueOf(rising, t, sr);
    // Both of the pair reach the maximum there, one falling and one rising: the minimum.
    if (radius <= std::min(ff, fr) * (1 + 1e-12) && sf <= 0 && sr >= 0) break;
  }
  return best;
}

} // namespace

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
// sizes from ViewSize (a node is its bounding circle); "max_thread". O(n) with a few
// evaluations per child; the levels of the tree are processed in turn, each wide level's
// nodes on several threads (a node's placement reads only its children's results, so the
// output does not depend on the thread count).
class BubbleTree : public TreeLayoutBase<LayoutAlgorithm> {
public:
  using TreeLayoutBase::TreeLayoutBase;
  KST_PLUGIN_INFORMATION(BubbleTreeName, "Kestrin Team", "20/12/2026",
                         "Bubble tree drawing: subtrees in circles around their parent "
                         "(“Bubble Tree Drawing Algorithm”, 2004)",
                         "1.0", "Tree")

  TreeLayoutTraits treeLayoutTraits() const override {
    return {.usesMetric = false, .usesNodeSizes = true, .parameters = {threadsParameter()}};
  }

protected:
  bool layout() override {
    const uint32_t n = uint32_t(tree.size());
    const unsigned threads = this->threads();
    LayoutProgress ticker(pluginProgress, n, 2);
    Frames f(n);
    double largest = 0;
    {
      const auto boxes = nodeSizes();
      constexpr size_t grain = 1 << 16;
      std::vector<double> largestOf((n + grain - 1) / grain, 0.0);
      parallelFor(n, grain, threads, [&](size_t b, size_t e) {
        double m = 0;
        for (size_t i = b; i < e; ++i) {
          // Sizes are floats, so their squares cannot overflow a double.
          f.own[i] = std::sqrt(boxes[i].w * boxes[i].w + boxes[i].h * boxes[i].h) / 2;
          m = std::max(m, f.own[i]);
        }
        largestOf[b / grain] = m;
      });
      largest = *std::max_element(largestOf.begin(), largestOf.end());
    }
    spacing_ = largest > 0 ? largest : 0.5;
    for (uint32_t k = 1; k < sinHalf_.size(); ++k)
      sinHalf_[k] = std::sin(2 * std::numbers::pi / (3 * k));

    // Calls work(begin, end) over the level's nodes, shared among threads when wide.
    Scratch serial;
    auto forLevel = [&](uint32_t begin, uint32_t end, auto&& work) {
      const size_t load = size_t(end - begin) + tree.childBegin[end] - tree.childBegin[begin];
      if (load < WideWork) {
        work(begin, end, serial);
        return;
      }
      const size_t grain = std::max<size_t>(1, size_t(end - begin) * ChunkWork / load);
      parallelFor(end - begin, grain, threads, [&](size_t b, size_t e) {
        Scratch local;
        work(begin + uint32_t(b), begin + uint32_t(e), local);
      });
    };

    // The drawing is computed in doubles and stored as floats: while rounding to float
    // could move a node by more than a quarter of the spacing (discs at least a spacing
    // apart), the spacing is doubled and the drawing made again.
    const auto x = std::make_unique_for_overwrite<double[]>(n);
    const auto y = std::make_unique_for_overwrite<double[]>(n);
    double scale = 1;
    for (int attempt = 0;; ++attempt) {
      if (!draw(f, forLevel, ticker, x.get(), y.get())) return false;
      double far = 0;
      for (uint32_t i = 0; i < n; ++i)
        far = std::max({far, std::abs(x[i]), std::abs(y[i])});
      const float top = float(far);
      const double ulp = double(std::nextafter(top, HUGE_VALF)) - double(top);
      if (attempt == 63 || !(4 * ulp > spacing_)) break;
      spacing_ *= 2, scale *= 2;
    }
    if (dataSet) dataSet->set(SpacingScaleKey, scale);
    writeNodes(*result,
               [&](size_t i) { return Coord(finiteFloat(x[i]), finiteFloat(y[i]), 0.0f); });
    straightenEdges(*result);
    recordDrawing("free", "", result);
    return true;
  }

  // Both passes, into x and y; false when cancelled.
  template <typename ForLevel>
  bool draw(Frames& f, ForLevel& forLevel, LayoutProgress& ticker, double* x, double* y) const {
    const std::vector<uint32_t>& levels = tree.levelBegin;
    size_t done = 0;
    for (size_t level = levels.size() - 1; level-- > 0;) {
      const uint32_t begin = levels[level], end = levels[level + 1];
      forLevel(begin, end, [&](uint32_t b, uint32_t e, Scratch& s) {
        for (uint32_t v = b; v < e; ++v)
          place(v, f, s);
      });
      done += end - begin;
      if (!ticker.reach(done)) return false;
    }
    if (!ticker.nextPhase()) return false;

    // Top-down: each heading is the parent's turned by the child's turn; headings are unit
    // vectors multiplied as complex numbers, so no angles are needed.
    x[0] = y[0] = 0;
    f.turnX[0] = 0; // the root's children hang below it
    f.turnY[0] = -1;
    done = 0;
    for (size_t level = 1; level + 1 < levels.size(); ++level) {
      const uint32_t begin = levels[level], end = levels[level + 1];
      forLevel(begin, end, [&](uint32_t b, uint32_t e, Scratch&) {
        for (uint32_t c = b; c < e; ++c) {
          const uint32_t p = tree.parent[c];
          const double hx = f.turnX[p] * f.turnX[c] - f.turnY[p] * f.turnY[c];
          const double hy = f.turnX[p] * f.turnY[c] + f.turnY[p] * f.turnX[c];
          f.turnX[c] = hx;
          f.turnY[c] = hy;
          x[c] = x[p] + f.distance[c] * hx;
          y[c] = y[p] + f.distance[c] * hy;
        }
      });
      done += end - begin;
      if (!ticker.reach(done)) return false;
    }
    return true;
  }

private:
  // Places v's children around v in v's frame and encloses them: writes v's bubble and its
  // centre, and each child's distance and turn.
  void place(uint32_t v, Frames& f, Scratch& s) const {
    constexpr double pi = std::numbers::pi;
    const uint32_t begin = tree.childBegin[v], end = tree.childBegin[v + 1], k = end - begin;
    if (k == 0) {
      f.bubble[v] = f.own[v];
      f.centreX[v] = f.centreY[v] = 0;
      return;
    }
    s.reserve(k);
    const double pad = spacing_ / 2, clear = f.own[v] + spacing_;
    const double* bubble = f.bubble.get() + begin;
    uint32_t heaviest = 0;
    for (uint32_t i = 1; i < k; ++i)
      if (bubble[i] > bubble[heaviest]) heaviest = i;
    double rho = clear + bubble[0] + pad; // where a single child goes, on the axis
    s.dirX[heaviest] = 1;
    s.dirY[heaviest] = 0;
    if (k > 1) {
      const bool root = v == 0;
      const double available = root ? 2 * pi : 2 * pi * 2 / 3;
      rho = fitDistance(k, bubble, pad, clear, available, root ? std::sin(pi / k) : sinHalf(k), s);
      double used = 0, heaviestTurn = 0;
      for (uint32_t i = 0; i < k; ++i) {
        if (i == heaviest) heaviestTurn = used + s.angle[i] / 2;
        used += s.angle[i];
      }
      // The largest bubble goes on the axis, where v's own bubble can be centred on it: off
      // the axis, a heavy path would inflate the bubbles level after level. When the
      // sectors would reach into the free one, they start or end at its edge instead, at
      // half the available turn (120 degrees, or 180 around the root).
      const double edgeX = root ? -1.0 : -0.5, edgeY = root ? 0.0 : std::sqrt(3.0) / 2;
      uint32_t anchor = heaviest;
      if (-heaviestTurn > available / 2 - used) {
        anchor = k - 1; // the last sector ends at the edge: turned back by its half
        s.dirX[anchor] = edgeX * s.halfCos[anchor] + edgeY * s.halfSin[anchor];
        s.dirY[anchor] = edgeY * s.halfCos[anchor] - edgeX * s.halfSin[anchor];
      } else if (-heaviestTurn < -available / 2) {
        anchor = 0; // the first starts at the other edge
        s.dirX[anchor] = edgeX * s.halfCos[anchor] + edgeY * s.halfSin[anchor];
        s.dirY[anchor] = -edgeY * s.halfCos[anchor] + edgeX * s.halfSin[anchor];
      }
      turnFromAnchor(k, anchor, s);
    }
    const double ux = s.dirX[heaviest], uy = s.dirY[heaviest];
    double length = 0;
    for (uint32_t i = 0; i < k; ++i) {
      const uint32_t c = begin + i;
      const double reach = std::max(rho, clear + bubble[i] + pad);
      if (i == heaviest) length = reach;
      // The bubble centre relative to the ray towards the heaviest child.
      s.along[i] = reach * (s.dirX[i] * ux + s.dirY[i] * uy);
      s.across[i] = reach * (s.dirY[i] * ux - s.dirX[i] * uy);
      // The child's frame: turned towards its bubble centre, then back by the angle at which
      // the child sees that centre, (along, centreY).
      const double qx = f.centreX[c], qy = f.centreY[c];
      const double ahead = std::sqrt(std::max(0.0, reach * reach - qy * qy));
      // The child's bubble holds its own disc, so |qy| < reach and (ahead, qy) has length
      // reach.
      const double backX = ahead / reach, backY = -qy / reach;
      f.distance[c] = ahead - qx;
      f.turnX[c] = s.dirX[i] * backX - s.dirY[i] * backY;
      f.turnY[c] = s.dirX[i] * backY + s.dirY[i] * backX;
    }
    s.along[heaviest] = length; // on the ray by construction
    s.across[heaviest] = 0;
    const Enclosure e = enclose(k, s.along, s.across, bubble, f.own[v], heaviest, length);
    f.bubble[v] = e.radius;
    f.centreX[v] = e.t * ux;
    f.centreY[v] = e.t * uy;
  }

  // Each child's direction, turning from the anchor's by half sectors, both ways.
  static void turnFromAnchor(uint32_t k, uint32_t anchor, Scratch& s) {
    for (uint32_t i = anchor + 1; i < k; ++i) {
      const double cx = s.halfCos[i - 1] * s.halfCos[i] - s.halfSin[i - 1] * s.halfSin[i];
      const double cy = s.halfSin[i - 1] * s.halfCos[i] + s.halfCos[i - 1] * s.halfSin[i];
      s.dirX[i] = s.dirX[i - 1] * cx - s.dirY[i - 1] * cy;
      s.dirY[i] = s.dirX[i - 1] * cy + s.dirY[i - 1] * cx;
    }
    for (uint32_t i = anchor; i-- > 0;) {
      const double cx = s.halfCos[i + 1] * s.halfCos[i] - s.halfSin[i + 1] * s.halfSin[i];
      const double cy = s.halfSin[i + 1] * s.halfCos[i] + s.halfCos[i + 1] * s.halfSin[i];
      s.dirX[i] = s.dirX[i + 1] * cx + s.dirY[i + 1] * cy;
      s.dirY[i] = s.dirY[i + 1] * cx - s.dirX[i + 1] * cy;
    }
  }

  // Smallest distance rho such that the children's sectors fit in `available` when child c
  // sits at max(rho, clear + R_c) (R_c its padded bubble radius, `clear` what v needs),
  // taking 2 asin(R_c / distance). The total angle decreases with rho; safeguarded Newton
  // steps inside a shrinking bracket find it in a few evaluations. `sinHalf` is the sine of
  // the k-th part of half of `available`. Leaves each child's sector, and the sine and
  // cosine of its half, at rho in `s`.
  static double fitDistance(uint32_t k, const double* bubble, double pad, double clear,
                            double available, double sinHalf, Scratch& s) {
    // The excess of the sectors over `available` at distance r, and its slope.
    auto excess = [&](double r, double& slope) {
      double sum = 0, lastSin = -1, angle = 0, cosine = 1, far = 0;
      slope = 0;
      for (uint32_t i = 0; i < k; ++i) {
        const double R = bubble[i] + pad, d = std::max(r, clear + R), sine = R / d;
        if (sine != lastSin) { // siblings often share a size (leaves, mostly)
          lastSin = sine;
          angle = 2 * std::asin(sine);
          cosine = std::sqrt(1 - sine * sine);
          far = r >= clear + R ? 2 * sine / (r * cosine) : 0.0; // the slope going out
        }
        s.angle[i] = angle;
        s.halfSin[i] = sine;
        s.halfCos[i] = cosine;
        sum += angle;
        slope -= far;
      }
      return sum - available;
    };
    double lo = std::numeric_limits<double>::infinity(), hi = 0, total = 0;
    for (uint32_t i = 0; i < k; ++i) {
      lo = std::min(lo, clear + bubble[i] + pad);
      hi = std::max(hi, clear + bubble[i] + pad);
      total += bubble[i] + pad;
    }
    // asin(x) <= x pi / 2, so at this distance everything fits.
    hi = std::max(hi, 1.0001 * std::numbers::pi * total / available);
    // An excess of a millionth of a millionth of the available turn is as good as none.
    const double tolerance = 1e-12 * available;
    // First guess: every child away from v at the common distance. As asin is convex, the
    // sectors then take at least k times that of the mean radius, which is exact for
    // siblings of one size (leaves, mostly).
    const double least = lo;
    double r = std::clamp(total / k / sinHalf, lo, hi), slope = 0;
    {
      // Children too large to come that close keep their nearest sectors; the others share
      // what is left, which is exact for a few large subtrees among leaves.
      double nearSectors = 0, farTotal = 0;
      uint32_t far = 0;
      for (uint32_t i = 0; i < k; ++i) {
        const double R = bubble[i] + pad;
        if (clear + R > r) {
          nearSectors += 2 * std::asin(R / (clear + R));
        } else {
          farTotal += R;
          ++far;
        }
      }
      if (far > 0 && far < k && nearSectors < available) {
        const double half = std::min(std::numbers::pi / 2, (available - nearSectors) / (2 * far));
        r = std::clamp(farTotal / far / std::sin(half), lo, hi);
      }
    }
    double f = excess(r, slope);
    bool leastTried = r == least;
    for (int step = 0;; ++step) {
      if (r == least && f <= 0) return r; // everything fits as close as it can be
      if (std::abs(f) <= tolerance) return r;
      if (f > 0)
        lo = r;
      else
        hi = r;
      if (step == 100 || hi - lo <= 1e-9 * hi) break;
      // Newton steps on 1/rho, in which the sectors grow nearly linearly; a step short of
      // the bracket tries the least distance once, then halves.
      double next = slope < 0 ? 1 / (1 / r + f / (r * r * slope)) : (lo + hi) / 2;
      if (!(next > lo))
        next = lo == least && !leastTried ? least : (lo + hi) / 2;
      else if (!(next < hi))
        next = (lo + hi) / 2;
      r = next;
      leastTried = leastTried || r == least;
      f = excess(r, slope);
    }
    excess(hi, slope); // the sectors where they fit
    return hi;
  }

  // sin(2 pi / 3k): the half sector of k equal siblings around a node other than the root.
  double sinHalf(uint32_t k) const {
    return k < sinHalf_.size() ? sinHalf_[k] : std::sin(2 * std::numbers::pi / (3 * k));
  }

  double spacing_ = 0.5;
  std::array<double, 64> sinHalf_{};
};

KST_PLUGIN(BubbleTree)

} // namespace kst
