/*
 * Turns a graph that carries Graphviz attributes as text into a finished drawing by writing its
 * view properties and adding helper nodes. The text helpers parse numbers, labels, record fields,
 * colours and shape names, and Dresser applies them in a fixed order: invisible elements go first,
 * then nodes, edges and clusters are dressed. Record fields, arrowheads, edge labels and clusters
 * all become extra nodes made by addBox, so the element lists are taken before the first of them
 * is added. Positions and sizes stay in points, while font sizes and border widths are scaled by
 * the zoom, in pixels per point. Dressing changes the graph in place and is meant for one run,
 * since a second would treat the written colours as given ones and add the boxes again.
 */
#include <kestrin/GraphvizDrawing.h>

#include "GraphvizColor.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace kst {

namespace {

constexpr double PointsPerInch = 72;
constexpr double ArrowLength = 10, ArrowHalfWidth = 3.5; // points, Graphviz's "normal"
constexpr double DefaultFontSize = 14;                   // points
const Color FilledDefault(211, 211, 211);                // "lightgrey"
const Color Black(0, 0, 0);
// White with zero alpha, for boxes of which only the label should show.
const Color Clear(255, 255, 255, 0);

// A Graphviz attribute of an element as text: the reader keeps unknown attributes as
// properties of their own name, or "dot." and the name when that name was taken.
class Attribute {
public:
  // The lookup is done once here, so one Attribute can serve a whole loop over elements. When
  // neither name exists the pointer stays null and every element reads as empty text.
  Attribute(const Graph& graph, const std::string& name) {
    property_ = graph.getProperty(name);
    if (!property_) property_ = graph.getProperty("dot." + name);
  }
  std::string of(node n) const { return property_ ? property_->getNodeStringValue(n) : ""; }
  std::string of(edge e) const { return property_ ? property_->getEdgeStringValue(e) : ""; }
  // Only the leading number counts, so trailing text is ignored. Empty, non-numeric, negative and
  // non-finite values give the fallback, while an explicit 0 is kept.
  double number(node n, double fallback) const {
    const std::string text = of(n);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(v) && v >= 0 ? v : fallback;
  }

private:
  PropertyInterface* property_;
};

std::string attributeOf(const Graph& graph, const char* key) {
  std::string value;
  graph.getAttribute(key, value);
  return value;
}

// A plain substring test, enough to find "filled" in "rounded,filled"; an empty list matches
// nothing.
bool has(const std::string& list, const char* word) {
  return list.find(word) != std::string::npos;
}

// Commas, backslashes and newlines count as blanks, so "0,0,54,36" gives four numbers. Reading
// stops at the first token that is not a number and keeps what came before, which is why callers
// check the size of the result before indexing.
std::vector<double> numbers(const std::string& text) {
  std::vector<double> out;
  std::string clean = text;
  std::replace_if(
      clean.begin(), clean.end(), [](char c) { return c == ',' || c == '\\' || c == '\n'; }, ' ');
  std::istringstream in(clean);
  double v;
  while (in >> v)
    out.push_back(v);
  return out;
}

// An empty name returns false and leaves `out` as it was, so callers set their default colour
// first and may ignore the result or chain a second choice with ||.
bool colourOf(const std::string& name, Color& out) {
  return !name.empty() && io::graphvizColor(name, out);
}

// Graphviz's escapes in label text, for one line of text.
std::string plainText(std::string text) {
  // The line-break escapes must go before the loop below, which drops the backslash of any escape
  // and would leave their letter in the text.
  for (const char* escape : {"\\n", "\\l", "\\r"})
    for (size_t at = text.find(escape); at != std::string::npos; at = text.find(escape, at))
      text.replace(at, 2, " ");
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // Skips the backslash and keeps the character after it, so an escaped bar becomes a plain one.
    // A lone backslash at the end is kept.
    if (text[i] == '\\' && i + 1 < text.size()) ++i;
    out += text[i];
  }
  // Trims blanks at both ends; text made only of blanks gives an empty string.
  const size_t first = out.find_first_not_of(' '), last = out.find_last_not_of(' ');
  return first == std::string::npos ? "" : out.substr(first, last - first + 1);
}

