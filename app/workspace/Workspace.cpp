/*
 * The main window: it opens graph files and projects as documents, shows views on them in tabs,
 * and saves, exports and lays them out. A document is shared by the tabs that show it and lives as
 * long as one of them holds it; `tabs_` owns the tabs, while the tab widget just shows their
 * pages. Whatever depends on the current tab (docks, toolbars, undo stack, title, counts) is set
 * in `currentTabChanged`, which has to run after a change of tab, graph or navigator. Unsaved work
 * is tracked in two places, the document's `modified` flag and each tab's clean state, and closing
 * asks about both.
 */
#include "Workspace.h"

#include "ColourDock.h"
#include "DetailsDock.h"
#include "ExplorerBar.h"
#include "ExplorerDefaults.h"
#include "ExplorerNavigator.h"
#include "GraphTreeDock.h"
#include "LayoutJob.h"
#include "LayoutRuns.h"
#include "ProgressDialog.h"
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceSettings.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/GraphIO.h>
#include <kestrin/GraphvizLayout.h>
#include <kestrin/HtmlExport.h>
#include <kestrin/NodeLinkDiagramComponent.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/SceneImage.h>
#include <kestrin/View.h>
#include <kestrin/VisualProperties.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUndoGroup>
#include <QUrl>
#include <algorithm>

