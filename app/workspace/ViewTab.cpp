/*
 * Wraps one view plug-in object and drives it through its life: creation, interactors, graph or
 * state, widget, settings, saved state and destruction. `open` makes the view and sets it up,
 * while the picture's widget comes later, when an event filter sees the page shown for the first
 * time. A graph change comes back through the view's `graphSet` signal, which refreshes the
 * settings page and the navigator and is passed on as `graphChanged`. The navigator exists once
 * the widget of a GL view is built, so code that uses it has to allow for null.
 */
#include "ViewTab.h"

#include "CanvasFollower.h"
#include "ExplorerDefaults.h"
#include "ExplorerNavigator.h"

#include <kestrin/GlMainView.h>
#include <kestrin/Interactor.h>
#include <kestrin/PluginLister.h>
#include <kestrin/View.h>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cassert>

namespace kst::workspace {
namespace {

// The registered interactors that work with the view, highest priority first; the view
// makes the first one current, so navigation (the highest) is the default.
std::list<Interactor*> compatibleInteractors(const std::string& viewName) {
  std::vector<Interactor*> found;
  PluginLister* lister = PluginLister::instance();
  for (const PluginInformation* info : lister->plugins()) {
    if (info->category() != "Interactor") continue;
    // The lister makes an object just to ask it about compatibility. One that does not fit is
    // deleted here; the others go to the view, which owns them from `setInteractors` on.
    Interactor* interactor = lister->getPluginObject<Interactor>(info->name(), nullptr);
    if (!interactor) continue;
    if (interactor->isCompatible(viewName))
      found.push_back(interactor);
    else
      delete interactor;
  }
  // Stable, so interactors of equal priority keep the order in which the lister names them.
  std::stable_sort(found.begin(), found.end(),
                   [](Interactor* a, Interactor* b) { return a->priority() > b->priority(); });
  return {found.begin(), found.end()};
}

} // namespace

std::unique_ptr<ViewTab> ViewTab::open(const std::string& pluginName,
                                       std::shared_ptr<GraphDocument> document, Graph* graph,
                                       std::string& error, const DataSet& state) {
  assert(document && document->graph && "a view needs a document with a graph");
  View* view = PluginLister::instance()->getPluginObject<View>(pluginName, nullptr);
  if (!view) {
    error = "no view plug-in is called \"" + pluginName + "\"";
    return nullptr;
  }
  // The constructor is private, so `std::make_unique` cannot call it. From here on the tab's
  // destructor deletes the view.
  std::unique_ptr<ViewTab> tab(new ViewTab(view, std::move(document)));
  if (auto* gl = dynamic_cast<GlMainView*>(view))
    tab->canvas_ = std::make_unique<CanvasFollower>(gl);
  tab->installInteractors();
  Graph* shown = graph ? graph : tab->document_->graph.get();
  // `setGraph` brings the settings widgets and the navigator up to date through the `graphSet`
  // connection. The branch with a state does it by hand; a second pass does no harm, since known
  // widgets are skipped.
  if (state.empty()) {
    tab->setGraph(shown);
  } else {
    tab->view_->setGraphWithState(shown, state);
    tab->takeConfigurationWidgets();
    tab->refreshNavigator();
  }
  if (tab->canvas_) tab->canvas_->followPalette();
  return tab;
}

ViewTab::ViewTab(View* view, std::shared_ptr<GraphDocument> document)
    : view_(view), document_(std::move(document)) {
  page_ = new QWidget();
  auto* pageLayout = new QVBoxLayout(page_);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  notice_ = new QLabel(page_);
  notice_->setObjectName("viewNotice");
  notice_->setWordWrap(true);
  notice_->setMargin(6);
  notice_->hide();
  pageLayout->addWidget(notice_);
  // Waits for the page's first Show event, on which `ensureWidget` builds the picture and takes
  // the filter off again.
  page_->installEventFilter(this);
  settingsPage_ = new QWidget();
  settingsLayout_ = new QVBoxLayout(settingsPage_);
  settingsLayout_->setContentsMargins(0, 0, 0, 0);
  noSettings_ = new QLabel(tr("This view has no settings."), settingsPage_);
  settingsLayout_->addWidget(noSettings_);
  interactorActions_ = new QActionGroup(this);
  interactorActions_->setExclusive(true);
  // Also when the view lets go of a graph that is being deleted.
  connect(view_, &View::graphSet, this, [this](Graph* graph) {
    takeConfigurationWidgets();
    refreshNavigator();
    emit graphChanged(graph);
  });
}

ViewTab::~ViewTab() {
  // Both were made with a pointer to the GL view, so they go before it.
  navigator_.reset();
  canvas_.reset();
  // The view first: its widgets draw its scene and may be deleted by it. Then what the
  // workspace took from it: the page and the configuration widgets on the settings page.
  delete view_;
  delete page_.data();
  // The pointers are guarded: a widget deleted elsewhere meanwhile reads as null here, and
  // deleting null does nothing.
  for (const QPointer<QWidget>& w : shownWidgets_)
    delete w.data();
  delete settingsPage_.data();
}

bool ViewTab::eventFilter(QObject* watched, QEvent* event) {
  if (watched == page_ && event->type() == QEvent::Show) ensureWidget();
  return QObject::eventFilter(watched, event);
}

void ViewTab::ensureWidget() {
  // The flag is set before the building starts, so a call that comes in while the widget is being
  // added returns at once instead of building a second one.
  if (widgetBuilt_) return;
  widgetBuilt_ = true;
  page_->removeEventFilter(this);
  if (QWidget* widget = view_->widget())
    page_->layout()->addWidget(widget);
  else
    page_->layout()->addWidget(new QLabel(tr("This view has no picture.")));
  // The picture was fitted to no widget: fit it once the widget has its size.
  if (auto* gl = dynamic_cast<GlMainView*>(view_)) {
    if (canvas_ && gl->getGlMainWidget()) canvas_->watch(gl->getGlMainWidget());
    // The view is the timer's context object: if the tab closes before the event loop runs the
    // call, Qt drops it and the lambda does not touch a deleted view.
    QTimer::singleShot(0, gl, [gl] { gl->centerView(); });
    navigator_ = std::make_unique<ExplorerNavigator>(gl);
    refreshNavigator();
  }
  emit widgetBuilt();
}

void ViewTab::setNotice(const QString& text) {
  notice_->setText(text);
  notice_->setVisible(!text.isEmpty());
}

QString ViewTab::notice() const {
  return notice_->text();
}

void ViewTab::markClean() {
  cleanState_ = view_->state();
}

bool ViewTab::isModified() const {
  // Compares the whole state with the copy kept by `markClean`, so a setting changed and then
  // changed back counts as unmodified.
  return !(view_->state() == cleanState_);
}

Graph* ViewTab::graph() const {
  return view_->graph();
}

std::string ViewTab::pluginName() const {
  return view_->name();
}

void ViewTab::installInteractors() {
  view_->setInteractors(compatibleInteractors(view_->name()));
  for (Interactor* interactor : view_->interactors()) {
    QAction* action = interactor->action();
    action->setCheckable(true);
    action->setChecked(interactor == view_->currentInteractor());
    interactorActions_->addAction(action);
    connect(action, &QAction::triggered, this,
            [this, interactor] { view_->setCurrentInteractor(interactor); });
  }
}

void ViewTab::setGraph(Graph* graph) {
  view_->setGraph(graph);
}

void ViewTab::setState(const DataSet& state) {
  view_->setState(state);
  takeConfigurationWidgets();
  refreshNavigator();
}

void ViewTab::refreshNavigator() {
  // Before the widget is built, and for views that are not GL views, there is nothing to refresh;
  // `ensureWidget` calls again once it has made the navigator.
  if (!navigator_) return;
  const std::string measure = explorerMeasureIn(view_->state());
  // The second argument is true for a directory graph measured by "size" and false for the same
  // graph under another measure.
  navigator_->setMeasure(measure, document_->format == "directory" && measure == "size");
}

DataSet ViewTab::state() const {
  return view_->state();
}

void ViewTab::applySettings() {
  view_->applySettings();
  // The settings may have changed the measure, which the navigator reads from the view's state.
  refreshNavigator();
}

void ViewTab::takeConfigurationWidgets() {
  for (QWidget* widget : view_->configurationWidgets()) {
    if (!widget) continue;
    // The view may hand out the same widgets again after a new graph or state; adding them twice
    // would list them twice for deletion.
    const bool known = std::any_of(shownWidgets_.begin(), shownWidgets_.end(),
                                   [widget](const QPointer<QWidget>& w) { return w == widget; });
    if (known) continue;
    shownWidgets_.append(widget);
    settingsLayout_->addWidget(widget);
    widget->show();
  }
  noSettings_->setVisible(shownWidgets_.isEmpty());
}

} // namespace kst::workspace