// The text of each field of a record label ("<port> text|{ nested | fields }"), in the
// order of the record's "rects".
std::vector<std::string> recordFields(const std::string& label) {
  // For "a|{b|c}|d" the bars and the closing brace push a, b and c, the bar after the brace pushes
  // nothing, and the end pushes d. An empty label still gives one empty field.
  std::vector<std::string> fields;
  std::string current;
  bool inPort = false, afterGroup = false;
  for (size_t i = 0; i < label.size(); ++i) {
    const char c = label[i];
    if (inPort) {
      inPort = c != '>';
    } else if (c == '\\' && i + 1 < label.size()) {
      // The escape is copied whole so that an escaped bar or brace does not split the field;
      // plainText removes the backslash later.
      current += c;
      current += label[++i];
    } else if (c == '<') {
      inPort = true;
    } else if (c == '{') {
      current.clear();
    } else if (c == '|' || c == '}') {
      // A closing brace has already pushed the last field of its group, so the separator or brace
      // right after it must not push an empty one. A bar resets the flag, a closing brace sets it
      // again for nested groups.
      if (!afterGroup) fields.push_back(plainText(current));
      current.clear();
      afterGroup = c == '}';
    } else {
      current += c;
    }
  }
  if (!afterGroup) fields.push_back(plainText(current));
  return fields;
}

// The outline of a Graphviz polygon shape filling the box; empty for shapes drawn as
// squares or circles.
CoordVector polygonOf(const std::string& shape, const Coord& c, double w, double h) {
  // y grows upwards, so y0 is the bottom edge and y1 the top: a house has its tip at y1.
  const double x0 = c.x - w / 2, x1 = c.x + w / 2, y0 = c.y - h / 2, y1 = c.y + h / 2;
  auto at = [&](double x, double y) { return Coord(float(x), float(y), c.z); };
  if (shape == "diamond" || shape == "Mdiamond")
    return {at(c.x, y0), at(x1, c.y), at(c.x, y1), at(x0, c.y)};
  if (shape == "parallelogram")
    return {at(x0, y0), at(x1 - 0.25 * w, y0), at(x1, y1), at(x0 + 0.25 * w, y1)};
  if (shape == "trapezium")
    return {at(x0, y0), at(x1, y0), at(x1 - 0.2 * w, y1), at(x0 + 0.2 * w, y1)};
  if (shape == "invtrapezium")
    return {at(x0 + 0.2 * w, y0), at(x1 - 0.2 * w, y0), at(x1, y1), at(x0, y1)};
  if (shape == "house")
    return {at(x0, y0), at(x1, y0), at(x1, c.y + 0.1 * h), at(c.x, y1), at(x0, c.y + 0.1 * h)};
  if (shape == "invhouse")
    return {at(x0, y1), at(x0, c.y - 0.1 * h), at(c.x, y0), at(x1, c.y - 0.1 * h), at(x1, y1)};
  int sides = 0;
  bool inverted = false;
  if (shape == "triangle") sides = 3;
  if (shape == "invtriangle") sides = 3, inverted = true;
  if (shape == "pentagon") sides = 5;
  if (shape == "hexagon") sides = 6;
  if (shape == "septagon") sides = 7;
  if (shape == "octagon" || shape == "doubleoctagon" || shape == "tripleoctagon") sides = 8;
  if (sides == 0) return {};
  // A regular polygon standing on a side, stretched to fill the box.
  std::vector<std::pair<double, double>> unit;
  double lo = 1e9, hi = -1e9, left = 1e9, right = -1e9;
  for (int k = 0; k < sides; ++k) {
    // Starting half a step before straight down puts the first two corners level at the bottom.
    // For a triangle the angles are -150, -30 and 90 degrees, a flat base with the tip on top;
    // inverting flips the sign of y.
    const double a = -M_PI / 2 - M_PI / sides + 2 * M_PI * k / sides;
    const double ux = std::cos(a), uy = inverted ? -std::sin(a) : std::sin(a);
    unit.emplace_back(ux, uy);
    lo = std::min(lo, uy), hi = std::max(hi, uy), left = std::min(left, ux),
    right = std::max(right, ux);
  }
  // The corners seldom span the full unit circle, so they are scaled by their actual extent. The
  // triangle's y runs from -0.5 to 1, and these map to y0 and y1.
  CoordVector out;
  for (const auto& [ux, uy] : unit)
    out.push_back(at(x0 + (ux - left) / (right - left) * w, y0 + (uy - lo) / (hi - lo) * h));
  return out;
}