namespace kst::workspace {
namespace {

// Both are plug-in names as the lister knows them; the first is also compared with the chosen
// default when a new file is opened.
const char* const hierarchyExplorer = "Hierarchy explorer";
const char* const nodeLinkDiagram = "Node Link Diagram view";

std::vector<std::string> viewPluginNames() {
  std::vector<std::string> names;
  for (const PluginInformation* info : PluginLister::instance()->plugins())
    if (info->category() == "Panel") names.push_back(info->name());
  return names;
}

QString graphFileFilter() {
  return QObject::tr("Graph files (*.graphml *.dot *.gv *.gml *.csv *.json *.kstp *.gz "
                     "Packages status);;Projects (*.kstp *.kstp.gz);;All files (*)");
}

} // namespace

std::string Workspace::defaultViewName() {
  // Falls back to the node-link diagram when the explorer is not registered. `keepChoices` and
  // `openFile` both ask here, so choices are stored and looked up under the same view name.
  return PluginLister::instance()->pluginExists(hierarchyExplorer) ? hierarchyExplorer
                                                                   : nodeLinkDiagram;
}

Workspace::Workspace(QWidget* parent) : QMainWindow(parent) {
  setObjectName("workspace");
  setWindowTitle(tr("Kestrin"));
  setAcceptDrops(true);
  tabWidget_ = new QTabWidget(this);
  tabWidget_->setObjectName("viewTabs");
  tabWidget_->setTabsClosable(true);
  tabWidget_->setDocumentMode(true);
  setCentralWidget(tabWidget_);
  connect(tabWidget_, &QTabWidget::currentChanged, this, &Workspace::currentTabChanged);
  connect(tabWidget_, &QTabWidget::tabCloseRequested, this, &Workspace::requestCloseView);

  settingsDock_ = new SettingsDock(this);
  addDockWidget(Qt::RightDockWidgetArea, settingsDock_);
  connect(settingsDock_, &SettingsDock::applyRequested, this, &Workspace::applySettings);
  graphDock_ = new GraphTreeDock(this);
  addDockWidget(Qt::LeftDockWidgetArea, graphDock_);
  connect(graphDock_, &GraphTreeDock::graphChosen, this, [this](Graph* graph) {
    // Choosing the graph already shown does nothing; otherwise a mere click in the list would mark
    // the document as changed.
    if (ViewTab* tab = currentView(); tab && tab->graph() != graph) {
      tab->document()->modified = true;
      tab->setGraph(graph);
    }
  });

  detailsDock_ = new DetailsDock(this);
  addDockWidget(Qt::LeftDockWidgetArea, detailsDock_);
  colourDock_ = new ColourDock(this);
  addDockWidget(Qt::RightDockWidgetArea, colourDock_);
  zoomHistory_ = new QUndoGroup(this);

  interactorBar_ = addToolBar(tr("Interactors"));
  interactorBar_->setObjectName("interactorToolBar");
  explorerBar_ = new ExplorerBar(this);
  addToolBar(explorerBar_);
  counts_ = new QLabel(this);
  counts_->setObjectName("counts");
  statusBar()->addPermanentWidget(counts_);

  // The menus connect to the explorer bar, the colour dock and the zoom history, so these have to
  // exist by now.
  buildMenus();
  resize(1200, 800);
  restoreGeometry(WorkspaceSettings::geometry());
  // Qt finds docks and toolbars by their object names and places those that exist, so this comes
  // after they have been added.
  restoreState(WorkspaceSettings::windowState());
  fitIntoScreen();
  currentTabChanged();
}

void Workspace::fitIntoScreen() {
  // A geometry saved on another screen (or at another scale) may not fit this one.
  const QScreen* screen = QGuiApplication::screenAt(geometry().center());
  // The centre of the window may lie on no screen, for example when the monitor it was saved on is
  // gone.
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  const QRect available = screen->availableGeometry();
  if (available.contains(frameGeometry())) return;
  // What the window's frame adds to its content, since `resize` sets the content size while the
  // screen has to hold the frame too.
  const QSize frame = frameGeometry().size() - size();
  resize(size().boundedTo(available.size() - frame));
  // The lower bound keeps the range for `std::clamp` valid. On a screen from 0 to 1919, a frame
  // 1920 wide gives 1919 - 1920 = -1, which is raised to 0, so x becomes 0; a frame 1200 wide may
  // start anywhere from 0 to 719.
  const int right = std::max(available.left(), available.right() - frameGeometry().width());
  const int bottom = std::max(available.top(), available.bottom() - frameGeometry().height());
  move(std::clamp(x(), available.left(), right), std::clamp(y(), available.top(), bottom));
}

Workspace::~Workspace() {
  // Done in the destructor's body, while the docks and toolbars that `closeView` updates still
  // exist; Qt deletes these children later, in the base class.
  closeAllViews();
  finishLayoutJobs();
}

void Workspace::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), this, &Workspace::openFileDialog, QKeySequence::Open);
  file->addAction(tr("Open &project..."), this, &Workspace::openProjectDialog);
  saveAction_ =
      file->addAction(tr("&Save project"), this, &Workspace::saveProjectAction, QKeySequence::Save);
  saveAsAction_ = file->addAction(tr("Save project &as..."), this, &Workspace::saveProjectAsDialog,
                                  QKeySequence::SaveAs);
  exportAction_ =
      file->addAction(tr("&Export image as PNG or SVG..."), this, &Workspace::exportImageDialog);
  exportHtmlAction_ = file->addAction(tr("Export as interactive &HTML..."), this, [this] {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Export an interactive page"),
                                     WorkspaceSettings::lastFolder(), tr("HTML pages (*.html)"));
    // The ending matters: `exportImage` decides by the path whether to write a page or a picture,
    // so "map" becomes "map.html".
    if (!path.isEmpty()) exportImage(path.endsWith(".html") ? path : path + ".html");
  });
  recentMenu_ = file->addMenu(tr("&Recent files"));
  connect(recentMenu_, &QMenu::aboutToShow, this, &Workspace::fillRecentMenu);
  fillRecentMenu();
  file->addSeparator();
  file->addAction(tr("&Quit"), this, &QWidget::close, QKeySequence::Quit);

  QMenu* views = menuBar()->addMenu(tr("&View"));
  addViewMenu_ = views->addMenu(tr("&Add view"));
  connect(addViewMenu_, &QMenu::aboutToShow, this, &Workspace::fillViewMenu);
  fillViewMenu();
  unopenedViewsMenu_ = views->addMenu(tr("&Other saved views"));
  connect(unopenedViewsMenu_, &QMenu::aboutToShow, this, &Workspace::fillUnopenedViewsMenu);
  fillUnopenedViewsMenu();
  views->addAction(
      tr("&Close view"), this, [this] { requestCloseView(tabWidget_->currentIndex()); },
      QKeySequence::Close);

  QMenu* edit = menuBar()->addMenu(tr("&Edit"));
  // Both actions work on the group's active stack, which `currentTabChanged` switches to that of
  // the current tab's navigator.
  QAction* undo = zoomHistory_->createUndoAction(this, tr("&Undo zoom"));
  undo->setShortcut(QKeySequence::Undo);
  QAction* redo = zoomHistory_->createRedoAction(this, tr("&Redo zoom"));
  QList<QKeySequence> redoKeys = QKeySequence::keyBindings(QKeySequence::Redo);
  // Added in front where the platform does not already bind it, so that it is the shortcut the
  // menu shows; the platform's own keys keep working.
  if (!redoKeys.contains(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z)))
    redoKeys.prepend(QKeySequence(Qt::CTRL + Qt::SHIFT + Qt::Key_Z));
  redo->setShortcuts(redoKeys);
  edit->addAction(undo);
  edit->addAction(redo);
  edit->addSeparator();
  edit->addAction(tr("&Find..."), explorerBar_, &ExplorerBar::startSearch, QKeySequence::Find);
  edit->addAction(tr("Go &up one level"), this, [this] {
    if (ViewTab* tab = currentView(); tab && tab->navigator()) tab->navigator()->drillUp();
  });

  QMenu* colour = menuBar()->addMenu(tr("&Colour"));
  connect(colour, &QMenu::aboutToShow, this, [this, colour] {
    // Filled anew each time it opens, from the entries the colour dock offers at that moment. Each
    // action carries its entry's data rather than an index, so it does not depend on the entries
    // staying in place.
    colour->clear();
    QComboBox* choice = colourDock_->choice();
    for (int i = 0; i < choice->count(); ++i)
      colour->addAction(choice->itemText(i), this, [this, data = choice->itemData(i).toString()] {
        QString error;
        if (!colourDock_->colourBy(data, &error))
          fail(tr("Cannot colour by %1.").arg(data), error.toStdString());
        else
          colourDock_->show();
      });
  });

  layoutMenu_ = menuBar()->addMenu(tr("&Layout"));
  connect(layoutMenu_, &QMenu::aboutToShow, this, &Workspace::fillLayoutMenu);
  fillLayoutMenu();
}

