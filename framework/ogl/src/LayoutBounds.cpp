/*
 * Computes the box around a graph's nodes, growing it by outline points or by two opposite corners
 * per node. Without a valid node `any` stays false, so check it before using the corners.
 */
#include "LayoutBounds.h"

#include <kestrin/Graph.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <cmath>

namespace kst {

void BoundsBox::extend(const Coord& c) {
  // The first point becomes both corners, so the box does not take in the origin by accident.
  if (!any) {
    min = max = c;
    any = true;
    return;
  }
  min = Coord(std::min(min.x, c.x), std::min(min.y, c.y), std::min(min.z, c.z));
  max = Coord(std::max(max.x, c.x), std::max(max.y, c.y), std::max(max.z, c.z));
}

BoundsBox nodeBounds(const Graph& g, bool& anyPolygon) {
  anyPolygon = false;
  BoundsBox box;
  const auto* layout = g.findProperty(ViewLayout);
  const auto* size = g.findProperty(ViewSize);
  const auto* shape = g.findProperty(ViewShape);
  const auto* polygons = g.findProperty(ViewPolygonCoords);
  for (node n : g.nodes()) {
    if (!n.isValid()) continue;
    if (shape && polygons && shape->getNodeValue(n) == PolygonGlyphId) {
      const CoordVector& outline = polygons->getNodeValue(n);
      if (outline.size() >= 3) {
        anyPolygon = true;
        for (const Coord& c : outline)
          box.extend(c);
        // Outline points count as they stand, without the node's layout position.
        continue;
      }
    }
    const Coord c = layout ? layout->getNodeValue(n) : Coord();
    const Size s = size ? size->getNodeValue(n) : Size(1, 1, 1);
    // Negative sizes span their full extent: width -4 at x 10 gives 8 to 12.
    const float w = std::abs(s.w), h = std::abs(s.h);
    box.extend(Coord(c.x - w / 2, c.y - h / 2, c.z));
    box.extend(Coord(c.x + w / 2, c.y + h / 2, c.z));
  }
  return box;
}

} // namespace kst