// Used only when polygonOf gave no outline. A missing shape means an ellipse, and any name not
// listed here, records included, falls back to a square.
GlyphId glyphOf(const std::string& shape) {
  if (shape.empty() || shape == "ellipse" || shape == "oval" || shape == "circle" ||
      shape == "doublecircle" || shape == "point" || shape == "egg")
    return CircleGlyphId;
  return SquareGlyphId;
}

bool unframed(const std::string& shape) {
  return shape == "plaintext" || shape == "plain" || shape == "none";
}

// Points of the cubic Bézier pieces through p0, (c1, c2, p1), ...; the points themselves
// when they do not form such pieces.
CoordVector sampledSpline(const CoordVector& controls) {
  // Pieces share their end points, so n pieces need 3n + 1 controls: 4, 7, 10 and so on.
  if (controls.size() < 4 || (controls.size() - 1) % 3 != 0) return controls;
  constexpr int Steps = 12;
  // Each piece adds its points from s = 1 on, because its start is already there as the end of the
  // piece before. Four controls give 13 points and seven give 25.
  CoordVector out{controls.front()};
  for (size_t i = 0; i + 3 < controls.size(); i += 3) {
    const Coord &a = controls[i], &b = controls[i + 1], &c = controls[i + 2], &d = controls[i + 3];
    for (int s = 1; s <= Steps; ++s) {
      const float t = float(s) / Steps, u = 1 - t;
      out.push_back(a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t));
    }
  }
  return out;
}

class Dresser {
public:
  Dresser(Graph& graph, double zoom, const Color& background, const TextWidth& width)
      : g_(graph), zoom_(zoom), background_(background), width_(width),
        layout_(graph.getProperty(ViewLayout)), size_(graph.getProperty(ViewSize)),
        shape_(graph.getProperty(ViewShape)), colour_(graph.getProperty(ViewColor)),
        border_(graph.getProperty(ViewBorderColor)),
        borderWidth_(graph.getProperty(ViewBorderWidth)), label_(graph.getProperty(ViewLabel)),
        labelColour_(graph.getProperty(ViewLabelColor)), fontSize_(graph.getProperty(ViewFontSize)),
        polygon_(graph.getProperty(ViewPolygonCoords)) {}

  void run() {
    // Deleting comes before the lists are taken, so they hold no removed element. The lists in
    // turn are copies made before any box is added, so that record fields and arrowheads are not
    // dressed as if they were nodes of the drawing.
    dropInvisible();
    const std::vector<node> nodes = validNodes();
    const std::vector<edge> edges = validEdges();
    dressNodes(nodes);
    dressEdges(edges);
    addClusters();
  }

private:
  // Returns a copy, which lets callers delete or add nodes while they loop over it.
  std::vector<node> validNodes() const {
    std::vector<node> out;
    for (node n : g_.nodes())
      if (n.isValid()) out.push_back(n);
    return out;
  }
  std::vector<edge> validEdges() const {
    std::vector<edge> out;
    for (edge e : g_.edges())
      if (e.isValid()) out.push_back(e);
    return out;
  }

