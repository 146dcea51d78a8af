// The framework's tree layouts, registered with the plug-in registry under these names.
// Each runs on a rooted tree (edges from parent to child) and reads the optional parameter
// "metric" (DoubleProperty*, leaf weights; see TreeHierarchy.h for the weight rules). Each
// fails, writing nothing, on a graph that is not a tree. Coordinates are y-up.
//
// "Squarified Tree Map" (property algorithm, LayoutProperty): nested squarified treemap
//   ("Squarified Treemaps", 2000). Writes node centres, z = depth (children above their
//   parent), and ViewSize (width, height) of every node. An inner node's rectangle keeps a
//   padding and a header band on top for its label; its children tile the rest, each with
//   area proportional to weight. The root's rectangle has the shape "aspect_ratio" asks.
// "SunBurst" (general algorithm): space-filling radial partition ("Focus+Context Display
//   and Navigation Techniques for Enhancing Radial, Space-Filling Hierarchy Visualizations",
//   2000). The root is a disc, depth d the ring [d, d + 1] x RingWidth; a node's angle is
//   proportional to its weight. Writes local properties of the graph: ViewLayout (sector
//   mid point), ViewSize (bounding box of the sector), ViewShape (polygon glyph),
//   ViewPolygonCoords (sector outline, absolute coordinates, counter-clockwise),
//   ViewLabelPaths (the mid arc, oriented to read left to right) and ViewLabelPathsSize
//   (width along the path, height across it, that a label may take); both stay empty for a
//   sector too narrow for any label (an arc shorter than a tenth of the ring width).
// "Bubble Tree" (property algorithm): each subtree enclosed in a circle, the children's
//   circles placed around their parent in disjoint angular sectors, the side towards the
//   grandparent left free for the incoming edge ("Bubble Tree Drawing Algorithm", 2004).
//   Straight edges.
// "Improved Walker" (property algorithm): the tidy tree of "A Node-Positioning Algorithm
//   for General Trees" (1990) in linear time ("Improving Walker's Algorithm to Run in Linear
//   Time", 2002), using ViewSize widths for spacing: neighbours on a level keep a gap of the
//   mean of their widths; levels are spaced evenly so that the drawing's aspect comes near
//   "aspect_ratio" (at least by their tallest nodes), or by "level_spacing". The root at the
//   origin, deeper levels below it ("orientation" "top-down") or to its right
//   ("left-right").
// "Tree Radial" (property algorithm): radial drawing ("Drawing Free Trees", 1992):
//   depth d on a circle, each subtree in a wedge proportional to its leaf count (to its
//   weight with a metric, a leaf keeping at least a tenth of the mean leaf share, more on
//   trees of many millions of leaves), children kept within the parent's tangent so that
//   no edges cross; each circle as far out as its own nodes need to stay apart, at least a
//   level gap beyond the previous one ("level_spacing" sets a larger gap), and the gaps then
//   evened out: beyond the first, the largest at most 1.5 times the smallest.
// The node-link layouts (Bubble Tree, Improved Walker, Tree Radial) compute in doubles and
// widen their spacing where float coordinates could not keep neighbours apart, reporting
// the factor as SpacingScaleKey in their DataSet.
#pragma once

#include <kestrin/DataSet.h>
#include <kestrin/Graph.h>
#include <kestrin/PluginProgress.h>
#include <kestrin/Property.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kst {

inline constexpr const char* SquarifiedTreeMapName = "Squarified Tree Map";
inline constexpr const char* SunBurstName = "SunBurst";
inline constexpr const char* BubbleTreeName = "Bubble Tree";
inline constexpr const char* ImprovedWalkerName = "Improved Walker";
inline constexpr const char* TreeRadialName = "Tree Radial";

// A parameter a tree layout reads from its DataSet, as a user may set it: a number in
// [min, max] (stored as a double, or as an unsigned when `integer`), or one of `choices`
// (stored as a std::string).
struct TreeLayoutParameter {
  std::string name{}, help{}, defaultValue{};
  double min = 0, max = 0;
  bool integer = false;
  std::vector<std::string> choices{};
};

