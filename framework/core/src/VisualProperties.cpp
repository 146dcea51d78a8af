/*
 * Holds what is fixed about the visual properties: the type name that belongs to each known name,
 * and the starting colours and border width of a few of them. Both functions go by the property's
 * exact, case-sensitive name.
 */
#include "kestrin/VisualProperties.h"

#include "kestrin/Property.h"

namespace kst {

// Returns null for a name that is not in the table, so callers must check the result before using
// it as text.
const char* visualPropertyTypeName(std::string_view name) {
  static constexpr TypedPropertyName all[] = {
      ViewLayout,        ViewSize,           ViewShape,          ViewColor,
      ViewLabelColor,    ViewBorderColor,    ViewBorderWidth,    ViewLabel,
      ViewFontSize,      ViewTexture,        ViewPolygonCoords,  ViewLabelPolygon,
      ViewLabelPaths,    ViewLabelPathsSize, ViewSelection,      ViewRotation,
      ViewMetric,        ViewFont,           ViewSrcAnchorShape, ViewTgtAnchorShape,
      ViewSrcAnchorSize, ViewTgtAnchorSize,  ViewLabelPosition};
  for (const TypedPropertyName& p : all)
    if (name == p.name) return p.typeName;
  return nullptr;
}

// `property` must not be null. Names without a default here are left alone.
void setVisualDefaults(PropertyInterface* property) {
  const std::string& name = property->getName();
  if (name == ViewColor.name) {
    // The name alone does not prove the type: a property called like this but holding other values
    // fails the cast and keeps what it has.
    if (auto* color = dynamic_cast<ColorProperty*>(property)) {
      color->setAllNodeValue(Color(166, 206, 227, 255));
      color->setAllEdgeValue(Color(150, 150, 150, 255));
    }
  } else if (name == ViewBorderColor.name) {
    if (auto* color = dynamic_cast<ColorProperty*>(property)) {
      color->setAllNodeValue(Color(60, 60, 60, 255));
      color->setAllEdgeValue(Color(60, 60, 60, 255));
    }
  } else if (name == ViewBorderWidth.name) {
    if (auto* width = dynamic_cast<DoubleProperty*>(property)) width->setAllNodeValue(1);
  }
}

} // namespace kst
