// One view open in the workspace, driven as the framework drives every view:
//   made by its plug-in factory, given its compatible interactors, given its graph
//   (`setGraph`, so `graphChanged`), its `configurationWidgets()` shown on a settings page,
//   `applySettings()` when the user applies, saved with `state()`, restored with `setState`,
//   and destroyed.
// The view's widget (for GL views, its OpenGL context) is built when the page is first
// shown, so tabs never looked at cost no context.
// The tab owns the view (which owns its interactors) and the settings page; the page takes
// the configuration widgets the view hands out, so closing the tab deletes them too, after
// the view, since the view does not delete them itself.
#pragma once

#include "GraphDocument.h"

#ifndef Q_MOC_RUN
#include <kestrin/DataSet.h>
#endif

#include <QList>
#include <QObject>
#include <QPointer>
#include <memory>
#include <string>

class QActionGroup;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace kst {
class View;
}

namespace kst::workspace {

class CanvasFollower;
class ExplorerNavigator;

class ViewTab : public QObject {
  Q_OBJECT
public:
  // A view of the plug-in `pluginName` on `graph` (the document's graph or one of its
  // subgraphs; the document's graph when null). Null, with a message in `error`, when no
  // view plug-in has that name.
  // With a non-empty `state`, the view is built once, with that state.
  static std::unique_ptr<ViewTab> open(const std::string& pluginName,
                                       std::shared_ptr<GraphDocument> document, Graph* graph,
                                       std::string& error, const DataSet& state = {});
  ~ViewTab() override;

  View* view() const { return view_; }
  const std::shared_ptr<GraphDocument>& document() const { return document_; }
  Graph* graph() const;
  std::string pluginName() const;

  // What the tab widget shows: the view's widget, once the page has been shown.
  QWidget* page() const { return page_; }
  // Builds the view's widget into the page now, when it is not built yet.
  void ensureWidget();
  // The explorer's mouse and key handling on a GL view's widget; null before the widget is
  // built and for other views.
  ExplorerNavigator* navigator() const { return navigator_.get(); }
  // A line above the picture that tells what the picture does not show, and why; hidden
  // when empty.
  void setNotice(const QString& text);
  QString notice() const;
  // The view's configuration widgets, in a page for the settings dock.
  QWidget* settingsPage() const { return settingsPage_; }
  // The interactors' actions, one checked: the interactor installed on the view.
  QActionGroup* interactorActions() const { return interactorActions_; }

  // Sets another graph of the document's hierarchy on the view.
  void setGraph(Graph* graph);
  void setState(const DataSet& state);
  DataSet state() const;
  void applySettings();

  // The state is the saved one from now on (after a restore or a save).
  void markClean();
  // True when the state differs from the one last marked clean.
  bool isModified() const;

signals:
  // The widget was built (and with it the navigator, for a GL view).
  void widgetBuilt();
  // The view shows another graph: one set on it, or none when its graph was deleted.
  void graphChanged(kst::Graph* graph);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  ViewTab(View* view, std::shared_ptr<GraphDocument> document);
  void installInteractors();
  // The navigator follows the picture's measure and rebuilds its tree.
  void refreshNavigator();
  // Puts the configuration widgets the view hands out on the settings page (the view may
  // hand out new ones after its graph or state changed).
  void takeConfigurationWidgets();

  View* view_;
  std::shared_ptr<GraphDocument> document_;
  QPointer<QWidget> page_;
  QLabel* notice_ = nullptr;
  QPointer<QWidget> settingsPage_;
  QVBoxLayout* settingsLayout_ = nullptr;
  QWidget* noSettings_ = nullptr;
  QList<QPointer<QWidget>> shownWidgets_;
  QActionGroup* interactorActions_ = nullptr;
  bool widgetBuilt_ = false;
  std::unique_ptr<ExplorerNavigator> navigator_;
  std::unique_ptr<CanvasFollower> canvas_;
  DataSet cleanState_;
};

} // namespace kst::workspace
