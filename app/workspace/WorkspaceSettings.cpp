/*
 * Keeps small pieces of workspace state in QSettings, with no copy held in memory. Each call
 * builds its own QSettings on the same organisation and application pair, so a later read sees
 * what an earlier call wrote. Paths are made absolute before they are stored, compared or hashed,
 * so a relative path finds the entry its absolute form made. Saved view states travel as JSON
 * text, and one that is absent or does not parse comes back as an empty DataSet.
 */
#include "WorkspaceSettings.h"

#include <kestrin/DataSetJson.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace kst::workspace {
namespace {

constexpr const char* organisation = "Kestrin";
constexpr const char* application = "kestrin";

// One settings key per file and view: the file's absolute path may hold any character.
QString viewStateKey(const QString& path, const std::string& plugin) {
  // The zero byte keeps path and plugin apart: without it "/a/b" with "cd" and "/a/bc" with "d"
  // would share one key.
  const QByteArray id =
      QFileInfo(path).absoluteFilePath().toUtf8() + '\0' + QByteArray::fromStdString(plugin);
  // Hex digits hold no "/", which QSettings would read as a group separator. Changing how the key
  // is made orphans the states already stored.
  return "viewStates/" + QCryptographicHash::hash(id, QCryptographicHash::Sha1).toHex();
}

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
  // Removing before prepending moves a reopened file to the front instead of listing it twice.
  // With eight entries stored, a new path makes nine and the loop drops the oldest.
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
  QSettings(organisation, application)
      .setValue("workspace/lastFolder",
                info.isDir() ? info.absoluteFilePath() : info.absolutePath());
}

} // namespace kst::workspace

namespace kst::workspace {

DataSet WorkspaceSettings::viewStateOf(const QString& path, const std::string& plugin) {
  const QByteArray text =
      QSettings(organisation, application).value(viewStateKey(path, plugin)).toByteArray();
  if (text.isEmpty()) return {};
  try {
    return dataSetFromJsonText(text.toStdString());
  } catch (const DataSetJsonError&) {
    return {};
  }
}

void WorkspaceSettings::keepViewState(const QString& path, const std::string& plugin,
                                      const DataSet& state) {
  // Converted before the settings are touched, so a failure leaves any earlier state under this
  // key in place.
  std::string text;
  try {
    text = dataSetToJsonText(state);
  } catch (const std::exception&) {
    return; // a name JSON cannot hold: the choice is not kept, the file opens as new
  }
  QSettings(organisation, application)
      .setValue(viewStateKey(path, plugin), QByteArray::fromStdString(text));
}

} // namespace kst::workspace
