// The default look of every picture: what the renderers draw where a graph says nothing of its
// own (no colour, no border, no label colour, no labels), and the rules that keep a picture
// legible at any size: labels of at least MinLabelPixels, never overlapping, in a colour that
// stands out from what is under them; borders that thin out and lighten on small cells; nodes
// of node-link drawings that stay visible; edges that show their density; one framing.
//
// A visual property "says nothing" for an element whose value is the property's unset value
// (NoColor, NoBorderWidth: see VisualProperties.h), which is what a property holds when made.
#pragma once

#include <kestrin/Element.h>
#include <kestrin/Types.h>

#include <cstddef>
#include <string>

namespace kst {
class Graph;
class PropertyInterface;
} // namespace kst

namespace kst::style {

// Labels below this size are not legible: they are left out, never drawn smaller.
inline constexpr int MinLabelPixels = 8;
// Labels fitted into their cells grow with the cell up to this size: larger ones would only
// crowd out the labels of the cells they lie over.
inline constexpr int MaxFittedLabelPixels = 36;
// WCAG's contrast for normal text.
inline constexpr double MinLabelContrast = 4.5;
// Room kept free between labels, pixels.
inline constexpr double LabelGap = 2;
// A node of a node-link drawing is drawn at least this many pixels across.
inline constexpr double MinNodePixels = 4;
// Share of the viewport left free on each side when a drawing is framed.
inline constexpr double FramingMargin = 0.02;

inline constexpr Color NodeFill{166, 206, 227};
inline constexpr Color Ink{40, 40, 40};
inline constexpr Color Black{0, 0, 0};
inline constexpr Color White{255, 255, 255};

// --- colour arithmetic ------------------------------------------------------------------
// WCAG 2 relative luminance, 0 (black) to 1 (white).
double relativeLuminance(const Color& c);
// WCAG 2 contrast ratio, 1 to 21.
double contrastRatio(const Color& a, const Color& b);
// `top` painted over the opaque `under`: an opaque colour.
Color over(const Color& top, const Color& under);
// `c` moved towards `to` by t (0: c, 1: to), alpha kept.
Color mix(const Color& c, const Color& to, double t);
// Black or white, whichever stands out more from the opaque `under` (at least 4.5:1).
Color labelColorOn(const Color& under);
// `text` when it stands out from `under` by MinLabelContrast, black or white otherwise.
Color legibleOn(const Color& text, const Color& under);

// --- labels ---------------------------------------------------------------------------
// The property that names a graph's nodes when it has no "viewLabel" values: "name", then
// "label", then "id"; null when it has none of them.
const PropertyInterface* labelSource(const Graph& graph);
// True when some node has a non-empty "viewLabel".
bool hasLabels(const Graph& graph);
// Gives a graph without "viewLabel" values its labelSource's values as labels (for graphs
// that are copied before they are drawn, as a view copies its input). False when it has
// labels already or nothing to name its nodes by.
bool labelUnlabelledGraph(Graph& graph);

// --- cells, nodes and edges ------------------------------------------------------------
struct Border {
  float width = 0; // pixels
  Color color;
};
// The border of a cell `pixels` across (its smaller side) with that opaque fill: none on
// cells too small to show one, a light hairline on small cells, a darker line on large ones;
// heavier on containers (a treemap's inner cells), so nesting shows.
Border cellBorder(const Color& fill, double pixels, bool container);
// An edge without a colour of its own: a darker mix of its ends' fills, more transparent the
// more edges the drawing has, so that density shows instead of a solid mass.
Color edgeColor(const Color& sourceFill, const Color& targetFill, size_t edgeCount);

// --- framing --------------------------------------------------------------------------
struct Framing {
  Coord center;
  double zoom = 1; // pixels per scene unit
};
// The camera that fits the box [min, max] into a viewport of width x height pixels, less
// `padX`/`padY` pixels on each side and the framing margin. A point-like box keeps zoom 1.
Framing frame(const Coord& min, const Coord& max, double width, double height, double padX = 0,
              double padY = 0);

} // namespace kst::style