  void dropInvisible() {
    const Attribute style(g_, "style");
    for (edge e : validEdges())
      if (has(style.of(e), "invis")) g_.delEdge(e, true);
    for (node n : validNodes())
      if (has(style.of(n), "invis")) g_.delNode(n, true);
  }

  // Never below 1, so text keeps a usable size at small zooms; 14 points at zoom 2 are 28 pixels.
  int pixels(double points) const { return std::max(1, int(std::lround(points * zoom_))); }

  // The font size in pixels at which a label of `points` fits across a box `w` points wide
  // (Graphviz sizes nodes to their text; the font here may be wider than its).
  int fittedPixels(const std::string& text, double points, double w) const {
    // The label may be smaller than asked but never larger. Ten characters without a measuring
    // function count as 550 pixels at size 100; in a box 54 points wide at zoom 1, 54 * 0.9 * 100
    // / 550 gives 8 pixels instead of 14.
    const int wanted = pixels(points);
    if (text.empty()) return wanted;
    // At 100 pixels; without the drawing's font, a typical text face's mean advance.
    const double width = width_ ? width_(text, 100) : 55.0 * double(text.size());
    // Written as a negation so that a NaN width is caught as well as zero and negative ones,
    // before the division.
    if (!(width > 0)) return wanted;
    return std::max(1, std::min(wanted, int(w * zoom_ * 0.9 * 100 / width)));
  }

  // A box with a label, added for record fields, clusters and edge labels.
  node addBox(const Coord& centre, double w, double h, const Color& fill, const Color& frame,
              double frameWidth, const std::string& text, int fontPixels) {
    // The box starts as a square with black text; addArrow replaces the shape afterwards through
    // the returned node. Sizes are in points, the font size is already in pixels.
    const node n = g_.addNode();
    layout_->setNodeValue(n, centre);
    size_->setNodeValue(n, Size(float(w), float(h), 1));
    shape_->setNodeValue(n, SquareGlyphId);
    colour_->setNodeValue(n, fill);
    border_->setNodeValue(n, frame);
    borderWidth_->setNodeValue(n, frameWidth);
    label_->setNodeValue(n, text);
    fontSize_->setNodeValue(n, fontPixels);
    labelColour_->setNodeValue(n, Black);
    return n;
  }

  void dressNodes(const std::vector<node>& nodes) {
    const Attribute width(g_, "width"), height(g_, "height"), shapeName(g_, "shape"),
        style(g_, "style"), rects(g_, "rects"), fontSize(g_, "fontsize"),
        fontColour(g_, "fontcolor");
    // Borders thicken with the zoom but stay at least 1 wide.
    const double line = std::max(1.0, zoom_);
    for (node n : nodes) {
      const std::string shape = shapeName.of(n), styles = style.of(n);
      const bool point = shape == "point";
      const double w = width.number(n, point ? 0.05 : 0.75) * PointsPerInch;
      const double h = height.number(n, point ? 0.05 : 0.5) * PointsPerInch;
      const Coord centre = layout_->getNodeValue(n);
      size_->setNodeValue(n, Size(float(w), float(h), 1));
      const bool filled = point || has(styles, "filled");
      // The given colour and whether one was given must be read before the fill is written to the
      // same property below; afterwards every node would look coloured.
      const Color given = colour_->getNodeValue(n);
      const bool coloured = colour_->hasNonDefaultNodeValue(n);
      // A filled node takes its own colour, else black for a point and light grey for other
      // shapes. An unfilled one is painted in the background colour, and its own colour goes to
      // the frame unless a border colour is set.
      const Color fill = filled ? (coloured ? given : point ? Black : FilledDefault) : background_;
      Color frame = border_->hasNonDefaultNodeValue(n) ? border_->getNodeValue(n)
                    : coloured                         ? given
                                                       : Black;
      colour_->setNodeValue(n, fill);
      border_->setNodeValue(n, frame);
      borderWidth_->setNodeValue(n, unframed(shape) ? 0.0 : line);
      const double points = fontSize.number(n, DefaultFontSize);
      Color text = Black;
      colourOf(fontColour.of(n), text);
      labelColour_->setNodeValue(n, text);
      if (point) label_->setNodeValue(n, "");
      // The outline is in the drawing's coordinates around the node's centre, not relative to the
      // node.
      const CoordVector outline = polygonOf(shape, centre, w, h);
      if (!outline.empty()) {
        shape_->setNodeValue(n, PolygonGlyphId);
        polygon_->setNodeValue(n, outline);
      } else {
        shape_->setNodeValue(n, glyphOf(shape));
      }
      // The label still holds the raw record text here, which recordFields needs: plainText would
      // strip the escapes that tell a literal bar from a separator.
      if (shape == "record" || shape == "Mrecord") {
        splitRecord(n, recordFields(label_->getNodeValue(n)), numbers(rects.of(n)), fill, frame,
                    line, points);
      } else {
        label_->setNodeValue(n, plainText(label_->getNodeValue(n)));
        fontSize_->setNodeValue(n, fittedPixels(label_->getNodeValue(n), points, w));
      }
    }
  }

