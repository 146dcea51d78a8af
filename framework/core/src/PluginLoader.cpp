#include "kestrin/PluginLoader.h"

#include "kestrin/BitmapDir.h"
#include "kestrin/PluginLister.h"

#include <algorithm>
#include <dlfcn.h>
#include <filesystem>

namespace kst {

PluginLoadReport PluginLoader::loadPlugins(const std::string& folder) {
  namespace fs = std::filesystem;
  PluginLoadReport report;
  std::error_code ec;
  if (folder.empty() || !fs::is_directory(folder, ec)) {
    report.failures.emplace_back(folder, "not a plug-in folder");
    return report;
  }
  std::vector<fs::path> libraries;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == ".so")
      libraries.push_back(fs::absolute(entry.path()));
  // Directory iteration has no specified order; sorting fixes the registration order, and with it
  // which of two plug-ins of the same name is kept.
  std::sort(libraries.begin(), libraries.end());
  for (const auto& path : libraries) {
    PluginLister::instance()->setCurrentLibrary(path.string());
    // An absolute path: dlopen never searches the current directory for it.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Cleared on failure too, so that a later registration is not attributed to this library.
    PluginLister::instance()->setCurrentLibrary(std::string());
    if (!handle) {
      const char* err = dlerror();
      report.failures.emplace_back(path.string(), err ? err : "unknown error");
      continue;
    }
    report.loaded.push_back(path.string());
  }
  return report;
}

std::string PluginLoader::defaultPluginFolder() {
  const std::string lib = kestrinLibraryDir();
  if (lib.empty()) return std::string();
  // Installed, the libraries have a private folder "kestrin" that holds "plugins"; in the
  // build tree (and a tree with public libraries) the plug-ins are in kestrin/plugins/.
  const std::filesystem::path folder = std::filesystem::path(lib).parent_path();
  return folder.filename() == "kestrin" ? lib + "plugins/" : lib + "kestrin/plugins/";
}

} // namespace kst
