// Views: the panels that show a graph. A view is a QObject (signals, slots), a plug-in
// (registered by name, category "Panel") and an Observable (it can observe graphs and
// properties and is notified through `treatEvents`).
//
// Construction is cheap and builds no widget, so the plug-in registry can instantiate a view
// with a null context and without a QApplication; subclasses build their widgets lazily.
//
// Interactors: the view owns the interactors set on it (`setInteractors`) and installs the
// current one on its interaction target (`interactionTarget()`, the GL widget for GL views),
// uninstalling the previous one. A view without a target keeps the choice and installs it
// when its widget appears (`installCurrentInteractor()`).
#pragma once

// moc cannot parse the C++20 standard headers that the core includes.
#ifndef Q_MOC_RUN
#include <kestrin/DataSet.h>
#include <kestrin/Observable.h>
#endif
#include <kestrin/Plugin.h>

#include <QList>
#include <QObject>
#include <list>
#include <string>

class QWidget;

namespace kst {

class Graph;
class Interactor;

class View : public QObject, public Plugin, public Observable {
  Q_OBJECT
public:
  explicit View(const PluginContext* context = nullptr);
  ~View() override;

  std::string category() const override { return "Panel"; }

  Graph* graph() const { return graph_; }
  // Records the graph and calls `graphChanged(graph)`, also when it is the same graph. The
  // view follows the graph's destruction: it then sets itself a null graph, so `graph()`
  // never dangles and the view lets go of everything it showed.
  void setGraph(Graph* graph);
  // `setGraph` and `setState` in one: the view builds what it shows once, from `graph` with
  // the settings of `state` (see `graphChangedWithState`).
  void setGraphWithState(Graph* graph, const DataSet& state);

  // The view's settings panels; the caller shows them and owns them from then on.
  virtual QList<QWidget*> configurationWidgets() const;
  // What a saved workspace stores to restore the view.
  virtual DataSet state() const;
  void treatEvents(const std::vector<Event>& events) override;
  // Subclasses that listen to other objects call this for the events they do not handle.
  void treatEvent(const Event& event) override;
  // The user applied the settings panels.
  virtual void applySettings();
  virtual void setState(const DataSet& state);
  // The framework set the view's graph (see `setGraph`).
  virtual void graphChanged(Graph* graph);
  // The framework set the view's graph together with a state (see `setGraphWithState`). By
  // default `graphChanged`, then `setState`; a view that rebuilds in both overrides it to
  // rebuild once.
  virtual void graphChangedWithState(Graph* graph, const DataSet& state);

  // The widget the framework puts in its workspace; built on first call. Null for a view
  // without a widget, or without a QApplication.
  virtual QWidget* widget();
  // Redraws the view's picture from the current graph (no rebuild of derived data).
  virtual void draw();
  // Rebuilds what the view derives from its graph, then redraws.
  virtual void refresh();

  // --- interactors ----------------------------------------------------------------------
  // Replaces the interactors (deleting the previous ones, which are uninstalled) and makes
  // the first one current. The view owns them and sets itself as their view.
  void setInteractors(const std::list<Interactor*>& interactors);
  const std::list<Interactor*>& interactors() const { return interactors_; }
  // Makes `interactor` (one of `interactors()`, or null) current and installs it.
  void setCurrentInteractor(Interactor* interactor);
  Interactor* currentInteractor() const { return currentInteractor_; }
  // The object interactors are installed on; null when the view has no widget yet.
  virtual QObject* interactionTarget() const { return nullptr; }

public slots:
  // Asks for a redraw (`draw()`) and tells the framework through `drawNeededSignal`.
  void drawNeeded();

signals:
  void drawNeededSignal();
  void graphSet(kst::Graph* graph);
  void currentInteractorChanged(kst::Interactor* interactor);

protected:
  // Installs the current interactor on `interactionTarget()`, when there is one.
  void installCurrentInteractor();

private:
  // Records the graph and follows its destruction, without telling the view.
  void recordGraph(Graph* graph);

  Graph* graph_ = nullptr;
  std::list<Interactor*> interactors_;
  Interactor* currentInteractor_ = nullptr;
};

// Deletes `view` (null: nothing), then the settings panels it handed out: how a caller that
// owns the panels without showing them ends the view.
void deleteViewAndPanels(View* view);

} // namespace kst