  // Each field of a record becomes a box of its own, with its text.
  void splitRecord(node n, const std::vector<std::string>& fields, const std::vector<double>& r,
                   const Color& fill, const Color& frame, double line, double points) {
    // Each field needs exactly four numbers in "rects". If the counts differ, no field can be
    // matched to its box, so the record stays one box with its fields joined by " | ". That path
    // reads the node's size, which dressNodes must have set before the call.
    if (r.size() != 4 * fields.size() || fields.empty()) {
      std::string joined;
      for (const std::string& f : fields)
        joined += (joined.empty() ? "" : " | ") + f;
      label_->setNodeValue(n, joined);
      fontSize_->setNodeValue(n, fittedPixels(joined, points, size_->getNodeValue(n).w));
      return;
    }
    // The fields draw the record; edges run to ports inside it, so the record's own box
    // must not cut them.
    label_->setNodeValue(n, "");
    size_->setNodeValue(n, Size(0, 0, 0));
    const float z = layout_->getNodeValue(n).z;
    for (size_t i = 0; i < fields.size(); ++i) {
      // The four numbers are two opposite corners: 0, 0, 54, 36 gives a box 54 by 36 centred at
      // (27, 18).
      const double x0 = r[4 * i], y0 = r[4 * i + 1], x1 = r[4 * i + 2], y1 = r[4 * i + 3];
      addBox(Coord(float((x0 + x1) / 2), float((y0 + y1) / 2), z), x1 - x0, y1 - y0, fill, frame,
             line, fields[i], fittedPixels(fields[i], points, x1 - x0));
    }
  }

