// Import and export plug-ins: one per file format, registered with PluginLister under the
// categories "Import" and "Export". `importGraph`/`exportGraph` (GraphIO.h) use the same
// readers and writers; the plug-ins let a host list the formats and offer them by name.
#pragma once

#include "kestrin/GraphIO.h"
#include "kestrin/Plugin.h"

#include <string>
#include <string_view>
#include <vector>

namespace kst {

class ImportModule : public Plugin {
public:
  explicit ImportModule(const PluginContext*) {}
  std::string category() const override { return "Import"; }
  // The format name used in ImportResult::format.
  virtual std::string formatName() const = 0;
  // File name endings this reader is chosen for (".graphml", ...), lower case.
  virtual std::vector<std::string> fileExtensions() const = 0;
  // Reads a file (or a folder, for folder readers).
  virtual ImportResult importFile(const std::string& path, PluginProgress* progress = nullptr);
  // Reads bytes in memory; folder readers give an error.
  virtual ImportResult importData(std::string_view data, const std::string& sourceName,
                                  PluginProgress* progress = nullptr);
};

class ExportModule : public Plugin {
public:
  explicit ExportModule(const PluginContext*) {}
  std::string category() const override { return "Export"; }
  virtual std::string formatName() const = 0;
  virtual std::vector<std::string> fileExtensions() const = 0;
  // The file's bytes; false with a message on failure.
  virtual bool exportGraph(const Graph& graph, std::string& out, std::string& error,
                           const std::vector<std::pair<std::string, DataSet>>& views = {});
};

} // namespace kst
