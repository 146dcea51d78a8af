#include "kestrin/GraphIO.h"

#include "Formats.h"
#include "IoCommon.h"

#include <filesystem>

namespace kst {
namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
  return s.size() >= suffix.size() &&
         s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string lowerCase(std::string s) {
  for (char& c : s)
    c = char(std::tolower((unsigned char)c));
  return s;
}

// The sibling "X.edges.csv" of a node table "X.nodes.csv"; empty when there is none.
std::string edgeTableOf(const std::string& path) {
  if (!endsWith(lowerCase(path), ".nodes.csv")) return {};
  std::string edges = path.substr(0, path.size() - 10) + ".edges.csv";
  std::error_code ec;
  return std::filesystem::is_regular_file(edges, ec) ? edges : std::string();
}

} // namespace

std::string formatOfPath(const std::string& path) {
  std::string p = lowerCase(path);
  if (endsWith(p, ".gz")) p.resize(p.size() - 3);
  static const std::pair<const char*, const char*> byExtension[] = {
      {".graphml", "graphml"}, {".xml", "graphml"}, {".dot", "dot"},   {".gv", "dot"},
      {".gml", "gml"},         {".csv", "csv"},     {".json", "json"}, {".kstp", "project"},
  };
  for (const auto& [ext, format] : byExtension)
    if (endsWith(p, ext)) return format;
  std::string file = std::filesystem::path(p).filename().string();
  if (file == "status" || endsWith(file, "packages") || endsWith(file, "sources")) return "deb822";
  return {};
}

ImportResult importGraphData(std::string_view data, const std::string& format,
                             const std::string& sourceName, PluginProgress* progress) {
  std::string inflated;
  if (io::isGzip(data)) {
    std::string error;
    if (!io::inflateGzip(data, inflated, error))
      return io::failure(format, sourceName + ": " + error);
    data = inflated;
  }
  std::string f = format.empty() ? io::sniffFormat(data) : format;
  if (f == "graphml") return io::readGraphML(data, sourceName, progress);
  if (f == "dot") return io::readDot(data, sourceName, progress);
  if (f == "gml") return io::readGml(data, sourceName, progress);
  if (f == "csv") return io::readCsv(data, sourceName, progress);
  if (f == "json") return io::readJson(data, sourceName, progress);
  if (f == "deb822") return io::readDeb822(data, sourceName, progress);
  if (f == "project") return io::readProject(data, sourceName, progress);
  if (format.empty())
    return io::failure("", sourceName + ": unknown file format (expected GraphML, DOT, GML, CSV, "
                                        "JSON, a Debian package list or a project file)");
  return io::failure(format, sourceName + ": unknown format \"" + format + "\"");
}

ImportResult importGraph(const std::string& path, PluginProgress* progress) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return io::readDirectory(path, progress);
  std::string data, error;
  if (!io::readFile(path, data, error)) return io::failure(formatOfPath(path), error);
  std::string format = formatOfPath(path);
  if (format == "csv") {
    std::string edges = edgeTableOf(path);
    if (!edges.empty()) {
      std::string edgeData;
      if (!io::readFile(edges, edgeData, error)) return io::failure("csv", error);
      return io::readCsvTables(data, path, edgeData, edges, progress);
    }
  }
  if (format.empty()) format = io::sniffFormat(data);
  if (format.empty())
    return io::failure("", path + ": unknown file format (expected GraphML, DOT, GML, CSV, JSON, "
                                  "a Debian package list or a project file)");
  return importGraphData(data, format, path, progress);
}

bool exportGraph(const Graph& graph, const std::string& path, std::string& error,
                 const std::vector<std::pair<std::string, DataSet>>& views) {
  std::string p = lowerCase(path);
  bool gzip = endsWith(p, ".gz");
  if (gzip) p.resize(p.size() - 3);
  std::string out, message;
  bool ok;
  if (endsWith(p, ".graphml"))
    ok = io::writeGraphML(graph, out, message);
  else if (endsWith(p, ".dot") || endsWith(p, ".gv"))
    ok = io::writeDot(graph, out, message);
  else if (endsWith(p, ".json"))
    ok = io::writeJson(graph, out, message);
  else if (endsWith(p, ".kstp"))
    ok = io::writeProject(graph, views, out, message);
  else {
    error = path + ": unknown output format (expected .graphml, .dot, .gv, .json or .kstp, "
                   "optionally followed by .gz)";
    return false;
  }
  if (!ok) {
    error = path + ": " + message;
    return false;
  }
  return io::writeFile(path, out, gzip, error);
}

namespace io {

std::string sniffFormat(std::string_view data) {
  size_t i = data.size() >= 3 && data.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  while (i < data.size() && std::isspace((unsigned char)data[i]))
    ++i;
  std::string_view s = data.substr(i);
  auto startsWith = [&](std::string_view w) { return s.substr(0, w.size()) == w; };
  if (startsWith("<")) return "graphml";
  if (startsWith("{") || startsWith("[")) {
    return s.substr(0, 256).find("\"kestrinProject\"") != std::string_view::npos ? "project"
                                                                                 : "json";
  }
  if (startsWith("strict") || startsWith("digraph") || startsWith("graph {") ||
      startsWith("graph\t{") || startsWith("/*") || startsWith("//"))
    return "dot";
  if (startsWith("graph") || startsWith("Creator") || startsWith("Version")) {
    // "graph [" is GML, "graph name {" is DOT.
    size_t bracket = s.find_first_of("[{");
    return bracket != std::string_view::npos && s[bracket] == '[' ? "gml" : "dot";
  }
  if (startsWith("Package:")) return "deb822";
  if (!s.empty()) return "csv";
  return {};
}

} // namespace io
} // namespace kst
