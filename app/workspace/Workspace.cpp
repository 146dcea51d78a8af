#include "Workspace.h"

#include "GraphTreeDock.h"
#include "ProgressDialog.h"
#include "SettingsDock.h"
#include "ViewTab.h"
#include "WorkspaceSettings.h"

#include <kestrin/GlMainView.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GraphIO.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/SceneImage.h>
#include <kestrin/View.h>
#include <kestrin/VisualProperties.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <algorithm>

namespace kst::workspace {
namespace {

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
  connect(tabWidget_, &QTabWidget::tabCloseRequested, this, &Workspace::closeView);

  settingsDock_ = new SettingsDock(this);
  addDockWidget(Qt::RightDockWidgetArea, settingsDock_);
  connect(settingsDock_, &SettingsDock::applyRequested, this, &Workspace::applySettings);
  graphDock_ = new GraphTreeDock(this);
  addDockWidget(Qt::LeftDockWidgetArea, graphDock_);
  connect(graphDock_, &GraphTreeDock::graphChosen, this, [this](Graph* graph) {
    if (ViewTab* tab = currentView(); tab && tab->graph() != graph) tab->setGraph(graph);
  });

  interactorBar_ = addToolBar(tr("Interactors"));
  interactorBar_->setObjectName("interactorToolBar");
  counts_ = new QLabel(this);
  counts_->setObjectName("counts");
  statusBar()->addPermanentWidget(counts_);

