// What the workspace remembers between sessions, in QSettings (organisation "Kestrin",
// application "kestrin"): window geometry and dock layout, recent files, last folder, and
// per file the state of its view that the user chose last.
#pragma once

#ifndef Q_MOC_RUN
#include <kestrin/DataSet.h>
#endif

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <string>

namespace kst::workspace {

struct WorkspaceSettings {
  static constexpr int MaxRecentFiles = 8;

  static QByteArray geometry();
  static QByteArray windowState();
  static void saveWindow(const QByteArray& geometry, const QByteArray& state);

  // Most recent first, each path once.
  static QStringList recentFiles();
  static void addRecentFile(const QString& path);
  static void removeRecentFile(const QString& path);

  // The folder of the last file opened or saved; the home folder at first.
  static QString lastFolder();
  static void setLastFolderOf(const QString& path);

  // The view state last chosen for the file at `path` in the view `plugin`; empty when none
  // was kept (or it no longer reads).
  static DataSet viewStateOf(const QString& path, const std::string& plugin);
  static void keepViewState(const QString& path, const std::string& plugin, const DataSet& state);
};

} // namespace kst::workspace
