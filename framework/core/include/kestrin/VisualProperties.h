// The visual vocabulary shared by every library: the names and types of the properties that
// say how a graph is drawn, the edge-shape codes and the glyph identifiers.
//
// A `VisualProperty<P>` is a name that knows its property class, so that
// `graph->getProperty(ViewLayout)` gives a `LayoutProperty*` and the name is written once.
// It converts to a string for the untyped look-ups (`existProperty`, `getProperty(name)`).
//
// Glyph ids are stored in "viewShape" of nodes and in saved files: they never change. Edge
// "viewShape" holds an edge-shape code.
#pragma once

#include <kestrin/Types.h>

#include <string>
#include <string_view>

namespace kst {

class LayoutProperty;
class SizeProperty;
class IntegerProperty;
class BooleanProperty;
class ColorProperty;
class StringProperty;
class DoubleProperty;
class CoordVectorProperty;
class DoubleVectorProperty;

template <typename P> struct VisualProperty {
  using Property = P;
  const char* name;
  operator std::string() const { return name; }
  constexpr std::string_view view() const { return name; }
};

// Node centre (x, y, z); edge bends.
inline constexpr VisualProperty<LayoutProperty> ViewLayout{"viewLayout"};
// Node width, height, depth; edge width.
inline constexpr VisualProperty<SizeProperty> ViewSize{"viewSize"};
// Node glyph id (GlyphId); edge shape code (EdgeShape).
inline constexpr VisualProperty<IntegerProperty> ViewShape{"viewShape"};
inline constexpr VisualProperty<ColorProperty> ViewColor{"viewColor"};
inline constexpr VisualProperty<ColorProperty> ViewLabelColor{"viewLabelColor"};
inline constexpr VisualProperty<ColorProperty> ViewBorderColor{"viewBorderColor"};
// Border width in pixels.
inline constexpr VisualProperty<DoubleProperty> ViewBorderWidth{"viewBorderWidth"};
inline constexpr VisualProperty<StringProperty> ViewLabel{"viewLabel"};
// Label font size in pixels, for unscaled labels.
inline constexpr VisualProperty<IntegerProperty> ViewFontSize{"viewFontSize"};
// Path of an image that modulates the fill colour.
inline constexpr VisualProperty<StringProperty> ViewTexture{"viewTexture"};
// Outline of a polygon glyph, absolute scene coordinates.
inline constexpr VisualProperty<CoordVectorProperty> ViewPolygonCoords{"viewPolygonCoords"};
// Label text of polygon cells.
inline constexpr VisualProperty<StringProperty> ViewLabelPolygon{"viewLabelPolygon"};
// Baseline that a node's label follows, and the room along and across it.
inline constexpr VisualProperty<CoordVectorProperty> ViewLabelPaths{"viewLabelPaths"};
inline constexpr VisualProperty<DoubleVectorProperty> ViewLabelPathsSize{"viewLabelPathsSize"};

// Not drawn here, but files written by other tools carry them: readers give them these types.
inline constexpr VisualProperty<BooleanProperty> ViewSelection{"viewSelection"};
inline constexpr VisualProperty<DoubleProperty> ViewRotation{"viewRotation"};
inline constexpr VisualProperty<DoubleProperty> ViewMetric{"viewMetric"};
inline constexpr VisualProperty<StringProperty> ViewFont{"viewFont"};
inline constexpr VisualProperty<IntegerProperty> ViewSrcAnchorShape{"viewSrcAnchorShape"};
inline constexpr VisualProperty<IntegerProperty> ViewTgtAnchorShape{"viewTgtAnchorShape"};
inline constexpr VisualProperty<SizeProperty> ViewSrcAnchorSize{"viewSrcAnchorSize"};
inline constexpr VisualProperty<SizeProperty> ViewTgtAnchorSize{"viewTgtAnchorSize"};
inline constexpr VisualProperty<IntegerProperty> ViewLabelPosition{"viewLabelPosition"};

// A visual property's name with its class's type name ("layout", "size", ...), for lists of
// properties of several types. Made where the property classes are complete.
struct TypedPropertyName {
  const char* name;
  const char* typeName;
  template <typename P>
  constexpr TypedPropertyName(VisualProperty<P> property)
      : name(property.name), typeName(P::propertyTypename) {}
};

// The properties that the renderers read, in one list.
inline constexpr std::string_view DrawnPropertyNames[] = {
    ViewLayout.view(),        ViewSize.view(),          ViewShape.view(),
    ViewColor.view(),         ViewBorderColor.view(),   ViewBorderWidth.view(),
    ViewTexture.view(),       ViewLabel.view(),         ViewLabelColor.view(),
    ViewFontSize.view(),      ViewPolygonCoords.view(), ViewLabelPaths.view(),
    ViewLabelPathsSize.view()};

// The type name ("layout", "color", ...) of the visual property of that name; null when no
// visual property has that name.
const char* visualPropertyTypeName(std::string_view name);

// Glyph plug-in ids, as "viewShape" of nodes stores them.
enum GlyphId : int { SquareGlyphId = 0, CircleGlyphId = 1, WindowGlyphId = 2, PolygonGlyphId = 3 };

// Names under which the glyphs are registered.
inline constexpr const char* SquareGlyphName = "2D - Square";
inline constexpr const char* CircleGlyphName = "2D - Circle";
inline constexpr const char* WindowGlyphName = "2D - Window";
inline constexpr const char* PolygonGlyphName = "2D - Polygon";

// What a visual property holds where nothing was said, for every element until a value is
// set: no colour, no border width. The renderer's style stage draws those elements with its
// own look (kestrin/Style.h); core sets no look of its own.
inline constexpr Color NoColor{0, 0, 0, 0};
inline constexpr double NoBorderWidth = -1;

// Gives a visual property that a graph has just created its unset values (above). Other
// properties are left as they are.
class PropertyInterface;
void setUnsetVisualValues(PropertyInterface* property);

// Edge "viewShape" codes: a polyline through the bends, or a smooth curve through them.
enum EdgeShape : int { PolylineEdgeShape = 0, CurveEdgeShape = 4 };

} // namespace kst
