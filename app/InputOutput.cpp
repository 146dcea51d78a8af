/*
 * Reads and writes graphs for the commands, sending "-" to the standard streams and other paths to
 * the library's import and export. Failures travel as an error text, which writeGraphOutput turns
 * into a message and exit status through commandFailed.
 */
#include "InputOutput.h"

#include <cerrno>
#include <cstring>
#include <iostream>
#include <unistd.h>

namespace kst::app {

ImportResult importInput(const std::string& path) {
  if (path != "-") return importGraph(path);
  std::string data, error;
  if (!readAllBytes(STDIN_FILENO, "<stdin>", data, error)) {
    ImportResult failed;
    failed.error = error;
    return failed;
  }
  return importGraphData(data, "", "<stdin>");
}

bool writeStandardOutput(std::string_view bytes, std::string& error) {
  // ::write bypasses the buffer of std::cout, so text already printed must be flushed first or it
  // would appear after these bytes.
  std::cout.flush();
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("cannot write to standard output: ") + std::strerror(errno);
      return false;
    }
    // write may accept only part of the data, for instance on a pipe; the loop continues with the
    // rest.
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool exportOutput(const Graph& graph, const std::string& path, const std::string& format,
                  std::string& error, const std::vector<std::pair<std::string, DataSet>>& views) {
  if (path != "-") return exportGraph(graph, path, error, views);
  std::cout.flush();
  if (!exportGraph(graph, std::cout, format, error, views)) {
    error = "standard output: " + error;
    return false;
  }
  return true;
}

int commandFailed(std::string_view command, const std::string& message) {
  std::cerr << "kestrin " << command << ": " << message << "\n";
  return 1;
}

void printFigures(const std::string& line, const std::string& output) {
  (output == "-" ? std::cerr : std::cout) << line << std::endl;
}

int writeGraphOutput(std::string_view command, const Graph& graph, const std::string& output,
                     const std::string& format,
                     const std::vector<std::pair<std::string, DataSet>>& views) {
  std::string error;
  // An empty `output` means that no graph was asked for, and it counts as success.
  if (!output.empty() && !exportOutput(graph, output, format, error, views))
    return commandFailed(command, error);
  return 0;
}

} // namespace kst::app