void Workspace::fillLayoutMenu() {
  // The explorer's tree layouts first, in the panel's order, then every other layout.
  layoutMenu_->clear();
  PluginLister* lister = PluginLister::instance();
  const std::vector<std::string>& trees = explorerLayouts();
  // Names without a registered plug-in are left out here, and the second loop skips the names in
  // this list, so no layout appears twice.
  for (const std::string& name : trees)
    if (lister->pluginExists(name))
      layoutMenu_->addAction(QString::fromStdString(name), this,
                             [this, name] { applyLayout(name); });
  layoutMenu_->addSeparator();
  for (const PluginInformation* info : lister->plugins())
    if (info->category() == "Layout" &&
        std::find(trees.begin(), trees.end(), info->name()) == trees.end())
      layoutMenu_->addAction(QString::fromStdString(info->name()), this,
                             [this, name = info->name()] { applyLayout(name); });
}

void Workspace::fillUnopenedViewsMenu() {
  unopenedViewsMenu_->clear();
  ViewTab* tab = currentView();
  if (tab) {
    const std::shared_ptr<GraphDocument> document = tab->document();
    for (size_t i = 0; i < document->unopenedViews.size(); ++i) {
      const std::string& plugin = document->unopenedViews[i].first;
      // The action holds the document by shared pointer, so the list it indexes outlives a closing
      // of the tab.
      QAction* action = unopenedViewsMenu_->addAction(
          tr("%1: %2").arg(i + 1).arg(QString::fromStdString(plugin)), this, [this, document, i] {
            // The list may have become shorter since the menu was filled.
            if (i >= document->unopenedViews.size()) return;
            // Taken as copies: the entry stays in the list until the view has opened, so a failure
            // loses nothing.
            auto [plugin, state] = document->unopenedViews[i];
            std::string error;
            if (!openSavedView(document, plugin, state, true, error)) {
              fail(tr("The view cannot be opened."), error);
              return;
            }
            document->unopenedViews.erase(document->unopenedViews.begin() + long(i));
          });
      // A view whose plug-in is not registered stays listed but cannot be chosen.
      action->setEnabled(PluginLister::instance()->pluginExists(plugin));
    }
  }
  unopenedViewsMenu_->setEnabled(!unopenedViewsMenu_->isEmpty());
}

void Workspace::fillRecentMenu() {
  recentMenu_->clear();
  for (const QString& path : WorkspaceSettings::recentFiles())
    recentMenu_->addAction(path, this, [this, path] { openFile(path); });
  recentMenu_->setEnabled(!recentMenu_->isEmpty());
}

void Workspace::fillViewMenu() {
  addViewMenu_->clear();
  for (const std::string& name : viewPluginNames())
    addViewMenu_->addAction(QString::fromStdString(name), this, [this, name] { addView(name); });
}

void Workspace::fail(const QString& what, const std::string& reason) {
  QMessageBox::critical(this, tr("Kestrin"), what + "\n\n" + QString::fromStdString(reason));
}

