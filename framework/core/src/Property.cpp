/*
 * Converts property values to and from text, sends their change events, and adds whole-graph
 * helpers for numbers and layouts. Floating-point numbers are written by `shortest` and read by
 * `parseFloat`; tuples and vectors are parenthesised lists that `splitList` cuts into items for
 * the number or point parsers. Every `fromString` ignores outer white space, requires the whole
 * text to match, and assigns its target only on success, so a failed parse leaves the old value in
 * place.
 */
#include "kestrin/Property.h"

#include "kestrin/Graph.h"
#include "kestrin/Text.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <limits>

namespace kst {

PropertyInterface::~PropertyInterface() = default;

// `type` must hold a `PropertyEventType` value, since the cast does not check it.
void PropertyInterface::notifyNode(int type, node n) {
  sendEvent(PropertyEvent(*this, PropertyEvent::PropertyEventType(type), n.id));
}
void PropertyInterface::notifyEdge(int type, edge e) {
  sendEvent(PropertyEvent(*this, PropertyEvent::PropertyEventType(type), e.id));
}
// The event carries `INVALID_ID` because it concerns no single node or edge.
void PropertyInterface::notifyAll(int type) {
  sendEvent(PropertyEvent(*this, PropertyEvent::PropertyEventType(type), INVALID_ID));
}

// --- string forms -----------------------------------------------------------------------------

namespace {

// Gives the shortest text that reads back as the same value of type `F`. A float 0.1 becomes
// "0.1"; widened to double first, it would show the extra digits of its binary value.
template <typename F> std::string shortest(F v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

template <typename F> bool parseFloat(std::string_view s, F& v) {
  s = trim(s);
  if (s == "nan") {
    v = std::numeric_limits<F>::quiet_NaN();
    return true;
  }
  if (s == "inf" || s == "+inf") {
    v = std::numeric_limits<F>::infinity();
    return true;
  }
  if (s == "-inf") {
    v = -std::numeric_limits<F>::infinity();
    return true;
  }
  // `from_chars` does not accept a leading plus sign, so it is dropped first.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  F out{};
  auto r = std::from_chars(s.data(), s.data() + s.size(), out);
  // Every character must be used up: "1.5x" stops at the x and is refused, as are an empty text
  // and a number out of range for `F`.
  if (r.ec != std::errc() || r.ptr != s.data() + s.size() || s.empty()) return false;
  v = out;
  return true;
}

// Splits "(a,b,(c,d))" into its top-level items; false when it is not one parenthesised list.
bool splitList(std::string_view s, std::vector<std::string_view>& items) {
  s = trim(s);
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  s = s.substr(1, s.size() - 2);
  items.clear();
  // "()" is a valid list without items, so an empty vector survives being written and read back.
  if (trim(s).empty()) return true;
  // Only commas at depth 0 separate items: "((1,2,3),(4,5,6))" loses its outer pair and splits
  // into two points. A depth below zero means that the outer parentheses did not belong together,
  // as in "(1,2),(3,4)", where the inner text "1,2),(3,4" closes before it opens.
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '(')
      ++depth;
    else if (s[i] == ')' && --depth < 0)
      return false;
    else if (s[i] == ',' && depth == 0) {
      items.push_back(trim(s.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (depth != 0) return false;
  // No comma follows the last item, so it is added here. "(1,)" therefore yields an empty second
  // item, which the number parsers refuse.
  items.push_back(trim(s.substr(start)));
  return true;
}

// The array's size sets the exact number of items required. `out` may be partly filled on failure,
// so callers pass a local array and copy from it on success.
template <typename F, size_t N> bool parseFloats(std::string_view s, F (&out)[N]) {
  std::vector<std::string_view> items;
  if (!splitList(s, items) || items.size() != N) return false;
  for (size_t i = 0; i < N; ++i)
    if (!parseFloat(items[i], out[i])) return false;
  return true;
}

} // namespace

std::string DoubleType::toString(double v) {
  return shortest(v);
}
bool DoubleType::fromString(double& v, const std::string& s) {
  return parseFloat(s, v);
}

std::string IntegerType::toString(int v) {
  return std::to_string(v);
}
bool IntegerType::fromString(int& v, const std::string& s) {
  std::string_view t = trim(s);
  if (!t.empty() && t.front() == '+') t.remove_prefix(1);
  int out = 0;
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
  v = out;
  return true;
}

std::string BooleanType::toString(bool v) {
  return v ? "true" : "false";
}
bool BooleanType::fromString(bool& v, const std::string& s) {
  std::string_view t = trim(s);
  if (t == "true" || t == "1")
    v = true;
  else if (t == "false" || t == "0")
    v = false;
  else
    return false;
  return true;
}

std::string ColorType::toString(const Color& c) {
  return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
         std::to_string(c.a) + ")";
}
bool ColorType::fromString(Color& c, const std::string& s) {
  std::vector<std::string_view> items;
  if (!splitList(s, items) || items.size() != 4) return false;
  uint8_t out[4];
  for (int i = 0; i < 4; ++i) {
    unsigned v = 0;
    auto r = std::from_chars(items[i].data(), items[i].data() + items[i].size(), v);
    // Parsing as unsigned refuses "-1", and the range check refuses 256, which the narrowing to a
    // byte would turn into 0.
    if (items[i].empty() || r.ec != std::errc() || r.ptr != items[i].data() + items[i].size() ||
        v > 255)
      return false;
    out[i] = uint8_t(v);
  }
  c = Color(out[0], out[1], out[2], out[3]);
  return true;
}

std::string PointType::toString(const Coord& p) {
  return "(" + shortest(p.x) + "," + shortest(p.y) + "," + shortest(p.z) + ")";
}
bool PointType::fromString(Coord& p, const std::string& s) {
  float f[3];
  if (!parseFloats(s, f)) return false;
  p = Coord(f[0], f[1], f[2]);
  return true;
}

std::string SizeType::toString(const Size& v) {
  return "(" + shortest(v.w) + "," + shortest(v.h) + "," + shortest(v.d) + ")";
}
bool SizeType::fromString(Size& v, const std::string& s) {
  float f[3];
  if (!parseFloats(s, f)) return false;
  v = Size(f[0], f[1], f[2]);
  return true;
}

std::string CoordVectorType::toString(const CoordVector& v) {
  std::string out = "(";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    out += PointType::toString(v[i]);
  }
  return out + ")";
}
bool CoordVectorType::fromString(CoordVector& v, const std::string& s) {
  std::vector<std::string_view> items;
  if (!splitList(s, items)) return false;
  CoordVector out;
  out.reserve(items.size());
  for (auto item : items) {
    Coord c;
    // One bad point rejects the whole list; the points read so far are in `out`, and `v` is not
    // touched.
    if (!PointType::fromString(c, std::string(item))) return false;
    out.push_back(c);
  }
  v = std::move(out);
  return true;
}

std::string DoubleVectorType::toString(const DoubleVector& v) {
  std::string out = "(";
  for (size_t i = 0; i < v.size(); ++i) {
    if (i) out += ',';
    out += shortest(v[i]);
  }
  return out + ")";
}
bool DoubleVectorType::fromString(DoubleVector& v, const std::string& s) {
  std::vector<std::string_view> items;
  if (!splitList(s, items)) return false;
  DoubleVector out;
  out.reserve(items.size());
  for (auto item : items) {
    double d;
    if (!parseFloat(item, d)) return false;
    out.push_back(d);
  }
  v = std::move(out);
  return true;
}

// --- typed helpers ----------------------------------------------------------------------------

double DoubleProperty::getNodeMin(const Graph* g) const {
  if (!g) g = getGraph();
  // Without this, an empty graph would return the infinity that the search starts from.
  if (!g || g->isEmpty()) return 0;
  double m = std::numeric_limits<double>::infinity();
  for (node n : g->nodes())
    m = std::min(m, getNodeValue(n));
  return m;
}

double DoubleProperty::getNodeMax(const Graph* g) const {
  if (!g) g = getGraph();
  if (!g || g->isEmpty()) return 0;
  double m = -std::numeric_limits<double>::infinity();
  for (node n : g->nodes())
    m = std::max(m, getNodeValue(n));
  return m;
}

// Moves the nodes and the edge bends of `g`, or of the property's own graph when `g` is null, so
// that edges keep their shape relative to their ends.
void LayoutProperty::translate(const Coord& move, const Graph* g) {
  if (!g) g = getGraph();
  if (!g) return;
  // The hold must be matched by the unhold below, so a return added between them would leave
  // observers held.
  Observable::holdObservers();
  for (node n : g->nodes())
    setNodeValue(n, getNodeValue(n) + move);
  for (edge e : g->edges()) {
    const CoordVector& bends = getEdgeValue(e);
    if (bends.empty()) continue;
    // `bends` is a const reference, so the points are shifted in a copy and written back through
    // `setEdgeValue`.
    CoordVector moved = bends;
    for (Coord& c : moved)
      c += move;
    setEdgeValue(e, moved);
  }
  Observable::unholdObservers();
}

// Covers node positions and edge bends, but not node sizes. Nodes at (0,0,0) and (4,2,0) joined by
// an edge with a bend at (2,5,0) give (0,0,0) and (4,5,0).
std::pair<Coord, Coord> LayoutProperty::getBoundingBox(const Graph* g) const {
  if (!g) g = getGraph();
  if (!g || g->isEmpty()) return {Coord(), Coord()};
  constexpr float inf = std::numeric_limits<float>::infinity();
  // The box starts inside out, so the first point sets both corners.
  Coord lo(inf, inf, inf), hi(-inf, -inf, -inf);
  auto grow = [&](const Coord& c) {
    lo = Coord(std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z));
    hi = Coord(std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z));
  };
  for (node n : g->nodes())
    grow(getNodeValue(n));
  for (edge e : g->edges())
    for (const Coord& c : getEdgeValue(e))
      grow(c);
  return {lo, hi};
}

} // namespace kst