  void dressEdges(const std::vector<edge>& edges) {
    // Stays false when the graph lacks the attribute; edges without a "dir" of their own then get
    // no arrowheads.
    bool directed = false;
    g_.getAttribute("directed", directed);
    const Attribute dir(g_, "dir"), head(g_, "arrowhead"), tail(g_, "arrowtail"), lp(g_, "lp"),
        fontSize(g_, "fontsize");
    for (edge e : edges) {
      if (!colour_->hasNonDefaultEdgeValue(e)) colour_->setEdgeValue(e, Black);
      size_->setEdgeValue(e, Size(1, 1, 1)); // a point wide, as Graphviz draws it
      const CoordVector controls = layout_->getEdgeValue(e);
      const std::string way = dir.of(e).empty() ? (directed ? "forward" : "none") : dir.of(e);
      const Coord from = layout_->getNodeValue(g_.source(e)),
                  to = layout_->getNodeValue(g_.target(e));
      // With the node centres added at both ends the list has at least two points, so the indexes
      // below stay in range even for an edge with few or no controls.
      CoordVector line = controls;
      line.insert(line.begin(), from);
      line.push_back(to);
      // Sampled from the controls alone, so the drawn line ends where the spline does and not at
      // the node centres. An arrow then extends it by its tip.
      CoordVector drawn = sampledSpline(controls);
      // The line runs on under each arrowhead to its tip, on the node's outline.
      if ((way == "forward" || way == "both") && head.of(e) != "none")
        drawn.push_back(addArrow(line[line.size() - 2],
                                 line.size() > 2 ? line[line.size() - 3] : from, to,
                                 colour_->getEdgeValue(e)));
      // The tail arrow mirrors the head: it looks back from the second point to the first, and its
      // tip goes in front so that the points still run from source to target.
      if ((way == "back" || way == "both") && tail.of(e) != "none")
        drawn.insert(drawn.begin(), addArrow(line[1], line.size() > 2 ? line[2] : to, from,
                                             colour_->getEdgeValue(e)));
      // An edge without controls keeps its layout and shape. The others are stored as polylines
      // because the curve has already been sampled.
      if (!controls.empty()) {
        layout_->setEdgeValue(e, drawn);
        shape_->setEdgeValue(e, PolylineEdgeShape);
      }
      const std::string text = plainText(label_->getEdgeValue(e));
      const std::vector<double> at = numbers(lp.of(e));
      // Drawn only when "lp" gives both coordinates. The box is a transparent 1 by 1 node without
      // a frame, there only to carry the text.
      if (!text.empty() && at.size() >= 2) {
        const double points =
            numbers(fontSize.of(e)).empty() ? DefaultFontSize : numbers(fontSize.of(e)).front();
        addBox(Coord(float(at[0]), float(at[1]), 0.5f), 1, 1, Clear, Clear, 0, text,
               pixels(points));
      }
    }
  }

  // An arrowhead whose base is at `end` of the spline, pointing away from `before` (or at
  // `towards` when the spline ends where it starts); returns its tip.
  Coord addArrow(const Coord& end, const Coord& before, const Coord& towards, const Color& c) {
    // The direction comes from the last stretch of the spline. If its points coincide the arrow
    // points at the node instead, and if that has no length either, no arrow is added and the line
    // ends at `end`.
    Coord d = end - before;
    if (d.norm() <= 0) d = towards - end;
    if (d.norm() <= 0) return end;
    d = d * float(1 / d.norm());
    const Coord across(-d.y, d.x);
    // With `before` at (0, 0) and `end` at (10, 0) the tip is (20, 0) and the base corners are
    // (10, 3.5) and (10, -3.5).
    const Coord tip = end + d * float(ArrowLength);
    CoordVector outline{tip, end + across * float(ArrowHalfWidth),
                        end - across * float(ArrowHalfWidth)};
    for (Coord& p : outline)
      p.z = 0.5f;
    // The node sits halfway between base and tip; its square shape is then replaced by the outline
    // polygon.
    const node n = addBox(Coord((tip.x + end.x) / 2, (tip.y + end.y) / 2, 0.5f), ArrowLength,
                          ArrowLength, c, c, 0, "", 1);
    shape_->setNodeValue(n, PolygonGlyphId);
    polygon_->setNodeValue(n, outline);
    return tip;
  }

