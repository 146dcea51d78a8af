// What the workspace remembers between sessions, in QSettings (organisation "Kestrin",
// application "kestrin"): window geometry and dock layout, recent files, last folder.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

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
};

} // namespace kst::workspace
