// Sub-commands of the `kestrin` program. Each command lives in its own file under
// commands/ and registers itself with a static KestrinCommand object.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace kst::app {

// Runs a command with its arguments (after the command name); returns the exit status.
using CommandMain = std::function<int(const std::vector<std::string>& args)>;

struct CommandInfo {
  std::string name;
  std::string usage; // one line, shown by `kestrin help`
  CommandMain run;
  bool needsGui = false; // needs a QApplication (created before the command runs)
  // Runs without a display too: with no display in the environment, Qt's offscreen
  // platform is used instead of failing to connect.
  bool worksWithoutDisplay = false;
};

std::vector<CommandInfo>& commands();

struct KestrinCommand {
  explicit KestrinCommand(CommandInfo info) { commands().push_back(std::move(info)); }
};

// Loads the application's plug-in folder, reporting failures on standard error.
void loadApplicationPlugins();

// Takes the argument after option args[i] into `into` and moves i past it; false, with a
// message, when the option is the last argument.
bool takeOptionValue(const std::vector<std::string>& args, size_t& i, std::string& into,
                     std::string& error);

// Takes an argument that is not one of the command's options as its one input file; false,
// with a message, for an unknown option or a second input.
bool takeInputArgument(const std::string& arg, std::string& input, std::string& error);

// The most memory this process has held, in megabytes.
double peakRssMb();

} // namespace kst::app