bool Workspace::openFile(const QString& path) {
  ImportResult imported;
  {
    // The inner block ends the dialog's life before a message box or the layout's own progress
    // dialog can appear.
    ProgressDialog progress(this, tr("Reading %1").arg(QFileInfo(path).fileName()));
    imported = importGraph(path.toStdString(), &progress);
    // A cancelled import is not an error: no message, and the file stays among the recent ones,
    // unlike one that could not be read.
    if (!imported && progress.state() == KST_CANCEL) return false;
  }
  if (!imported) {
    WorkspaceSettings::removeRecentFile(path);
    fail(tr("Cannot open %1.").arg(path), imported.error);
    return false;
  }
  WorkspaceSettings::addRecentFile(path);
  WorkspaceSettings::setLastFolderOf(path);
  auto document = std::make_shared<GraphDocument>();
  document->graph = std::move(imported.graph);
  document->sourcePath = QFileInfo(path).absoluteFilePath();
  document->format = imported.format;
  // Saving then goes back to the same file. For other formats the path stays empty, which makes
  // `saveProjectAction` ask for one.
  if (imported.format == "project") document->projectPath = document->sourcePath;

  std::vector<std::pair<std::string, DataSet>> views = std::move(imported.views);
  // A file that brings no views of its own gets one, so the loop below treats a plain graph and a
  // project alike.
  if (views.empty()) {
    // A new graph: the choices kept for this file, else the first picture that fits it.
    const std::string plugin = defaultViewName();
    DataSet state = WorkspaceSettings::viewStateOf(document->sourcePath, plugin);
    if (state.empty() && plugin == hierarchyExplorer)
      state = explorerFirstState(*document->graph, document->format);
    views.emplace_back(plugin, std::move(state));
  }
  // Too many views means one, not as many as allowed: with exactly MaxViewsOpened views they may
  // all open, with one more just the first usable one does. The rest wait in `unopenedViews`.
  const size_t limit = views.size() > MaxViewsOpened ? 1 : MaxViewsOpened;
  QStringList missing;
  size_t opened = 0;
  for (auto& [plugin, state] : views) {
    PluginLister* lister = PluginLister::instance();
    if (!lister->pluginExists(plugin) || lister->pluginInformation(plugin).category() != "Panel") {
      missing << QString::fromStdString(plugin);
      // Kept with its state, so that `saveDocument` writes it back and the view is not lost where
      // its plug-in is absent.
      document->unopenedViews.emplace_back(plugin, std::move(state));
      continue;
    }
    if (opened == limit) {
      document->unopenedViews.emplace_back(plugin, std::move(state));
      continue;
    }
    std::string error;
    // The first view that opens becomes the current tab; later ones are added behind it.
    if (!openSavedView(document, plugin, std::move(state), opened == 0, error)) {
      missing << QString::fromStdString(plugin) + " (" + QString::fromStdString(error) + ")";
      continue;
    }
    ++opened;
  }
  if (!missing.isEmpty()) {
    // A project may hold several views of the same absent plug-in; its name is told once.
    missing.removeDuplicates();
    fail(tr("Views of %1 cannot be restored: there is no view plug-in of these names. They "
            "are kept in the project.")
             .arg(path),
         missing.join("\n").toStdString());
  }
  if (opened > 0 && views.size() > MaxViewsOpened)
    statusBar()->showMessage(
        tr("%1 holds %2 views: the first is open, the others are in View > Other saved views.")
            .arg(path)
            .arg(views.size()));
  // When no view opened, no tab holds the document, and it is freed with its graph on return.
  return opened > 0;
}

ViewTab* Workspace::openSavedView(const std::shared_ptr<GraphDocument>& document,
                                  const std::string& plugin, DataSet state, bool makeCurrent,
                                  std::string& error) {
  // A new view's panel shows the first layout: an unknown name leaves it there.
  const std::string kept = explorerLayouts().front();
  // Works on this function's own `state`, before the view is built, so the view does not get to
  // see the unknown name.
  const std::optional<std::string> unknown = replaceUnknownLayout(state, kept);
  std::unique_ptr<ViewTab> tab = ViewTab::open(plugin, document, nullptr, error, state);
  if (!tab) return nullptr;
  if (unknown)
    statusBar()->showMessage(
        tr("The saved view names the layout \"%1\", which is not one of the explorer's: it "
           "keeps %2.")
            .arg(QString::fromStdString(*unknown), QString::fromStdString(kept)));
  // The baseline is the state the view reports after opening, which may hold more than the saved
  // one. Set before `addTab`, whose layout of an unplaced graph marks the document instead.
  tab->markClean();
  return addTab(std::move(tab), makeCurrent);
}

