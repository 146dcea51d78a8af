// The framework's node-link diagram: a GL view that draws its graph as nodes and edges.
//
// `loadGraphOnScene(graph)` shows a graph; the scene then follows the graph's changes by
// itself. Replacing the graph keeps the current rendering parameters, so parameters that a
// restored state set survive the rebuild that follows. The scene holds a graph composite
// from construction on (an empty one until a graph is loaded).
//
// State: "parameters" (the rendering parameters, see GlGraphRenderingParameters) and
// "background" (Color); both optional on restore.
#pragma once

#include <kestrin/GlMainView.h>

#include <QPointF>

class QMenu;
class QAction;

namespace kst {

class GlGraphRenderingParameters;

class NodeLinkDiagramComponent : public GlMainView {
  Q_OBJECT
public:
  explicit NodeLinkDiagramComponent(const PluginContext* context = nullptr);
  ~NodeLinkDiagramComponent() override;

  std::string name() const override { return "Node Link Diagram view"; }
  std::string author() const override { return "Kestrin Team"; }
  std::string date() const override { return "20/12/2026"; }
  std::string info() const override { return "Draws a graph as nodes and edges"; }
  std::string release() const override { return "1.0"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
  std::string group() const override { return "View"; }
  std::string icon() const override { return ":/kestrin/gui/icons/32/view_nodelink.svg"; }

  DataSet state() const override;
  void setState(const DataSet& state) override;
  void graphChanged(Graph* graph) override;

  // Shows `graph` (may be null: an empty scene) and follows its changes.
  void loadGraphOnScene(Graph* graph);

  // The live rendering parameters of the scene's composite.
  GlGraphRenderingParameters* renderingParameters() const;

  // Fills `menu` with the diagram's actions: show edges, show labels, centre view, save
  // image. Called by the context menu; hosts may call it for their own menus.
  virtual void fillContextMenu(QMenu* menu, const QPointF& position);

public slots:
  void setEdgesVisible(bool visible);
  void setLabelsVisible(bool visible);
  // Asks for a file name and saves the current view as an image.
  void saveImageDialog();

protected:
  void setupWidget() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace kst
