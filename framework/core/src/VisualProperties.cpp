/*
 * Maps the names of the visual properties to their type names and gives colour and border width
 * properties the values that mean "not set". Both functions go by the property's name.
 */
#include "kestrin/VisualProperties.h"

#include "kestrin/Property.h"

namespace kst {

// Compares with each entry in turn and returns null for a name not in the table.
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

// The cast checks the real type, so a property with one of these names but another class is left
// unchanged. The property must not be null.
void setUnsetVisualValues(PropertyInterface* property) {
  const std::string& name = property->getName();
  if (name == ViewColor.name || name == ViewBorderColor.name || name == ViewLabelColor.name) {
    if (auto* color = dynamic_cast<ColorProperty*>(property)) {
      color->setAllNodeValue(NoColor);
      color->setAllEdgeValue(NoColor);
    }
  } else if (name == ViewBorderWidth.name) {
    if (auto* width = dynamic_cast<DoubleProperty*>(property)) {
      width->setAllNodeValue(NoBorderWidth);
      width->setAllEdgeValue(NoBorderWidth);
    }
  }
}

} // namespace kst
