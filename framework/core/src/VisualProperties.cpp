#include "kestrin/VisualProperties.h"

#include "kestrin/Property.h"

namespace kst {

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

} // namespace kst
