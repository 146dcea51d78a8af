// The commands' inputs and outputs, where "-" stands for standard input or output.
#pragma once

#include <kestrin/GraphIO.h>

#include <string>
#include <string_view>

namespace kst::app {

// Reads a graph file, a directory, or for "-" standard input (format from the content).
ImportResult importInput(const std::string& path);

// Graph formats a command can write to standard output.
inline const std::vector<std::string> graphOutputFormats{"kstp", "graphml", "dot", "json"};

// Writes the graph to `path` (format by extension) or, for "-", to standard output in
// `format` (one of graphOutputFormats). False with a message on failure.
bool exportOutput(const Graph& graph, const std::string& path, const std::string& format,
                  std::string& error);

// Writes bytes to standard output; false with a message when they cannot all be written.
bool writeStandardOutput(std::string_view bytes, std::string& error);

} // namespace kst::app