// The "max_thread" parameter that every tree layout reads.
inline TreeLayoutParameter threadsParameter() {
  return {.name = "max_thread",
          .help = "worker threads (0: one per core, 1: the calling thread only)",
          .defaultValue = "0",
          .min = 0,
          .max = 1024,
          .integer = true};
}

// What a drawing is made of, which decides the figures that measure it.
enum class TreeDrawing { NestedBoxes, NestedPolygons, Rings, NodeLink };

// What a tree layout says about itself, so that no caller keeps a list of names.
struct TreeLayoutTraits {
  // A property algorithm writes node positions into the LayoutProperty it is given; the
  // others are general algorithms writing the graph's own visual properties.
  bool propertyAlgorithm = true;
  // Without the parameter "cleanup" set to true it leaves working properties on the graph.
  bool leavesWorkingProperties = false;
  bool usesMetric = true;     // reads the "metric" parameter
  bool usesNodeSizes = false; // reads ViewSize
  TreeDrawing drawing = TreeDrawing::NodeLink;
  std::vector<TreeLayoutParameter> parameters{}; // besides "metric" and "cleanup"
};

// The "aspect_ratio" parameter (double, width / height) that the layouts which can shape
// their drawing read: the treemaps make their rectangle that shape, Improved Walker spaces
// its levels so that its drawing comes near it. Callers pass the picture's or viewport's
// aspect; without it the layouts aim at a 1280 x 800 picture.
inline constexpr const char* AspectRatioKey = "aspect_ratio";
inline constexpr double DefaultAspectRatio = 1280.0 / 800.0;
inline TreeLayoutParameter aspectRatioParameter(const char* help) {
  return {.name = AspectRatioKey, .help = help, .defaultValue = "1.6", .min = 0.001, .max = 1000};
}

// What a tree layout drew, recorded as attributes of the graph it laid out (and of the
// graph holding the property it wrote into, when that is another one), so that whoever
// draws it need not guess from the geometry:
// "drawingKind" (string): "nested" (each node's box or cell holds its children's: the
//   treemaps), "rings" (a space-filling radial partition: SunBurst), "layered" (each depth
//   on one line: Improved Walker), "radial" (each depth on one circle: Tree Radial) or
//   "free" (node-link without levels: Bubble Tree);
// "depthAxis" (string): the axis along which depth grows in a layered drawing, "y" (deeper
//   levels below) or "x" (to the right); "" for the other kinds.
inline constexpr const char* DrawingKindKey = "drawingKind";
inline constexpr const char* DepthAxisKey = "depthAxis";

// The interface every tree layout plug-in implements beside its algorithm class.
class TreeLayoutPlugin {
public:
  virtual ~TreeLayoutPlugin() = default;
  virtual TreeLayoutTraits treeLayoutTraits() const = 0;
};

// Names of the registered tree layouts, in registration order.
std::vector<std::string> treeLayoutNames();
// The traits of tree layout `name`; false when there is no such tree layout.
bool findTreeLayout(const std::string& name, TreeLayoutTraits& traits);
// Runs tree layout `name` on `graph` as its traits say: a property algorithm writes into
// `target` (the graph's ViewLayout when null), a general one into the graph. False with a
// message when there is no such layout or it fails.
bool applyTreeLayout(Graph& graph, const std::string& name, std::string& error,
                     DataSet* params = nullptr, PluginProgress* progress = nullptr,
                     LayoutProperty* target = nullptr);

// Where a tree layout reports how it had to space its drawing: the parameter
// "spacing_scale" (double, written into the DataSet it runs with), the factor by which the
// smallest gap was widened so that neighbours stay apart in the stored float coordinates
// (1 when it was not).
inline constexpr const char* SpacingScaleKey = "spacing_scale";

// Lower-left corner and extent. Without member initialisers, so that large arrays of cells
// can be allocated without a zeroing pass (`TreemapRect{}` is still all zeros).
struct TreemapRect {
  double x, y, w, h;
};

// The squarified tiling of `area` by `count` weights sorted in decreasing order (zero
// weights last): rows along the shorter side, grown while the worst aspect ratio of the row
// improves. Cell i gets `out[i]` with area weights[i] / total x area; zero weights get empty
// cells at the last free corner.
void squarify(const TreemapRect& area, const double* weights, size_t count, TreemapRect* out);

} // namespace kst