ViewTab* Workspace::addView(const std::string& pluginName) {
  ViewTab* current = currentView();
  if (!current) {
    fail(tr("No graph is open."), "Open a graph file first.");
    return nullptr;
  }
  std::string error;
  std::unique_ptr<ViewTab> tab =
      ViewTab::open(pluginName, current->document(), current->graph(), error);
  if (!tab) {
    fail(tr("The view cannot be opened."), error);
    return nullptr;
  }
  // The next save writes one view more, so the document differs from its project.
  current->document()->modified = true;
  return addTab(std::move(tab));
}

ViewTab* Workspace::addTab(std::unique_ptr<ViewTab> tab, bool makeCurrent) {
  ViewTab* raw = tab.get();
  // Listed before its page enters the tab widget: adding the first page emits `currentChanged`,
  // and `currentView` finds a tab by searching this list.
  tabs_.push_back(std::move(tab));
  // Another graph of the hierarchy may have no positions either, so it gets the same check as the
  // first one.
  connect(raw, &ViewTab::graphChanged, this, [this, raw] {
    placeIfUnplaced(raw);
    currentTabChanged();
  });
  connect(raw, &ViewTab::widgetBuilt, this, [this, raw] {
    // The navigator and its undo stack come with the widget, at the first showing of the page. If
    // that is the current tab, the bars and docks still follow nothing and have to be set again.
    if (ExplorerNavigator* navigator = raw->navigator())
      zoomHistory_->addStack(navigator->undoStack());
    if (raw == currentView()) currentTabChanged();
  });
  // Laid out before it is first drawn: drawing a big graph at one place takes long.
  placeIfUnplaced(raw);
  const QString title = QString::fromStdString(raw->pluginName()) + " - " +
                        QFileInfo(raw->document()->sourcePath).fileName();
  const int index = tabWidget_->addTab(raw->page(), title);
  if (makeCurrent) tabWidget_->setCurrentIndex(index);
  // Called directly as well, since the tab widget sends no signal when the current index stays the
  // same, as with a view opened behind the current one.
  currentTabChanged();
  return raw;
}

void Workspace::placeIfUnplaced(ViewTab* tab) {
  // A view that shows a graph of its own (the explorer) places it itself.
  auto* diagram = dynamic_cast<NodeLinkDiagramComponent*>(tab->view());
  Graph* graph = tab->graph();
  if (!diagram || !graph || diagram->getScene()->getGraph() != graph) return;
  // An empty reason means the graph can be drawn as it stands, and nothing is laid out.
  const std::string why = unplacedReason(*graph);
  if (why.empty()) return;
  const Placement placement = defaultPlacement(*graph);
  const QString how = QString::fromStdString(placement.layout);
  const QString reason = QString::fromStdString(why);
  // The earlier setting is put back after the job, whatever its outcome, rather than simply
  // switched on.
  std::string error;
  // Not drawn meanwhile: drawing a big graph at one place takes long.
  const bool updates = tab->page()->updatesEnabled();
  tab->page()->setUpdatesEnabled(false);
  // Returns when the job has ended, though events are processed meanwhile. A failed or cancelled
  // job leaves the tab open with a notice that tells why the picture is a single spot.
  const JobOutcome outcome = runLayoutJob(
      this, *graph, tr("Laying out %n nodes with %1", "", int(graph->numberOfNodes())).arg(how),
      placementLayout(placement), error);
  tab->page()->setUpdatesEnabled(updates);
  if (outcome == JobOutcome::Done) {
    tab->setNotice({});
    tab->document()->modified = true;
    diagram->centerView();
    statusBar()->showMessage(
        tr("The graph could not be drawn as it stood (%1): laid out by %2.").arg(reason, how));
  } else if (outcome == JobOutcome::Cancelled) {
    tab->setNotice(tr("The graph is drawn at one place: %1, and laying it out was cancelled. "
                      "The Layout menu lays it out.")
                       .arg(reason));
  } else {
    tab->setNotice(tr("The graph is drawn at one place: %1, and %2 could not lay it out: %3")
                       .arg(reason, how, QString::fromStdString(error)));
  }
}

ViewTab* Workspace::currentView() const {
  // Null when no tab is open. The pointer returned is borrowed: it is valid until `closeView`
  // destroys the tab.
  QWidget* page = tabWidget_->currentWidget();
  for (const auto& tab : tabs_)
    if (tab->page() == page) return tab.get();
  return nullptr;
}

