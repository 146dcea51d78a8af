/*
 * Starts the Qt application, loads the plug-ins, then shows the main window and runs the event
 * loop.
 */
#include "RunWorkspace.h"

#include "Workspace.h"

#include <kestrin/PluginLoader.h>

#include <QApplication>
#include <iostream>

namespace kst::workspace {

int runWorkspace(int argc, char** argv, const char* file) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Kestrin");
  QApplication::setApplicationName("kestrin");
  QApplication::setDesktopFileName("kestrin");
  const PluginLoadReport report = PluginLoader::loadPlugins(PluginLoader::defaultPluginFolder());
  for (const auto& [path, error] : report.failures)
    std::cerr << "kestrin: cannot load plug-in " << path << ": " << error << std::endl;
  // Built after the plug-ins are loaded, because its menus list them, and destroyed before app.
  Workspace workspace;
  workspace.show();
  if (file) workspace.openFile(QString::fromLocal8Bit(file));
  return app.exec();
}

} // namespace kst::workspace
