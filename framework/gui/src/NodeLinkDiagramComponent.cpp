/*
 * Shows a graph as a node-link diagram by placing a GlGraphComposite on the view's scene. Loading
 * a graph replaces that composite but carries its rendering parameters over. state() and
 * setState() move those parameters and the background colour through a DataSet. The context menu
 * drives the edge and label switches, centring and image export; changes to the display end with a
 * reset of the quick access bar and a redraw.
 */
#include "kestrin/NodeLinkDiagramComponent.h"

#include "kestrin/QuickAccessBar.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/PluginLister.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>

namespace kst {

NodeLinkDiagramComponent::NodeLinkDiagramComponent(const PluginContext* context)
    : GlMainView(context) {
  // A composite without a graph gives renderingParameters() something to return before the first
  // graph is loaded.
  getScene()->setGlGraphComposite(std::make_unique<GlGraphComposite>(nullptr));
}

NodeLinkDiagramComponent::~NodeLinkDiagramComponent() = default;

// The pointer belongs to the current composite, so fetch it anew after loadGraphOnScene(), which
// installs another. It is null when the scene has no composite.
GlGraphRenderingParameters* NodeLinkDiagramComponent::renderingParameters() const {
  GlGraphComposite* c = getScene()->getGlGraphComposite();
  return c ? c->getRenderingParametersPointer() : nullptr;
}

void NodeLinkDiagramComponent::loadGraphOnScene(Graph* graph) {
  GlScene* scene = getScene();
  GlGraphComposite* old = scene->getGlGraphComposite();
  // Copied by value before the old composite is replaced, so the user's display choices survive a
  // change of graph.
  GlGraphRenderingParameters kept =
      old ? old->getRenderingParameters() : GlGraphRenderingParameters();
  auto composite = std::make_unique<GlGraphComposite>(graph);
  composite->setRenderingParameters(kept);
  scene->setGlGraphComposite(std::move(composite));
  if (QuickAccessBar* bar = getQuickAccessBar()) bar->reset();
  draw();
}

// Recentres because the old camera need not suit the new graph; setState() loads without doing so.
void NodeLinkDiagramComponent::graphChanged(Graph* graph) {
  loadGraphOnScene(graph);
  centerView(true);
}

DataSet NodeLinkDiagramComponent::state() const {
  DataSet data;
  if (GlGraphRenderingParameters* p = renderingParameters())
    data.set("parameters", p->getParameters());
  data.set("background", getScene()->getBackgroundColor());
  return data;
}

// Reads the keys written by state(). A missing key leaves the present setting alone.
void NodeLinkDiagramComponent::setState(const DataSet& data) {
  // The composite is rebuilt only if the scene shows a different graph, and before the parameters
  // are applied, so they land on the one that stays.
  if (graph() != getScene()->getGraph()) loadGraphOnScene(graph());
  DataSet parameters;
  if (data.get("parameters", parameters))
    if (GlGraphRenderingParameters* p = renderingParameters()) p->setParameters(parameters);
  Color background;
  if (data.get("background", background)) getScene()->setBackgroundColor(background);
  if (QuickAccessBar* bar = getQuickAccessBar()) bar->reset();
  draw();
}

void NodeLinkDiagramComponent::setEdgesVisible(bool visible) {
  if (GlGraphRenderingParameters* p = renderingParameters()) p->setDisplayEdges(visible);
  if (QuickAccessBar* bar = getQuickAccessBar()) bar->reset();
  draw();
}

void NodeLinkDiagramComponent::setLabelsVisible(bool visible) {
  if (GlGraphRenderingParameters* p = renderingParameters()) p->setDisplayLabels(visible);
  if (QuickAccessBar* bar = getQuickAccessBar()) bar->reset();
  draw();
}

void NodeLinkDiagramComponent::fillContextMenu(QMenu* menu, const QPointF&) {
  GlGraphRenderingParameters* p = renderingParameters();
  QAction* edges = menu->addAction(tr("Show edges"));
  edges->setCheckable(true);
  // The check mark is set before connecting, since setChecked() emits toggled() on a change and
  // would otherwise call the slot while the menu is being built.
  edges->setChecked(p && p->isDisplayEdges());
  connect(edges, SIGNAL(toggled(bool)), this, SLOT(setEdgesVisible(bool)));
  QAction* labels = menu->addAction(tr("Show labels"));
  labels->setCheckable(true);
  labels->setChecked(p && p->isDisplayLabels());
  connect(labels, SIGNAL(toggled(bool)), this, SLOT(setLabelsVisible(bool)));
  menu->addSeparator();
  QAction* center = menu->addAction(tr("Center view"));
  connect(center, SIGNAL(triggered()), this, SLOT(centerView()));
  QAction* save = menu->addAction(tr("Save image..."));
  connect(save, SIGNAL(triggered()), this, SLOT(saveImageDialog()));
}

void NodeLinkDiagramComponent::saveImageDialog() {
  GlMainWidget* w = getGlMainWidget();
  if (!w) return;
  QString file =
      QFileDialog::getSaveFileName(w, tr("Save image"), QString(), tr("Images (*.png *.svg)"));
  // The dialog returns an empty name when cancelled.
  if (file.isEmpty()) return;
  std::string error;
  // Exports at the widget's present size and shows the error text if saving fails.
  if (!w->saveImage(file.toStdString(), w->width(), w->height(), error))
    QMessageBox::critical(w, tr("Save image"), QString::fromStdString(error));
}

void NodeLinkDiagramComponent::setupWidget() {
  // The base setup comes first, so that the filter goes on the widget it leaves in place.
  GlMainView::setupWidget();
  if (GlMainWidget* w = getGlMainWidget()) w->installEventFilter(this);
}

// exec() blocks until the menu closes, so the menu and its actions can live on the stack. Filling
// uses the widget position, showing the global one. Qt calls the most recently installed filter
// first, so an interactor installed later that consumes the event, as the rectangle zoom does,
// suppresses this menu.
bool NodeLinkDiagramComponent::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ContextMenu && watched == getGlMainWidget()) {
    auto* e = static_cast<QContextMenuEvent*>(event);
    QMenu menu(getGlMainWidget());
    fillContextMenu(&menu, e->pos());
    menu.exec(e->globalPos());
    return true;
  }
  return GlMainView::eventFilter(watched, event);
}

} // namespace kst
