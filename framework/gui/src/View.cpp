/*
 * Ties a view to one graph and at most one current interactor, and calls hooks whose bodies here
 * are empty or minimal. A graph change first moves the listener registration, then runs the change
 * hook, and emits graphSet last, so its receivers find the new graph already recorded. The view
 * owns its interactors, and the current one is uninstalled before it can be deleted.
 */
#include "kestrin/View.h"

#include "kestrin/Graph.h"
#include "kestrin/Interactor.h"

#include <QWidget>

#include <algorithm>

namespace kst {

View::View(const PluginContext*) {}

View::~View() {
  if (graph_) graph_->removeListener(this);
  if (currentInteractor_) currentInteractor_->uninstall();
  for (Interactor* i : interactors_)
    delete i;
}

void View::recordGraph(Graph* graph) {
  if (graph_ && graph_ != graph) graph_->removeListener(this);
  graph_ = graph;
  if (graph_) graph_->addListener(this);
}

void View::setGraph(Graph* graph) {
  recordGraph(graph);
  graphChanged(graph);
  emit graphSet(graph);
}

void View::setGraphWithState(Graph* graph, const DataSet& state) {
  recordGraph(graph);
  graphChangedWithState(graph, state);
  emit graphSet(graph);
}

QList<QWidget*> View::configurationWidgets() const {
  return {};
}

void deleteViewAndPanels(View* view) {
  if (!view) return;
  // The list has to be fetched while the view exists. The panels are deleted after it, so a view's
  // destructor must not delete them itself.
  const QList<QWidget*> panels = view->configurationWidgets();
  delete view;
  qDeleteAll(panels);
}

DataSet View::state() const {
  return DataSet();
}

void View::treatEvents(const std::vector<Event>&) {}

void View::treatEvent(const Event& event) {
  if (event.type() == Event::KST_DELETE && graph_ && event.sender() == graph_) {
    graph_ = nullptr; // being destroyed: no listener to remove
    setGraph(nullptr);
  }
}

void View::applySettings() {}

void View::setState(const DataSet&) {}

void View::graphChanged(Graph*) {}

void View::graphChangedWithState(Graph* graph, const DataSet& state) {
  graphChanged(graph);
  setState(state);
}

QWidget* View::widget() {
  return nullptr;
}

void View::draw() {}

void View::refresh() {
  draw();
}

void View::drawNeeded() {
  draw();
  emit drawNeededSignal();
}

void View::setInteractors(const std::list<Interactor*>& interactors) {
  if (currentInteractor_) currentInteractor_->uninstall();
  // Cleared before the deletions: setCurrentInteractor below would otherwise call uninstall on a
  // pointer that may already be freed.
  currentInteractor_ = nullptr;
  for (Interactor* i : interactors_)
    if (std::find(interactors.begin(), interactors.end(), i) == interactors.end()) delete i;
  interactors_ = interactors;
  for (Interactor* i : interactors_)
    i->setView(this);
  setCurrentInteractor(interactors_.empty() ? nullptr : interactors_.front());
}

void View::setCurrentInteractor(Interactor* interactor) {
  if (interactor &&
      std::find(interactors_.begin(), interactors_.end(), interactor) == interactors_.end())
    return;
  // Choosing the current interactor again emits no signal but repeats the install, which has no
  // effect while interactionTarget() gives null.
  if (currentInteractor_ == interactor) {
    installCurrentInteractor();
    return;
  }
  if (currentInteractor_) currentInteractor_->uninstall();
  currentInteractor_ = interactor;
  installCurrentInteractor();
  emit currentInteractorChanged(interactor);
}

void View::installCurrentInteractor() {
  if (!currentInteractor_) return;
  if (QObject* target = interactionTarget()) currentInteractor_->install(target);
}

} // namespace kst
