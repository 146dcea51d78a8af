// The import and export plug-ins, thin wrappers over the readers and writers; their format
// names and file endings come from the format table.
#include "kestrin/ImportExport.h"
#include "kestrin/PluginLister.h"

#include "Formats.h"
#include "IoCommon.h"

#include <sstream>

namespace kst {
namespace {

// Gives the file endings of `format` from its entry in the format table, without the leading '='
// that some entries may carry: "=abc" becomes "abc", while "json" stays as it is. `format` must
// name an entry of the table, and no ending may be empty, because front() reads its first
// character.
std::vector<std::string> extensionsOf(const char* format) {
  std::vector<std::string> list;
  for (const std::string& ext : io::formatNamed(format)->extensions)
    list.push_back(ext.front() == '=' ? ext.substr(1) : ext);
  return list;
}

} // namespace

// formatName() is virtual, so this one body serves every class made by KST_IMPORT_PLUGIN; the
// string it returns selects the reader.
ImportResult ImportModule::importFile(const std::string& path, PluginProgress* progress) {
  return io::readFileAs(path, formatName(), progress);
}

// `sourceName` stands in for a path in messages. The JSON reader, for one, puts it first: "name:
// nodes: expected an array".
ImportResult ImportModule::importData(std::string_view data, const std::string& sourceName,
                                      PluginProgress* progress) {
  return importGraphData(data, formatName(), sourceName, progress);
}

// Builds the whole output in memory and assigns `out` only on success, so after a failure `out`
// keeps its earlier content and `error` is what the caller should read.
bool ExportModule::exportGraph(const Graph& graph, std::string& out, std::string& error,
                               const std::vector<std::pair<std::string, DataSet>>& views) {
  std::ostringstream stream;
  // The kst:: is needed: inside this member a plain exportGraph would find only the member itself,
  // which does not take these five arguments.
  if (!kst::exportGraph(graph, stream, formatName(), error, views)) return false;
  out = std::move(stream).str();
  return true;
}

// One plug-in class for a format, reading (ImportModule) or writing (ExportModule) it.
#define KST_FORMAT_PLUGIN(CLASS, BASE, NAME, FORMAT, INFO)                                         \
  class CLASS : public BASE {                                                                      \
  public:                                                                                          \
    explicit CLASS(const PluginContext* context) : BASE(context) {}                                \
    KST_PLUGIN_INFORMATION(NAME, "Kestrin Team", "20/12/2026", INFO, "1.0", "File")                \
    std::string formatName() const override { return FORMAT; }                                     \
    std::vector<std::string> fileExtensions() const override { return extensionsOf(FORMAT); }      \
  };                                                                                               \
  KST_PLUGIN(CLASS)
// FORMAT serves twice, as the result of formatName() that the base class dispatches on and as the
// key for extensionsOf(), so it must be spelt as in the format table.
#define KST_IMPORT_PLUGIN(CLASS, NAME, FORMAT, INFO)                                               \
  KST_FORMAT_PLUGIN(CLASS, ImportModule, NAME, FORMAT, INFO)
#define KST_EXPORT_PLUGIN(CLASS, NAME, FORMAT, INFO)                                               \
  KST_FORMAT_PLUGIN(CLASS, ExportModule, NAME, FORMAT, INFO)

KST_IMPORT_PLUGIN(GraphMLImport, "GraphML import", "graphml",
                  "Reads GraphML files: typed keys, nested graphs as subgraphs.")
KST_IMPORT_PLUGIN(DotImport, "DOT import", "dot",
                  "Reads DOT files: attributes, subgraphs and clusters as subgraphs.")
KST_IMPORT_PLUGIN(GmlImport, "GML import", "gml",
                  "Reads GML files: node and edge keys, graphics positions.")
KST_IMPORT_PLUGIN(CsvImport, "CSV import", "csv",
                  "Reads CSV node tables, edge tables and id/parent hierarchies.")
KST_IMPORT_PLUGIN(JsonImport, "JSON import", "json", "Reads node-link JSON and nested tree JSON.")
KST_IMPORT_PLUGIN(Deb822Import, "Debian packages import", "deb822",
                  "Reads a dpkg status file or an APT Packages index as a dependency graph.")
KST_IMPORT_PLUGIN(ProjectImport, "Kestrin project import", "project",
                  "Reads a Kestrin project: the whole graph and its views.")

class DirectoryImport : public ImportModule {
public:
  // Written out instead of using KST_IMPORT_PLUGIN, because the macro leaves no place to override
  // importFile and importData.
  explicit DirectoryImport(const PluginContext* context) : ImportModule(context) {}
  KST_PLUGIN_INFORMATION("Directory tree import", "Kestrin Team", "20/12/2026",
                         "Reads a folder as a tree of its files and folders with their sizes.",
                         "1.0", "File")
  std::string formatName() const override { return "directory"; }
  // A fixed list, so this class does not look up its endings in the format table.
  std::vector<std::string> fileExtensions() const override { return {"/"}; }
  ImportResult importFile(const std::string& path, PluginProgress* progress) override {
    return io::readDirectory(path, progress);
  }
  // Always fails, since a folder cannot be handed over as one block of bytes; the data and
  // progress arguments therefore stay unnamed.
  ImportResult importData(std::string_view, const std::string& sourceName,
                          PluginProgress*) override {
    return io::failure("directory", sourceName + ": a directory tree is read from a folder path");
  }
};
// The macros above end with this same step; a class written by hand has to do it itself.
KST_PLUGIN(DirectoryImport)

KST_EXPORT_PLUGIN(GraphMLExport, "GraphML export", "graphml", "Writes GraphML files.")
KST_EXPORT_PLUGIN(DotExport, "DOT export", "dot", "Writes DOT files.")
KST_EXPORT_PLUGIN(JsonExport, "JSON export", "json", "Writes node-link JSON files.")
KST_EXPORT_PLUGIN(ProjectExport, "Kestrin project export", "project",
                  "Writes a Kestrin project: the whole graph and its views.")

} // namespace kst
