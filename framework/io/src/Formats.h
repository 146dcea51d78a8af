// The readers and writers behind importGraph/exportGraph and the import/export plug-ins.
// Readers take the whole file in memory; `name` is the file name used in messages.
#pragma once

#include "kestrin/GraphIO.h"

#include <string>
#include <string_view>
#include <vector>

namespace kst::io {

using Views = std::vector<std::pair<std::string, DataSet>>;

ImportResult readGraphML(std::string_view data, const std::string& name, PluginProgress* progress);
ImportResult readDot(std::string_view data, const std::string& name, PluginProgress* progress);
ImportResult readGml(std::string_view data, const std::string& name, PluginProgress* progress);
ImportResult readCsv(std::string_view data, const std::string& name, PluginProgress* progress);
// Node table and edge table read together (ids of the edge table refer to the node table).
ImportResult readCsvTables(std::string_view nodes, const std::string& nodesName,
                           std::string_view edges, const std::string& edgesName,
                           PluginProgress* progress);
ImportResult readJson(std::string_view data, const std::string& name, PluginProgress* progress);
ImportResult readDeb822(std::string_view data, const std::string& name, PluginProgress* progress);
ImportResult readProject(std::string_view data, const std::string& name, PluginProgress* progress);
ImportResult readDirectory(const std::string& path, PluginProgress* progress);

bool writeGraphML(const Graph& graph, std::string& out, std::string& error);
bool writeDot(const Graph& graph, std::string& out, std::string& error);
bool writeJson(const Graph& graph, std::string& out, std::string& error);
bool writeProject(const Graph& graph, const Views& views, std::string& out, std::string& error);

// The format guessed from the first bytes of a file ("" when nothing fits).
std::string sniffFormat(std::string_view data);

} // namespace kst::io