  buildMenus();
  resize(1200, 800);
  restoreGeometry(WorkspaceSettings::geometry());
  restoreState(WorkspaceSettings::windowState());
  currentTabChanged();
}

Workspace::~Workspace() {
  closeAllViews();
}

void Workspace::buildMenus() {
  QMenu* file = menuBar()->addMenu(tr("&File"));
  file->addAction(tr("&Open..."), this, &Workspace::openFileDialog, QKeySequence::Open);
  file->addAction(tr("Open &project..."), this, &Workspace::openProjectDialog);
  file->addAction(tr("&Save project"), this, &Workspace::saveProjectAction, QKeySequence::Save);
  file->addAction(tr("Save project &as..."), this, &Workspace::saveProjectAsDialog,
                  QKeySequence::SaveAs);
  file->addAction(tr("&Export image as PNG or SVG..."), this, &Workspace::exportImageDialog);
  recentMenu_ = file->addMenu(tr("&Recent files"));
  connect(recentMenu_, &QMenu::aboutToShow, this, &Workspace::fillRecentMenu);
  fillRecentMenu();
  file->addSeparator();
  file->addAction(tr("&Quit"), this, &QWidget::close, QKeySequence::Quit);

  QMenu* views = menuBar()->addMenu(tr("&View"));
  addViewMenu_ = views->addMenu(tr("&Add view"));
  connect(addViewMenu_, &QMenu::aboutToShow, this, &Workspace::fillViewMenu);
  fillViewMenu();
  views->addAction(
      tr("&Close view"), this, [this] { closeView(tabWidget_->currentIndex()); },
      QKeySequence::Close);

  QMenu* layouts = menuBar()->addMenu(tr("&Layout"));
  connect(layouts, &QMenu::aboutToShow, this, [this, layouts] {
    layouts->clear();
    for (const PluginInformation* info : PluginLister::instance()->plugins())
      if (info->category() == "Layout")
        layouts->addAction(QString::fromStdString(info->name()), this,
                           [this, name = info->name()] { applyLayout(name); });
  });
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
    ProgressDialog progress(this, tr("Reading %1").arg(QFileInfo(path).fileName()));
    imported = importGraph(path.toStdString(), &progress);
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
  if (imported.format == "project") document->projectPath = document->sourcePath;

  std::vector<std::pair<std::string, DataSet>> views = std::move(imported.views);
  if (views.empty()) views.emplace_back(defaultViewName(), DataSet());
  bool opened = false;
  for (const auto& [plugin, state] : views) {
    std::string error;
    std::unique_ptr<ViewTab> tab = ViewTab::open(plugin, document, nullptr, error);
    if (!tab) {
      fail(tr("A view of %1 cannot be restored.").arg(path), error);
      continue;
    }
    if (!state.empty()) tab->setState(state);
    addTab(std::move(tab));
    opened = true;
  }
  return opened;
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
  return addTab(std::move(tab));
}

ViewTab* Workspace::addTab(std::unique_ptr<ViewTab> tab) {
  ViewTab* raw = tab.get();
  tabs_.push_back(std::move(tab));
  connect(raw, &ViewTab::graphChanged, this, [this] { currentTabChanged(); });
  const QString title = QString::fromStdString(raw->pluginName()) + " - " +
                        QFileInfo(raw->document()->sourcePath).fileName();
  const int index = tabWidget_->addTab(raw->page(), title);
  tabWidget_->setCurrentIndex(index);
  currentTabChanged();
  // The view drew its first picture before its widget had its size in the tab: fit it
  // once the tab is laid out.
  if (auto* gl = dynamic_cast<GlMainView*>(raw->view()))
    QTimer::singleShot(0, gl, [gl] { gl->centerView(); });
  return raw;
}

ViewTab* Workspace::currentView() const {
  QWidget* page = tabWidget_->currentWidget();
  for (const auto& tab : tabs_)
    if (tab->page() == page) return tab.get();
  return nullptr;
}

void Workspace::closeView(int index) {
  QWidget* page = tabWidget_->widget(index);
  auto it = std::find_if(tabs_.begin(), tabs_.end(),
                         [page](const auto& tab) { return page && tab->page() == page; });
  if (it == tabs_.end()) return;
  std::unique_ptr<ViewTab> closing = std::move(*it);
  tabs_.erase(it);
  tabWidget_->removeTab(index);
  interactorBar_->clear();
  closing.reset();
  currentTabChanged();
}

void Workspace::closeAllViews() {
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
  showCounts();
}

void Workspace::showCounts() {
  ViewTab* tab = currentView();
  Graph* graph = tab ? tab->graph() : nullptr;
  auto count = [](unsigned n, const char* one, const char* many) {
    return QString::number(n) + " " + (n == 1 ? tr(one) : tr(many));
  };
  counts_->setText(graph ? count(graph->numberOfNodes(), "node", "nodes") + ", " +
                               count(graph->numberOfEdges(), "edge", "edges")
                         : QString());
}

void Workspace::applySettings() {
  if (ViewTab* tab = currentView()) tab->applySettings();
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
  std::string error;
  bool done = false;
  {
    ProgressDialog progress(
        this,
        tr("%1 on %2").arg(QString::fromStdString(name), QString::fromStdString(graph->getName())));
    done = graph->applyPropertyAlgorithm(name, graph->getProperty(ViewLayout), error, &progress);
    if (!done && progress.state() == KST_CANCEL) return false;
  }
  if (!done) {
    fail(tr("%1 failed.").arg(QString::fromStdString(name)), error);
    return false;
  }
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
  std::vector<std::pair<std::string, DataSet>> views;
  for (const auto& tab : tabs_)
    if (tab->document() == current->document()) views.emplace_back(tab->pluginName(), tab->state());
  std::string error;
  if (!exportGraph(*current->document()->graph, path.toStdString(), error, views)) {
    fail(tr("Cannot save the project %1.").arg(path), error);
    return false;
  }
  current->document()->projectPath = QFileInfo(path).absoluteFilePath();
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
    QSize size = widget ? widget->size() : QSize();
    if (size.width() < 16 || size.height() < 16) size = QSize(1280, 800);
    if (!saveSceneImage(*gl->getScene(), path.toStdString(), size, error)) {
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
  for (const QUrl& url : urls)
    if (url.isLocalFile()) openFile(url.toLocalFile());
}

} // namespace kst::workspace
