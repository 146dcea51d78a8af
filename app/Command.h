// Sub-commands of the `kestrin` program. Each command lives in its own file under
// commands/ and registers itself with a static KestrinCommand object.
//
// A command declares its arguments on the program's one parser (CLI11): `declare` adds its
// positionals and options to the command's CLI::App, bound to variables it owns, and returns
// the function that does the work once parsing succeeded. The parser gives every command the
// same help (`kestrin help COMMAND`, `--help`, `-h`) and the same error format:
//   kestrin COMMAND: MESSAGE
//   usage: kestrin COMMAND ...
// with exit status 2 for bad use and 1 when the work itself fails.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace kst::app {

// Does a command's work after its arguments were parsed; returns the exit status.
using CommandRun = std::function<int()>;
using CommandDeclaration = std::function<CommandRun(CLI::App& command)>;

struct CommandInfo {
  std::string name{};
  std::string usage{};   // one line: what the command does
  bool needsGui = false; // needs a QApplication (created before the command runs)
  // Runs without a display too: with no display in the environment, Qt's offscreen
  // platform is used instead of failing to connect.
  bool worksWithoutDisplay = false;
  CommandDeclaration declare{};        // declares the arguments, returns the work
  std::vector<std::string> examples{}; // shown by `kestrin help COMMAND`, without "kestrin "
};

std::vector<CommandInfo>& commands();

struct KestrinCommand {
  explicit KestrinCommand(CommandInfo info) { commands().push_back(std::move(info)); }
};

// Thrown by a command's work for bad use found after parsing (an unknown algorithm name, a
// missing property, ...): reported in the shared error format with exit status 2.
struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Parses the program's arguments and runs the command they name; returns the exit status.
int runCommandLine(int argc, char** argv);

// Loads the application's plug-in folder, reporting failures on standard error.
void loadApplicationPlugins();

// The most memory this process has held, in megabytes.
double peakRssMb();

} // namespace kst::app
