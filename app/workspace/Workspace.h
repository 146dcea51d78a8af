// The desktop workspace: the main window of `kestrin [FILE]`.
//
// File menu: Open, Open project, Save project, Save project as, Export image (PNG or SVG),
// Recent files, Quit. The central area holds the open views in tabs; the settings dock shows
// the current view's configuration widgets with an "Apply" button; the toolbar holds the
// actions of the interactors compatible with the current view; the graph dock lists the
// subgraph tree of its graph (choosing one sets it on the view); the status bar counts
// nodes and edges. Opening a graph opens the default view on it; the View menu adds a view
// of any registered kind on the current graph; the Layout menu runs a layout algorithm on
// it. Files dropped on the window are opened.
//
// A tree opens in the Hierarchy explorer as its own tree, sized by its size column, in the
// squarified map; a package list grouped by section; the user's later choices for a file
// are kept and come back when the file is opened again (see ExplorerDefaults).
//
// A project opens at most MaxViewsOpened views; past that only its first opens, the others
// are listed in View > Other saved views. Views of plug-ins that are not here are named in
// one message. Both kinds are kept and saved with the project again. A view's OpenGL
// widget is built when its tab is first shown.
//
// Closing the last view of a graph with unsaved changes, or the window, asks first. Save
// and Export are disabled with nothing open. A layout run from the Layout menu writes the
// graph only when it succeeds.
//
// Failures (an unreadable file, an unknown view in a project, a failed export) are told in
// a message box and leave the workspace as it was. The operations behind the menus are
// public so that they can be driven without their file dialogs.
#pragma once

#include "GraphDocument.h"

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;
class QUndoGroup;

namespace kst::workspace {

class ColourDock;
class DetailsDock;
class ExplorerBar;
class GraphTreeDock;
class SettingsDock;
class ViewTab;

class Workspace : public QMainWindow {
  Q_OBJECT
public:
  // The view opened on a new graph: the Hierarchy explorer when it is registered, the
  // node-link diagram otherwise.
  static std::string defaultViewName();

  // More views than this in a project: only the first opens.
  static constexpr size_t MaxViewsOpened = 12;

  explicit Workspace(QWidget* parent = nullptr);
  ~Workspace() override;

  // Opens a graph file (a project file restores its views); false after telling why.
  bool openFile(const QString& path);
  // Adds a view of the plug-in `pluginName` on the current view's graph; null after
  // telling why (no graph open, unknown plug-in).
  ViewTab* addView(const std::string& pluginName);
  // Runs the layout algorithm `name` on the current view's graph into its "viewLayout",
  // with a progress dialog; false after telling why (or when cancelled).
  bool applyLayout(const std::string& name);
  // Writes the current graph and all its views; false after telling why.
  bool saveProject(const QString& path);
  // Writes the current view's picture, SVG by a ".svg" ending, PNG otherwise; false after
  // telling why.
  bool exportImage(const QString& path);
  // Closes a view without asking.
  void closeView(int index);
  void closeAllViews();
  // Closes a view as the user does: when it is the last view of a graph with unsaved
  // changes, after asking; false when the user kept it.
  bool requestCloseView(int index);
  // True when the graph's views or graph changed since it was opened or saved.
  bool hasUnsavedChanges(const GraphDocument& document) const;

  int viewCount() const { return int(tabs_.size()); }
  ViewTab* view(int index) const { return tabs_[size_t(index)].get(); }
  ViewTab* currentView() const;
  QTabWidget* tabWidget() const { return tabWidget_; }
  SettingsDock* settingsDock() const { return settingsDock_; }
  GraphTreeDock* graphDock() const { return graphDock_; }
  QToolBar* interactorToolBar() const { return interactorBar_; }
  QLabel* counts() const { return counts_; }
  ExplorerBar* explorerBar() const { return explorerBar_; }
  DetailsDock* detailsDock() const { return detailsDock_; }
  ColourDock* colourDock() const { return colourDock_; }
  QAction* saveAction() const { return saveAction_; }
  QAction* exportAction() const { return exportAction_; }
  QMenu* layoutMenu() const { return layoutMenu_; }
  QMenu* unopenedViewsMenu() const { return unopenedViewsMenu_; }

public slots:
  void openFileDialog();
  void openProjectDialog();
  void saveProjectAction();
  void saveProjectAsDialog();
  void exportImageDialog();
  void applySettings();

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  void buildMenus();
  void fitIntoScreen();
  void fillRecentMenu();
  void fillViewMenu();
  ViewTab* addTab(std::unique_ptr<ViewTab> tab, bool makeCurrent = true);
  void currentTabChanged();
  void showCounts();
  void fillLayoutMenu();
  void fillUnopenedViewsMenu();
  void fail(const QString& what, const std::string& reason);
  // Opens one saved view of `document`; null after telling why in `error`.
  ViewTab* openSavedView(const std::shared_ptr<GraphDocument>& document, const std::string& plugin,
                         DataSet state, bool makeCurrent, std::string& error);
  bool saveDocument(const std::shared_ptr<GraphDocument>& document, const QString& path);
  // Asks whether to save the graph's unsaved changes; false when the user cancels (or the
  // save fails).
  bool confirmDiscard(const std::shared_ptr<GraphDocument>& document);
  // Lays out the graph of a node-link view when its nodes have no positions, or says in the
  // view why they stand at one place.
  void placeIfUnplaced(ViewTab* tab);
  // Keeps the user's choices for the file of a new graph's first view.
  void keepChoices(const ViewTab& tab);

  std::vector<std::unique_ptr<ViewTab>> tabs_;
  QTabWidget* tabWidget_;
  SettingsDock* settingsDock_;
  GraphTreeDock* graphDock_;
  QToolBar* interactorBar_;
  QLabel* counts_;
  ExplorerBar* explorerBar_;
  DetailsDock* detailsDock_;
  ColourDock* colourDock_;
  QUndoGroup* zoomHistory_;
  QMenu* recentMenu_ = nullptr;
  QMenu* addViewMenu_ = nullptr;
  QMenu* layoutMenu_ = nullptr;
  QMenu* unopenedViewsMenu_ = nullptr;
  QAction* saveAction_ = nullptr;
  QAction* saveAsAction_ = nullptr;
  QAction* exportAction_ = nullptr;
  QAction* exportHtmlAction_ = nullptr;
};

} // namespace kst::workspace