  // Clusters (subgraphs with a "bb") as boxes below the nodes, nested ones above their
  // parents, with their labels where Graphviz put them.
  void addClusters() {
    // An explicit stack walks the subgraphs, with those directly under the graph at depth 1.
    std::vector<std::pair<const Graph*, int>> stack;
    for (const Graph* s : g_.subGraphs())
      stack.emplace_back(s, 1);
    const double line = std::max(1.0, zoom_);
    while (!stack.empty()) {
      auto [sub, depth] = stack.back();
      stack.pop_back();
      for (const Graph* s : sub->subGraphs())
        stack.emplace_back(s, depth + 1);
      const std::vector<double> bb = numbers(attributeOf(*sub, "bb"));
      // The children were pushed before this test, so clusters nested in a subgraph without a box
      // are still found. Such a subgraph counts towards their depth all the same.
      if (bb.size() != 4) continue;
      const std::string styles = attributeOf(*sub, "style");
      Color frame = Black, fill = Clear;
      // The || makes "color" the second choice, tried only when "pencolor" names no colour; the
      // fill below does the same with "fillcolor".
      colourOf(attributeOf(*sub, "pencolor"), frame) || colourOf(attributeOf(*sub, "color"), frame);
      if (has(styles, "filled")) {
        fill = FilledDefault;
        colourOf(attributeOf(*sub, "fillcolor"), fill) ||
            colourOf(attributeOf(*sub, "color"), fill);
      }
      if (has(styles, "invis")) frame = fill = Clear;
      // Depth 1 lies at -0.99 and each level 0.01 higher. The cap at 90 keeps the deepest boxes at
      // -0.1, still below zero.
      const float z = float(-1 + 0.01 * std::min(depth, 90));
      // The box itself has no text, because the label goes into a node of its own at the place
      // "lp" gives.
      addBox(Coord(float((bb[0] + bb[2]) / 2), float((bb[1] + bb[3]) / 2), z), bb[2] - bb[0],
             bb[3] - bb[1], fill, frame, line, "", 1);
      const std::vector<double> lp = numbers(attributeOf(*sub, "lp"));
      const std::string text = plainText(attributeOf(*sub, "label"));
      if (!text.empty() && lp.size() >= 2) {
        const std::vector<double> size = numbers(attributeOf(*sub, "fontsize"));
        addBox(Coord(float(lp[0]), float(lp[1]), 0.5f), 1, 1, Clear, Clear, 0, text,
               pixels(size.empty() ? DefaultFontSize : size.front()));
      }
    }
  }

  Graph& g_;
  // Pixels per point; applied to fonts and borders, not to positions or sizes.
  double zoom_;
  Color background_;
  // May be empty, in which case fittedPixels estimates the width from the number of characters.
  TextWidth width_;
  LayoutProperty* layout_;
  SizeProperty* size_;
  IntegerProperty* shape_;
  ColorProperty *colour_, *border_;
  DoubleProperty* borderWidth_;
  StringProperty* label_;
  ColorProperty* labelColour_;
  IntegerProperty* fontSize_;
  CoordVectorProperty* polygon_;
};

} // namespace

GraphvizBox graphvizBoundingBox(const Graph& graph) {
  const std::vector<double> bb = numbers(attributeOf(graph, "bb"));
  // A graph without a four-number "bb" or without a layout gives a default box. Otherwise the
  // corners are sorted, so the order in which they are written does not matter.
  if (bb.size() != 4 || !graph.existProperty(ViewLayout)) return GraphvizBox();
  return {std::min(bb[0], bb[2]), std::min(bb[1], bb[3]), std::max(bb[0], bb[2]),
          std::max(bb[1], bb[3])};
}

double graphvizZoom(const GraphvizBox& box, int width, int height) {
  // Fits the box into 96 percent of the view, leaving a small margin. A 200 by 100 box in a 1000
  // by 800 view gives 4.8 and 7.68, and the smaller is used so that both directions fit. A side
  // without extent sets no limit, and if neither does the zoom is 1.
  const double zx = box.width() > 0 ? width * 0.96 / box.width() : 1e300;
  const double zy = box.height() > 0 ? height * 0.96 / box.height() : 1e300;
  const double z = std::min(zx, zy);
  return z < 1e300 ? z : 1;
}

void dressGraphvizDrawing(Graph& graph, double zoom, const Color& background,
                          const TextWidth& width) {
  Dresser(graph, zoom, background, width).run();
}

} // namespace kst