bool Workspace::hasUnsavedChanges(const GraphDocument& document) const {
  // The flag covers changes to the document, such as a layout or a closed view; the tabs' states
  // cover settings changed inside a view, which do not touch the flag.
  if (document.modified) return true;
  return std::any_of(tabs_.begin(), tabs_.end(), [&document](const auto& tab) {
    return tab->document().get() == &document && tab->isModified();
  });
}

bool Workspace::confirmDiscard(const std::shared_ptr<GraphDocument>& document) {
  // True means that closing may go on: nothing to save, saved, or discarded on purpose. Cancelling
  // the box or the file dialog, and a failed save, give false, so the caller keeps the views open.
  if (!hasUnsavedChanges(*document)) return true;
  QMessageBox box(QMessageBox::Warning, tr("Kestrin"),
                  tr("%1 has unsaved changes.").arg(QFileInfo(document->sourcePath).fileName()),
                  QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, this);
  box.setObjectName("unsavedChangesBox");
  box.setInformativeText(tr("Save them in a project before closing?"));
  box.setDefaultButton(QMessageBox::Save);
  switch (box.exec()) {
  case QMessageBox::Discard:
    return true;
  case QMessageBox::Save: {
    QString path = document->projectPath;
    if (path.isEmpty()) {
      path = QFileDialog::getSaveFileName(this, tr("Save the project"),
                                          WorkspaceSettings::lastFolder(),
                                          tr("Projects (*.kstp *.kstp.gz)"));
      if (path.isEmpty()) return false;
      // A name without a project ending gets one: "map" becomes "map.kstp", while "map.kstp.gz"
      // stays as it is.
      if (!path.endsWith(".kstp") && !path.endsWith(".kstp.gz")) path += ".kstp";
    }
    return saveDocument(document, path);
  }
  default:
    return false;
  }
}

bool Workspace::requestCloseView(int index) {
  QWidget* page = tabWidget_->widget(index);
  auto it = std::find_if(tabs_.begin(), tabs_.end(),
                         [page](const auto& tab) { return page && tab->page() == page; });
  if (it == tabs_.end()) return false;
  const std::shared_ptr<GraphDocument> document = (*it)->document();
  // The question comes with the last tab of a document, since the graph goes with it; closing one
  // of several tabs loses no graph data.
  const bool last = std::count_if(tabs_.begin(), tabs_.end(), [&document](const auto& tab) {
                      return tab->document() == document;
                    }) == 1;
  if (last && !confirmDiscard(document)) return false;
  // Needs the tab's state, so it comes before the tab is destroyed.
  keepChoices(**it);
  // The remaining tabs no longer match the views in the project, so their document now counts as
  // changed.
  if (!last) document->modified = true;
  // The position is looked up again, because the question above ran an event loop in which tabs
  // may have moved.
  closeView(tabWidget_->indexOf(page));
  return true;
}

void Workspace::keepChoices(const ViewTab& tab) {
  const GraphDocument& document = *tab.document();
  // Remembers the view's state for a file that is not a project, so that `openFile` can restore it
  // next time. It must be the default view on the whole graph, as that is what `openFile` builds;
  // a project carries its views itself.
  if (document.projectPath.isEmpty() && tab.pluginName() == defaultViewName() &&
      tab.graph() == document.graph.get() && tab.isModified())
    WorkspaceSettings::keepViewState(document.sourcePath, tab.pluginName(), tab.state());
}

void Workspace::closeView(int index) {
  QWidget* page = tabWidget_->widget(index);
  auto it = std::find_if(tabs_.begin(), tabs_.end(),
                         [page](const auto& tab) { return page && tab->page() == page; });
  if (it == tabs_.end()) return;
  // Out of the list but still alive while `removeTab` makes another tab current: the docks leave
  // this tab's navigator before it is destroyed. `removeTab` does not delete the page; the tab's
  // destructor does.
  std::unique_ptr<ViewTab> closing = std::move(*it);
  tabs_.erase(it);
  tabWidget_->removeTab(index);
  interactorBar_->clear();
  closing.reset();
  currentTabChanged();
}

void Workspace::closeAllViews() {
  // Asks nothing and remembers no choices; `closeEvent` does both before it comes here.
  while (tabWidget_->count() > 0)
    closeView(tabWidget_->count() - 1);
}

