/*
 * Keeps the window layout, the recent files and the last folder under separate keys of one
 * QSettings store. Every method is static and opens that store afresh, so nothing is cached here,
 * and a change to the recent list reads, edits and writes back the whole list.
 */
#include "WorkspaceSettings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kst::workspace {
namespace {

// Both names locate the store, so changing either one leaves the values saved so far unread.
constexpr const char* organisation = "Kestrin";
constexpr const char* application = "kestrin";

} // namespace

QByteArray WorkspaceSettings::geometry() {
  return QSettings(organisation, application).value("workspace/geometry").toByteArray();
}

QByteArray WorkspaceSettings::windowState() {
  return QSettings(organisation, application).value("workspace/windowState").toByteArray();
}

void WorkspaceSettings::saveWindow(const QByteArray& geometry, const QByteArray& state) {
  QSettings s(organisation, application);
  s.setValue("workspace/geometry", geometry);
  s.setValue("workspace/windowState", state);
}

QStringList WorkspaceSettings::recentFiles() {
  return QSettings(organisation, application).value("workspace/recentFiles").toStringList();
}

void WorkspaceSettings::addRecentFile(const QString& path) {
  const QString absolute = QFileInfo(path).absoluteFilePath();
  QStringList files = recentFiles();
  // Dropping the path before putting it in front keeps it once in the list: opening B with A, B, C
  // stored gives B, A, C.
  files.removeAll(absolute);
  files.prepend(absolute);
  while (files.size() > MaxRecentFiles)
    files.removeLast();
  QSettings(organisation, application).setValue("workspace/recentFiles", files);
}

void WorkspaceSettings::removeRecentFile(const QString& path) {
  QStringList files = recentFiles();
  files.removeAll(QFileInfo(path).absoluteFilePath());
  QSettings(organisation, application).setValue("workspace/recentFiles", files);
}

QString WorkspaceSettings::lastFolder() {
  return QSettings(organisation, application)
      .value("workspace/lastFolder", QDir::homePath())
      .toString();
}

void WorkspaceSettings::setLastFolderOf(const QString& path) {
  QFileInfo info(path);
  // A folder is stored itself, a file by the folder that holds it: /a/b.kstp gives /a.
  QSettings(organisation, application)
      .setValue("workspace/lastFolder",
                info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

} // namespace kst::workspace
