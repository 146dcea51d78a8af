/*
 * Tells the interactors which view they suit and what flat box a node occupies in the scene.
 */
#include "InteractorSupport.h"

#include <kestrin/Graph.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <cmath>

namespace kst {

bool isGlViewName(const std::string& viewName) {
  return viewName == "Node Link Diagram view";
}

// On false, min and max stay untouched. Without a size property the node counts as 1 by 1. A
// centre of (10, 5) with size (4, 2) gives corners (8, 4) and (12, 6).
bool nodeBox(const Graph* graph, node n, Coord& min, Coord& max) {
  if (!graph || !graph->isElement(n)) return false;
  const auto* layout = graph->findProperty(ViewLayout);
  if (!layout) return false;
  const Coord centre = layout->getNodeValue(n);
  Size size(1, 1, 1);
  if (const auto* sizes = graph->findProperty(ViewSize)) size = sizes->getNodeValue(n);
  // A node without extent still gets a box to zoom onto.
  const float w = std::max(std::fabs(size.w), 1e-3f), h = std::max(std::fabs(size.h), 1e-3f);
  min = Coord(centre.x - w / 2, centre.y - h / 2, centre.z);
  max = Coord(centre.x + w / 2, centre.y + h / 2, centre.z);
  return true;
}

} // namespace kst