void Workspace::currentTabChanged() {
  ViewTab* tab = currentView();
  interactorBar_->clear();
  if (tab) interactorBar_->addActions(tab->interactorActions()->actions());
  settingsDock_->showPage(tab ? tab->settingsPage() : nullptr);
  graphDock_->showHierarchy(tab ? tab->document()->graph.get() : nullptr,
                            tab ? tab->graph() : nullptr);
  setWindowTitle(tab ? tr("Kestrin - %1").arg(tab->document()->sourcePath) : tr("Kestrin"));
  // Null for a view without a navigator and for a page whose widget is not built yet; the
  // `widgetBuilt` connection calls again in the second case. With null the bars follow nothing and
  // undo and redo are disabled.
  ExplorerNavigator* navigator = tab ? tab->navigator() : nullptr;
  explorerBar_->follow(navigator);
  detailsDock_->follow(navigator);
  colourDock_->follow(tab);
  zoomHistory_->setActiveStack(navigator ? navigator->undoStack() : nullptr);
  for (QAction* action : {saveAction_, saveAsAction_, exportAction_, exportHtmlAction_})
    action->setEnabled(tab != nullptr);
  // The menu is disabled while empty and then cannot be opened to refill itself, so a change of
  // tab has to refill it.
  fillUnopenedViewsMenu();
  showCounts();
}

void Workspace::showCounts() {
  ViewTab* tab = currentView();
  Graph* graph = tab ? tab->graph() : nullptr;
  // Exactly one takes the singular: 1 gives "1 node", 0 gives "0 nodes".
  auto count = [](unsigned n, const char* one, const char* many) {
    return QString::number(n) + " " + (n == 1 ? tr(one) : tr(many));
  };
  counts_->setText(graph ? count(graph->numberOfNodes(), "node", "nodes") + ", " +
                               count(graph->numberOfEdges(), "edge", "edges")
                         : QString());
}

void Workspace::applySettings() {
  if (ViewTab* tab = currentView()) {
    tab->applySettings();
    // Stored at once, not just on closing, so the choices for this file survive even if the window
    // does not close normally.
    keepChoices(*tab);
  }
  showCounts();
}

bool Workspace::applyLayout(const std::string& name) {
  ViewTab* tab = currentView();
  if (!tab) {
    fail(tr("No graph is open."), "Open a graph file first.");
    return false;
  }
  Graph* graph = tab->graph();
  if (!graph) {
    fail(tr("The view shows no graph."), "Choose a graph in the Graphs list first.");
    return false;
  }
  // The algorithm runs on a copy: the graph keeps its drawing unless it succeeds.
  std::string error;
  const QString label =
      tr("%1 on %2").arg(QString::fromStdString(name), QString::fromStdString(graph->getName()));
  // Blocks until the job ends. Cancelling is the user's own choice and shows no message; on both
  // early returns the document stays unmarked.
  switch (runLayoutJob(this, *graph, label, namedLayout(name), error)) {
  case JobOutcome::Cancelled:
    return false;
  case JobOutcome::Failed:
    fail(tr("%1 failed.").arg(QString::fromStdString(name)), error);
    return false;
  case JobOutcome::Done:
    break;
  }
  tab->document()->modified = true;
  // The notice may say that the graph is drawn at one place, which no longer holds.
  tab->setNotice({});
  if (auto* gl = dynamic_cast<GlMainView*>(tab->view())) gl->centerView();
  tab->view()->draw();
  return true;
}

bool Workspace::saveProject(const QString& path) {
  ViewTab* current = currentView();
  if (!current) {
    fail(tr("Nothing to save."), "Open a graph file first.");
    return false;
  }
  return saveDocument(current->document(), path);
}

bool Workspace::saveDocument(const std::shared_ptr<GraphDocument>& document, const QString& path) {
  std::vector<std::pair<std::string, DataSet>> views;
  // Tabs of other documents are skipped, so a save from the current tab writes one project even
  // when several files are open.
  for (const auto& tab : tabs_)
    if (tab->document() == document) views.emplace_back(tab->pluginName(), tab->state());
  // Views that were not opened go along behind the open ones; without them a save would drop them
  // from the project.
  views.insert(views.end(), document->unopenedViews.begin(), document->unopenedViews.end());
  std::string error;
  if (!exportGraph(*document->graph, path.toStdString(), error, views)) {
    fail(tr("Cannot save the project %1.").arg(path), error);
    return false;
  }
  // From here on the save has succeeded. On failure the path, the flag and the tabs' clean states
  // stay as they were, so closing still asks.
  document->projectPath = QFileInfo(path).absoluteFilePath();
  document->modified = false;
  for (const auto& tab : tabs_)
    if (tab->document() == document) tab->markClean();
  WorkspaceSettings::addRecentFile(path);
  WorkspaceSettings::setLastFolderOf(path);
  statusBar()->showMessage(tr("Saved %1").arg(path), 4000);
  return true;
}

