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
  std::cout.flush();
  while (!bytes.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::string("cannot write to standard output: ") + std::strerror(errno);
      return false;
    }
    bytes.remove_prefix(size_t(n));
  }
  return true;
}

bool exportOutput(const Graph& graph, const std::string& path, const std::string& format,
                  std::string& error) {
  if (path != "-") return exportGraph(graph, path, error);
  std::cout.flush();
  if (!exportGraph(graph, std::cout, format, error)) {
    error = "standard output: " + error;
    return false;
  }
  return true;
}

} // namespace kst::app
