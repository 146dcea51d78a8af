/*
 * Colour and framing arithmetic for drawings, plus the choice of node labels. Contrast is computed
 * from relative luminance, and label colours follow from contrast; border and edge colours are
 * made by flattening fills on white and mixing them towards Ink. Apart from labelUnlabelledGraph,
 * which writes the label property, the functions only compute from their arguments.
 */
#include "kestrin/Style.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <cmath>

namespace kst::style {

namespace {

// Undoes the sRGB curve, which is a straight line near black: channel 10 (0.039) is divided by
// 12.92, channel 11 (0.043) takes the power branch.
double linear(uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const Color& c) {
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// Symmetric in its arguments; runs from 1 for equal luminance to 1.05 / 0.05 = 21 for black on
// white.
double contrastRatio(const Color& a, const Color& b) {
  const double la = relativeLuminance(a), lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The result is opaque, and the alpha of `under` is ignored: black at alpha 128 over white gives
// 127 in each channel.
Color over(const Color& top, const Color& under) {
  const double t = top.a / 255.0;
  auto channel = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a * t + b * (1 - t))); };
  return Color(channel(top.r, under.r), channel(top.g, under.g), channel(top.b, under.b), 255);
}

Color mix(const Color& c, const Color& to, double t) {
  auto channel = [t](uint8_t a, uint8_t b) { return uint8_t(std::lround(a + (b - a) * t)); };
  return Color(channel(c.r, to.r), channel(c.g, to.g), channel(c.b, to.b), c.a);
}

Color labelColorOn(const Color& under) {
  return contrastRatio(Black, under) >= contrastRatio(White, under) ? Black : White;
}

// Translucent text is replaced even when its colour would contrast, since the ratio ignores alpha.
Color legibleOn(const Color& text, const Color& under) {
  if (text.a == 255 && contrastRatio(text, under) >= MinLabelContrast) return text;
  return labelColorOn(under);
}

const PropertyInterface* labelSource(const Graph& graph) {
  for (const char* name : {"name", "label", "id"})
    if (const PropertyInterface* p = graph.getProperty(name)) return p;
  return nullptr;
}

// A non-empty default labels every node, so it settles the question before the scan over the
// nodes.
bool hasLabels(const Graph& graph) {
  const StringProperty* labels = graph.findProperty(ViewLabel);
  if (!labels) return false;
  if (!labels->getNodeDefaultValue().empty()) return true;
  for (node n : graph.nodes())
    if (n.isValid() && labels->hasNonDefaultNodeValue(n)) return true;
  return false;
}

bool labelUnlabelledGraph(Graph& graph) {
  if (hasLabels(graph)) return false;
  const PropertyInterface* source = labelSource(graph);
  if (!source) return false;
  StringProperty* label = graph.getProperty(ViewLabel);
  const std::vector<node>& nodes = graph.nodes();
  label->setNodeValues(nodes.data(), nodes.size(),
                       [&](size_t k) { return source->getNodeStringValue(nodes[k]); });
  return true;
}

Border cellBorder(const Color& fill, double pixels, bool container) {
  // Lines closer than this stop reading as cells and turn into a dark wash.
  if (pixels < 4) return {0, fill};
  // Flattened first, so that the border stays opaque on a translucent fill.
  const Color opaque = over(fill, White);
  if (container) return {pixels < 16 ? 1.0f : 1.5f, mix(opaque, Ink, 0.5)};
  if (pixels < 16) return {0.5f, mix(opaque, Ink, 0.2)};
  return {1.0f, mix(opaque, Ink, 0.35)};
}

// The opacity is capped at 0.85 up to 88 edges; 400 edges give 8 / 20 = 0.4, and from 10000 on it
// stays at 0.08.
Color edgeColor(const Color& sourceFill, const Color& targetFill, size_t edgeCount) {
  const Color ends = mix(over(sourceFill, White), over(targetFill, White), 0.5);
  const Color line = mix(ends, Ink, 0.45);
  // Nearly opaque for a few edges; about 1 / sqrt(edges) beyond, so that crowded bundles
  // darken where single lines stay faint.
  const double alpha =
      std::clamp(8.0 / std::sqrt(double(std::max<size_t>(edgeCount, 1))), 0.08, 0.85);
  return Color(line.r, line.g, line.b, uint8_t(std::lround(alpha * 255)));
}

Framing frame(const Coord& min, const Coord& max, double width, double height, double padX,
              double padY) {
  Framing f;
  f.center = Coord((min.x + max.x) / 2, (min.y + max.y) / 2, 0);
  const double w = double(max.x) - min.x, h = double(max.y) - min.y;
  if (!(w > 0) && !(h > 0)) return f;
  const double keep = 1 - 2 * FramingMargin;
  // An axis without extent gets a huge zoom, so that the minimum below is decided by the other
  // axis.
  const double zx = w > 0 ? (width - 2 * padX) * keep / w : 1e300;
  const double zy = h > 0 ? (height - 2 * padY) * keep / h : 1e300;
  // Padding wider than the picture makes a zoom negative; the floor keeps it positive for callers
  // that divide by it.
  f.zoom = std::max(1e-12, std::min(zx, zy));
  return f;
}

} // namespace kst::style