bool Workspace::exportImage(const QString& path) {
  ViewTab* tab = currentView();
  if (!tab) {
    fail(tr("Nothing to export."), "Open a graph file first.");
    return false;
  }
  std::string error;
  if (auto* gl = dynamic_cast<GlMainView*>(tab->view())) {
    GlMainWidget* widget = gl->getGlMainWidget();
    // A view not shown yet has no widget, and an empty QSize is -1 by -1, so it falls under the
    // limit of 16 and is exported at 1280 by 800.
    QSize size = widget ? widget->size() : QSize();
    if (size.width() < 16 || size.height() < 16) size = QSize(1280, 800);
    const std::string file = path.toStdString();
    // Both branches are negated, so the condition is true when the chosen writer failed. They draw
    // from the scene, not from the widget, which is why a view without one can be exported.
    if (isHtmlPath(file) ? !saveSceneHtml(*gl->getScene(), file, size,
                                          {QFileInfo(path).completeBaseName().toStdString()}, error)
                         : !saveSceneImage(*gl->getScene(), file, size, error)) {
      fail(tr("Cannot export %1.").arg(path), error);
      return false;
    }
  } else if (path.endsWith(".svg", Qt::CaseInsensitive) || !tab->page()->grab().save(path)) {
    fail(tr("Cannot export %1.").arg(path), "this view draws no scene; only PNG is possible");
    return false;
  }
  WorkspaceSettings::setLastFolderOf(path);
  statusBar()->showMessage(tr("Exported %1").arg(path), 4000);
  return true;
}

void Workspace::openFileDialog() {
  const QString path = QFileDialog::getOpenFileName(
      this, tr("Open a graph"), WorkspaceSettings::lastFolder(), graphFileFilter());
  if (!path.isEmpty()) openFile(path);
}

void Workspace::openProjectDialog() {
  const QString path =
      QFileDialog::getOpenFileName(this, tr("Open a project"), WorkspaceSettings::lastFolder(),
                                   tr("Projects (*.kstp *.kstp.gz)"));
  if (!path.isEmpty()) openFile(path);
}

void Workspace::saveProjectAction() {
  ViewTab* tab = currentView();
  // Without a project path, as after opening a plain graph file, saving asks for a name first.
  if (tab && !tab->document()->projectPath.isEmpty())
    saveProject(tab->document()->projectPath);
  else
    saveProjectAsDialog();
}

void Workspace::saveProjectAsDialog() {
  QString path =
      QFileDialog::getSaveFileName(this, tr("Save the project"), WorkspaceSettings::lastFolder(),
                                   tr("Projects (*.kstp *.kstp.gz)"));
  if (path.isEmpty()) return;
  if (!path.endsWith(".kstp") && !path.endsWith(".kstp.gz")) path += ".kstp";
  saveProject(path);
}

void Workspace::exportImageDialog() {
  const QString path =
      QFileDialog::getSaveFileName(this, tr("Export the picture"), WorkspaceSettings::lastFolder(),
                                   tr("PNG images (*.png);;SVG pictures (*.svg)"));
  if (!path.isEmpty()) exportImage(path);
}

void Workspace::closeEvent(QCloseEvent* event) {
  std::vector<std::shared_ptr<GraphDocument>> documents;
  // Each document is collected once, however many tabs show it, so the user gets one question per
  // document.
  for (const auto& tab : tabs_)
    if (std::find(documents.begin(), documents.end(), tab->document()) == documents.end())
      documents.push_back(tab->document());
  for (const auto& document : documents)
    if (!confirmDiscard(document)) {
      // One refusal keeps the whole window open, with the tabs of documents already answered for;
      // what was saved on the way stays saved.
      event->ignore();
      return;
    }
  // The states and the window's layout are read while the tabs still exist; closing them changes
  // both the docks and the current tab.
  for (const auto& tab : tabs_)
    keepChoices(*tab);
  WorkspaceSettings::saveWindow(saveGeometry(), saveState());
  closeAllViews();
  event->accept();
}

void Workspace::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void Workspace::dropEvent(QDropEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  event->acceptProposedAction();
  // Each local file opens as a document of its own, in the order dropped; web addresses are passed
  // over.
  for (const QUrl& url : urls)
    if (url.isLocalFile()) openFile(url.toLocalFile());
}

} // namespace kst::workspace
