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
// `format` (one of graphOutputFormats); a project file keeps `views`. False with a message on
// failure.
bool exportOutput(const Graph& graph, const std::string& path, const std::string& format,
                  std::string& error,
                  const std::vector<std::pair<std::string, DataSet>>& views = {});

// Writes bytes to standard output; false with a message when they cannot all be written.
bool writeStandardOutput(std::string_view bytes, std::string& error);

// Prints "kestrin COMMAND: MESSAGE" on standard error; returns a failed command's exit status.
int commandFailed(std::string_view command, const std::string& message);

// Prints a command's line of figures: on standard output, or on standard error when the
// graph goes to standard output (`output` "-").
void printFigures(const std::string& line, const std::string& output);

// The end of a command that rewrites a graph: writes it to `output` when one is given (see
// exportOutput), with the saved views of the file it was read from. Returns the exit status.
int writeGraphOutput(std::string_view command, const Graph& graph, const std::string& output,
                     const std::string& format,
                     const std::vector<std::pair<std::string, DataSet>>& views);

} // namespace kst::app
