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
// Failures (an unreadable file, an unknown view in a project, a failed export) are told in
// a message box and leave the workspace as it was. The operations behind the menus are
// public so that they can be driven without their file dialogs.
#pragma once

#include "GraphDocument.h"

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QMenu;
class QTabWidget;
class QToolBar;

namespace kst::workspace {

class GraphTreeDock;
class SettingsDock;
class ViewTab;

class Workspace : public QMainWindow {
  Q_OBJECT
public:
  // The view opened on a new graph: the Hierarchy explorer when it is registered, the
  // node-link diagram otherwise.
  static std::string defaultViewName();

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
  void closeView(int index);
  void closeAllViews();

  int viewCount() const { return int(tabs_.size()); }
  ViewTab* view(int index) const { return tabs_[size_t(index)].get(); }
  ViewTab* currentView() const;
  QTabWidget* tabWidget() const { return tabWidget_; }
  SettingsDock* settingsDock() const { return settingsDock_; }
  GraphTreeDock* graphDock() const { return graphDock_; }
  QToolBar* interactorToolBar() const { return interactorBar_; }
  QLabel* counts() const { return counts_; }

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
  void fillRecentMenu();
  void fillViewMenu();
  ViewTab* addTab(std::unique_ptr<ViewTab> tab);
  void currentTabChanged();
  void showCounts();
  void fail(const QString& what, const std::string& reason);

  std::vector<std::unique_ptr<ViewTab>> tabs_;
  QTabWidget* tabWidget_;
  SettingsDock* settingsDock_;
  GraphTreeDock* graphDock_;
  QToolBar* interactorBar_;
  QLabel* counts_;
  QMenu* recentMenu_ = nullptr;
  QMenu* addViewMenu_ = nullptr;
};

} // namespace kst::workspace
