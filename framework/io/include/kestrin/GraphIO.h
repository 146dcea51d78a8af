// Reading and writing graph files.
//
// `importGraph` picks the reader by the file's content first (gzip, bzip2, xz and zstd data
// are inflated, up to a bound, and their content looked at), by its name when the content
// says nothing, and reads a directory path as a directory tree. A file that is no graph
// format gets "unknown format" with what its bytes look like. On failure no graph is returned and
// `error` names the file, the line (and column where known) and what was expected. Non-fatal
// oddities of a file (an attribute declared for another kind of element, a value that does not
// parse, ...) are kept in `warnings`; the graph still loads.
//
// Formats: "graphml", "dot", "gml", "csv", "json", "deb822", "directory", "project".
// `exportGraph` writes GraphML (.graphml), DOT (.dot, .gv), node-link JSON (.json) and
// project files (.kstp), gzip-compressed when the name ends in ".gz". A file is written in
// full or not at all: the target is replaced only once every byte is written. What a reader
// accepted, every writer writes so that it reads back to the same graph (or says why not). A
// project file keeps the whole graph exactly (elements in order, subgraphs at any depth, every
// property with its type, defaults and values, graph attributes) together with a list of views.
//
// Every reader keeps the identifiers that the file gives its elements in a string property
// "id" (DOT node names, GraphML and JSON ids, CSV id column, GML id key), so that writers can
// reuse them.
#pragma once

#include "kestrin/DataSet.h"
#include "kestrin/Graph.h"
#include "kestrin/PluginProgress.h"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kst {

struct ImportResult {
  std::unique_ptr<Graph> graph; // null on failure; the caller owns it
  std::string format; // "graphml", "dot", "gml", "csv", "json", "deb822", "directory", "project"
  std::string error;  // file name, line (and column) and what was expected, on failure
  std::vector<std::string> warnings;
  std::vector<std::pair<std::string, DataSet>>
      views; // project files: view plug-in name and saved state
  explicit operator bool() const { return graph != nullptr; }
};

// Reads a graph file (format by extension or content; .gz transparently; a directory path
// reads the directory tree).
ImportResult importGraph(const std::string& path, PluginProgress* progress = nullptr);

// Reads a graph from bytes already in memory, in the given format (one of the names above
// except "directory"); an empty format guesses it from the content. `sourceName` is the name
// used in messages.
ImportResult importGraphData(std::string_view data, const std::string& format,
                             const std::string& sourceName = "<memory>",
                             PluginProgress* progress = nullptr);

// Writes a graph (format by extension: .graphml, .dot/.gv, .json, .kstp); false with a
// message on failure.
bool exportGraph(const Graph& graph, const std::string& path, std::string& error,
                 const std::vector<std::pair<std::string, DataSet>>& views = {});

// Writes a graph to a stream in `format` (a format name such as "graphml", or an extension
// without its dot such as "kstp"); false with a message on failure.
bool exportGraph(const Graph& graph, std::ostream& out, const std::string& format,
                 std::string& error,
                 const std::vector<std::pair<std::string, DataSet>>& views = {});

// The most bytes a compressed file may inflate to. 0 (the default) allows 512 MiB plus 100
// times the compressed size; the environment variable KESTRIN_MAX_INFLATED_MB, when set,
// gives the default in MiB.
void setMaxInflatedSize(uint64_t bytes);
uint64_t maxInflatedSize(uint64_t compressedSize);

// Reads an open file to its end into `data`. A regular file is read whole and must not get
// shorter while it is read; anything else (standard input, a pipe, a device) is read up to
// maxInflatedSize(0) bytes, so that an endless input is refused like a compressed file that
// inflates too far. False with a message starting with `name` on failure.
bool readAllBytes(int fd, const std::string& name, std::string& data, std::string& error);

// The format name that `importGraph` would use for a path, judged by its name only; empty
// when the name says nothing.
std::string formatOfPath(const std::string& path);

} // namespace kst
