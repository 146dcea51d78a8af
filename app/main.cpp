// kestrin: the desktop workspace and the batch commands of the graph-visualisation framework.
//
// `kestrin` alone and `kestrin FILE` (an existing file or folder that is not a command's
// name) open the workspace; everything else is a command.
#include "Command.h"
#include "workspace/RunWorkspace.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

bool displayAvailable() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

bool isCommandName(const std::string& word) {
  const auto& list = kst::app::commands();
  return word == "help" ||
         std::any_of(list.begin(), list.end(), [&](const auto& c) { return c.name == word; });
}

} // namespace

int main(int argc, char** argv) {
  // A file size limit makes writes fail (and be reported) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  const bool alone = argc == 1;
  const bool onFile =
      argc == 2 && argv[1][0] != '-' && !isCommandName(argv[1]) && std::filesystem::exists(argv[1]);
  if ((alone || onFile) && displayAvailable())
    return kst::workspace::runWorkspace(argc, argv, onFile ? argv[1] : nullptr);
  if (onFile) {
    std::cerr << "kestrin: the workspace needs a display (DISPLAY or WAYLAND_DISPLAY); "
                 "without one, use a command such as \"kestrin draw FILE -o OUT.png\"\n";
    return 2;
  }
  return kst::app::runCommandLine(argc, argv);
}
