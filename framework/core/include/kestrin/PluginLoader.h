// Loads plug-in libraries so that their static registration objects run.
//
// The framework's own libraries register their plug-ins the same way when a program that
// links them starts; a program that reaches such plug-ins only through the registry calls
// the library's explicit initialiser (initAlgorithmPlugins(), initGuiPlugins()) so that it
// stays linked.
#pragma once

#include <string>
#include <vector>

namespace kst {

struct PluginLoadReport {
  std::vector<std::string> loaded;                           // library paths
  std::vector<std::pair<std::string, std::string>> failures; // path, loader's error
};

struct PluginLoader {
  // Loads every shared library (*.so) of `folder`, in name order. A library that fails to
  // load is reported with its path and error; the others still load. A missing folder is
  // a failure too. Nothing is loaded from the current directory unless it is named.
  static PluginLoadReport loadPlugins(const std::string& folder);
  // The application's plug-in folder: plugins/ in the libraries' private folder
  // (<prefix>/lib/<triplet>/kestrin/plugins/), else <prefix>/lib/kestrin/plugins/.
  static std::string defaultPluginFolder();
};

} // namespace kst
