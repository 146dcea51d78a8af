// A graph as the scene draws it: the graph, its rendering parameters, and the drawable data
// derived from the graph's visual properties.
//
// The composite observes its graph and the visual properties that it draws ("viewLayout",
// "viewSize", "viewShape", "viewColor", "viewBorderColor", "viewBorderWidth", "viewTexture",
// "viewLabel", "viewLabelColor", "viewFontSize", "viewPolygonCoords", "viewLabelPaths",
// "viewLabelPathsSize"), so added, removed and changed elements are redrawn without a call
// from the view. Events arrive batched (the core's observer hold); each batch only marks the
// derived data stale and calls the change handler once, and the data is rebuilt at the next
// draw. Properties created later under one of those names are picked up too.
//
// How the properties are read:
//  - a node is a box centred on its "viewLayout" position with its "viewSize" (full width
//    and height, scene units); "viewShape" holds a glyph id (kestrin/VisualProperties.h): square,
//    circle, window (a framed rectangle with a title band) or polygon; unknown ids draw a
//    square;
//  - the polygon glyph fills the node's "viewPolygonCoords", absolute scene coordinates;
//  - "viewBorderWidth" is in pixels; "viewTexture" names an image file that modulates the
//    fill colour (a missing file draws the node untextured and warns once per path);
//  - an edge runs from its source's centre through its bends to its target's centre, drawn
//    from where it leaves its source's glyph to where it enters its target's; edge
//    "viewShape" 4 is a smooth curve through the bends (centripetal Catmull-Rom), any other
//    value a polyline; its width is the edge's "viewSize" width in scene units, at least
//    one pixel;
//  - a node's label is centred on it; a container's (a window, or a node joined by an edge
//    to a smaller node inside its box, as in a treemap) goes in the band above its children
//    (the window's title band), and labels of nested cells are shrunk to fit, down to the
//    smallest label size, and left out below it;
//  - "viewLabelPaths" of a node, when it has two points or more, is the baseline its label
//    follows (scene coordinates); "viewLabelPathsSize" holds the room along the path and
//    across it in scene units (a single value: the room across; missing: "viewFontSize"
//    pixels high). The label is as high as 0.8 of the room across, shrunk to fit the room
//    along. When the graph has label paths, a polygon cell without one has no label.
// A null graph is an empty scene.
#pragma once

#include <kestrin/DrawnTree.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/Observable.h>
#include <kestrin/Types.h>

#include <functional>
#include <memory>
#include <utility>

namespace kst {

class Graph;
struct SceneData;
class SceneDataAccess;

class GlGraphComposite : public Observable {
public:
  explicit GlGraphComposite(Graph* graph = nullptr);
  ~GlGraphComposite() override;
  GlGraphComposite(const GlGraphComposite&) = delete;
  GlGraphComposite& operator=(const GlGraphComposite&) = delete;

  Graph* getGraph() const { return graph_; }
  // Shows `graph` instead (null: nothing), keeping the rendering parameters; the drawable
  // data is rebuilt at the next draw. A view that builds a large graph shows it once it is
  // built: while the composite follows a graph, every change to it queues an event.
  void setGraph(Graph* graph);

  // A copy of the current parameters.
  GlGraphRenderingParameters getRenderingParameters() const { return parameters_; }
  void setRenderingParameters(const GlGraphRenderingParameters& parameters);
  // The live parameters; call the scene's redraw after changing them.
  GlGraphRenderingParameters* getRenderingParametersPointer() { return &parameters_; }
  const GlGraphRenderingParameters* getRenderingParametersPointer() const { return &parameters_; }

  // Smallest box holding every node's box, edge bend and polygon; false when there is
  // nothing to draw.
  bool getBoundingBox(Coord& min, Coord& max) const;

  // Called once per batch of graph changes, and when the parameters are set.
  void setChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }

  // Increases whenever the drawable data is rebuilt; lets renderers keep GPU buffers.
  unsigned long long dataVersion() const;

  void treatEvents(const std::vector<Event>& events) override;

  // The tree the drawing shows, set by the view that built it (see DrawnTree.h); kept across
  // setGraph until the next call. Null when unknown.
  void setDrawnTree(std::shared_ptr<const DrawnTree> tree);
  const DrawnTree* drawnTree() const { return drawnTree_.get(); }

private:
  // The drawable data is the renderers' own (an internal header of this library).
  friend class SceneDataAccess;
  const SceneData& sceneData() const;

  void observeGraph();
  void stopObserving();
  void changed();

  Graph* graph_;
  GlGraphRenderingParameters parameters_;
  std::function<void()> changeHandler_;
  mutable std::unique_ptr<SceneData> data_;
  std::vector<const Observable*> observed_;
  std::shared_ptr<const DrawnTree> drawnTree_;
};

} // namespace kst
