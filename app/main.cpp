// kestrin: the desktop workspace and the batch commands of the graph-visualisation framework.
#include "Command.h"

#include <csignal>

int main(int argc, char** argv) {
  // A file size limit makes writes fail (and be reported) instead of killing the program.
  std::signal(SIGXFSZ, SIG_IGN);
  return kst::app::runCommandLine(argc, argv);
}
