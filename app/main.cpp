// kestrin: the desktop workspace and the batch commands of the graph-visualisation framework.
#include "Command.h"

#include <kestrin/PluginLoader.h>

#include <QApplication>
#include <QCoreApplication>
#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sys/resource.h>

namespace kst::app {

std::vector<CommandInfo>& commands() {
  static std::vector<CommandInfo> list;
  return list;
}

void loadApplicationPlugins() {
  PluginLoadReport report = PluginLoader::loadPlugins(PluginLoader::defaultPluginFolder());
  for (const auto& [path, error] : report.failures)
    std::cerr << "kestrin: cannot load plug-in " << path << ": " << error << std::endl;
}

bool takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& into,
                     std::string& error) {
  if (i + 1 >= args.size()) {
    error = args[i] + " needs a value";
    return false;
  }
  into = args[++i];
  return true;
}

bool takeInputArgument(const std::string& arg, std::string& input, std::string& error) {
  if (!arg.empty() && arg[0] == '-')
    error = "unknown option " + arg;
  else if (!input.empty())
    error = "more than one input file";
  else
    input = arg;
  return error.empty();
}

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

} // namespace kst::app

namespace {

int usage(std::ostream& out) {
  out << "usage: kestrin COMMAND [ARGS...]\n\ncommands:\n";
  auto list = kst::app::commands();
  std::sort(list.begin(), list.end(), [](auto& a, auto& b) { return a.name < b.name; });
  for (const auto& c : list)
    out << "  " << c.usage << "\n";
  return 2;
}

} // namespace

int main(int argc, char** argv) {
  using namespace kst::app;
  std::string name = argc > 1 ? argv[1] : "";
  if (name.empty() || name == "help" || name == "--help" || name == "-h")
    return usage(name.empty() ? std::cerr : std::cout);
  auto& list = commands();
  auto it = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.name == name; });
  if (it == list.end()) {
    std::cerr << "kestrin: unknown command \"" << name << "\"\n";
    return usage(std::cerr);
  }
  std::vector<std::string> args(argv + 2, argv + argc);
  std::unique_ptr<QCoreApplication> qapp;
  int qargc = 1;
  if (it->needsGui && it->worksWithoutDisplay && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (it->needsGui)
    qapp = std::make_unique<QApplication>(qargc, argv);
  else
    qapp = std::make_unique<QCoreApplication>(qargc, argv);
  return it->run(args);
}
