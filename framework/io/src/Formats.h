// The readers and writers behind importGraph/exportGraph and the import/export plug-ins, and
// the one table of file formats that every path to them is made from. Readers take the whole
// file in memory; `name` is the file name used in messages. Writers stream to `out` and give
// false with a message when the graph holds something the format cannot carry.
#pragma once

#include "kestrin/GraphIO.h"

#include <ostream>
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

bool writeGraphML(const Graph& graph, const Views& views, std::ostream& out, std::string& error);
bool writeDot(const Graph& graph, const Views& views, std::ostream& out, std::string& error);
bool writeJson(const Graph& graph, const Views& views, std::ostream& out, std::string& error);
bool writeProject(const Graph& graph, const Views& views, std::ostream& out, std::string& error);

using ReadFunction = ImportResult (*)(std::string_view data, const std::string& name,
                                      PluginProgress* progress);
using WriteFunction = bool (*)(const Graph& graph, const Views& views, std::ostream& out,
                               std::string& error);

struct FileFormat {
  const char* name;  // as in ImportResult::format
  const char* title; // for people: "GraphML", "a Debian package list"
  // File name endings (lower case) that name the format; a leading '=' asks for the whole
  // file name ("=status").
  std::vector<std::string> extensions;
  bool (*sniff)(std::string_view text); // true when the content is of this format
  ReadFunction read;                    // null for formats read from a folder
  WriteFunction write;                  // null for formats without a writer
};

// Every file format, most specific content test first.
const std::vector<FileFormat>& fileFormats();
const FileFormat* formatNamed(std::string_view name);
// The format a file name says (after a compression suffix); null when it says nothing.
const FileFormat* formatOfFileName(const std::string& path);
// The format a written file's name asks for, and whether it ends in ".gz"; null when the
// name names no format with a writer.
const FileFormat* writerOfFileName(const std::string& path, bool& gzip);
// The format the content is of, null when none fits. `recognised` then says what the bytes
// look like when that is known ("a PNG image", "an XML document with root element <svg>").
const FileFormat* formatOfContent(std::string_view data, std::string& recognised);

// Reads a file (inflated when compressed) as `format`, for the import plug-ins.
ImportResult readFileAs(const std::string& path, const std::string& format,
                        PluginProgress* progress);

// Content tests, one per format (ContentSniffing.cpp).
bool looksLikeGraphML(std::string_view text);
bool looksLikeDot(std::string_view text);
bool looksLikeGml(std::string_view text);
bool looksLikeJson(std::string_view text);
bool looksLikeProject(std::string_view text);
bool looksLikeDeb822(std::string_view text);
bool looksLikeCsv(std::string_view text);
// What non-graph bytes are, when known ("" otherwise).
std::string recogniseOtherContent(std::string_view data);

} // namespace kst::io
