// Drawable data of a graph composite, derived from the graph's visual properties: what
// both renderers (OpenGL and painter) and picking read. Nodes are in drawing order, bottom
// first. Three parts are rebuilt independently (nodes, edges, labels), each with a version
// number that increases on rebuild, so renderers re-upload only what changed.
#pragma once

#include <kestrin/DrawnTree.h>
#include <kestrin/Element.h>
#include <kestrin/Types.h>
#include <kestrin/VisualProperties.h>

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace kst {

class Graph;
class GlGraphRenderingParameters;

// The window glyph: a frame of WindowFrame * min(w, h) around the box and a title band of
// WindowTitle * h along its top, both in the border colour, the fill inside.
inline constexpr float WindowFrame = 0.03f;
inline constexpr float WindowTitle = 0.1f;

struct NodeItem {
  node n;
  Coord center;
  float w = 1, h = 1;
  Color fill, border;         // the fill is opaque-resolved only where the graph gives none
  float borderWidth = 0;      // pixels; NoBorderWidth: the style's, by the cell's size
  bool ownBorderColor = true; // false: the style's, from the fill and the cell's size
  // A container holds other nodes' boxes (a treemap's inner cell, a window); a nested node
  // is a container or is held by one. Nodes of node-link drawings are neither: they are
  // drawn at least style::MinNodePixels across and labelled beside their glyph.
  bool container = false, nested = false;
  float band = 0; // a container's header band above its children, scene units
  GlyphId shape = SquareGlyphId;
  int texture = -1; // index into SceneData::texturePaths
  int polygon = -1; // index into SceneData::polygons
};

struct PolygonItem {
  std::vector<Coord> outline; // triangulated by the OpenGL back end when it uploads it
  float minX = 0, minY = 0, maxX = 0, maxY = 0; // box of the outline
};

struct EdgeItem {
  edge e;
  Color color;
  float width = 0;                              // scene units; drawn at least one pixel wide
  float z = 0;                                  // highest z of its points
  uint32_t firstPoint = 0, pointCount = 0;      // sampled line in SceneData::edgePoints
  float minX = 0, minY = 0, maxX = 0, maxY = 0; // box of the sampled line
};

struct LabelItem {
  uint32_t nodeIndex = 0; // into SceneData::nodes
  QString text;
  Color color;
  bool ownColor = false; // false: black or white, whichever stands out from what is under
  int fontSize = 12;     // pixels, for unscaled labels
  int path = -1;         // index into SceneData::labelPaths
  float pathHeight = 0;  // room across the path, scene units; 0: fontSize pixels
  float pathLength = 0;  // room along the path, scene units; 0: the path's length
  double priority = 0;   // larger first
  // Where the label goes. A container (a window, or a node whose box holds a child's box,
  // as a treemap's inner cells do) carries its label in the header band along the top of
  // its box, `band` scene units high, above its children; other labels are centred on their
  // node. A label of a nested cell (a container or a cell inside one) is `fitted`: shrunk to
  // fit its band or box, and left out below the smallest label size.
  float band = 0;
  bool fitted = false;
};

// Text widths measured by the label painter, kept while the labels and the font stay:
// shaping the text is the costly part of placing labels, and a pan or zoom needs the same
// widths again. A memo of the painter's, not part of the drawing.
struct LabelWidths {
  struct Width {
    float reference = -1; // at the 100-pixel reference size; -1: not measured yet
    float width = -1;     // at `pixels`
    int pixels = 0;
  };
  QString font;                             // the font (QFont::key) they were measured in
  unsigned long long labelsVersion = ~0ull; // the labels they belong to
  std::vector<Width> of;                    // one per label, in placement order
};

struct SceneData {
  std::vector<NodeItem> nodes;
  std::vector<PolygonItem> polygons;
  std::vector<std::string> texturePaths;
  std::vector<EdgeItem> edges;
  std::vector<Coord> edgePoints;
  std::vector<LabelItem> labels; // in placement order
  std::vector<std::vector<Coord>> labelPaths;
  // The label painter's memo of measured widths; drawing the labels fills it in.
  mutable LabelWidths labelWidths;
  // Position of each node in `nodes` by node id (INVALID_ID for undrawn ids).
  std::vector<uint32_t> nodeIndexById;

  Coord min, max;
  bool hasBounds = false;

  unsigned long long nodesVersion = 0, edgesVersion = 0, labelsVersion = 0;
  bool nodesStale = true, edgesStale = true, labelsStale = true;

  // Rebuilds the stale parts from `graph` (null: empty).
  // Rebuilds what is stale. Without `withEdges` the edges are left out (and stay stale until
  // they are wanted), so a graph whose edges are hidden costs nothing for them; without
  // `withLabels` the labels likewise (the bounds need none).
  // `tree`, when known, is the tree the drawing shows: windows find their children's band from
  // its parent links rather than by searching the drawing.
  void update(const Graph* graph, bool zOrdered, bool withEdges = true, bool withLabels = true,
              const DrawnTree* tree = nullptr);
  void markAllStale() { nodesStale = edgesStale = labelsStale = true; }
};

class GlGraphComposite;

// The composite's drawable data, rebuilt if the graph changed since the last call: for the
// renderers, picking and exports of this library, not for its users.
class SceneDataAccess {
public:
  static const SceneData& of(const GlGraphComposite& composite);
};
inline const SceneData& sceneDataOf(const GlGraphComposite& composite) {
  return SceneDataAccess::of(composite);
}

// The border drawn around a node seen at `zoom` pixels per scene unit: its own width and
// colour where the graph gives them, the style's (by the cell's size on screen) otherwise.
void nodeBorder(const NodeItem& item, const SceneData& data, double zoom, float& width,
                Color& color);

// Points of the curve drawn for an edge through `controls` (source, bends, target):
// `controls` itself for a polyline, a sampled centripetal Catmull-Rom spline for shape 4.
void sampleEdgeLine(const std::vector<Coord>& controls, bool curved, std::vector<Coord>& out);

// Cuts the line points[first..] where it leaves the source's glyph and where it enters the
// target's, so that an edge is drawn between the outlines of its ends. An end whose glyph
// holds the whole line is left as it is; null ends are not cut.
void trimEdgeLine(std::vector<Coord>& points, size_t first, const NodeItem* source,
                  const NodeItem* target);

// Triangulates a simple polygon by ear clipping (any orientation; collinear and repeated
// points allowed). Appends three points per triangle to `out`.
void triangulatePolygon(const std::vector<Coord>& outline, std::vector<Coord>& out);

} // namespace kst
