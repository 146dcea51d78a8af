// The program's one parser: every command's arguments, help, version and errors.
#include "Command.h"
#include "Suggest.h"

#include <kestrin/PluginLoader.h>

#include <CLI/CLI.hpp>
#include <QApplication>
#include <QCoreApplication>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kst::app {

// The list is a static inside the function, so it is built on first use. Commands register from
// static objects in other source files, whose construction order is not fixed, and a plain global
// might not exist yet when the first of them runs.
std::vector<CommandInfo>& commands() {
  static std::vector<CommandInfo> list;
  return list;
}

void loadApplicationPlugins() {
  static bool loaded = false;
  if (loaded) return;
  // Set before loading, so a later call returns at once even if some plug-ins failed; failures are
  // reported once and not retried.
  loaded = true;
  PluginLoadReport report = PluginLoader::loadPlugins(PluginLoader::defaultPluginFolder());
  for (const auto& [path, error] : report.failures)
    std::cerr << "kestrin: cannot load plug-in " << path << ": " << error << std::endl;
}

double peakRssMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives ru_maxrss in kilobytes, so 51200 becomes 50. If getrusage fails, the zeroed struct
  // yields 0.
  return double(usage.ru_maxrss) / 1024.0;
}

namespace {

// The pointers lead into the vector behind commands(), so they hold only while no further command
// is registered. Sorting hides the registration order, which depends on static initialization.
std::vector<const CommandInfo*> sortedCommands() {
  std::vector<const CommandInfo*> list;
  for (const CommandInfo& c : commands())
    list.push_back(&c);
  std::sort(list.begin(), list.end(), [](auto* a, auto* b) { return a->name < b->name; });
  return list;
}

std::vector<std::string> commandNames() {
  // "help" is handled by runCommandLine and is not in the registry, so it is added by hand to be
  // offered as a suggestion; the second sort puts it in its place.
  std::vector<std::string> names{"help"};
  for (const CommandInfo* c : sortedCommands())
    names.push_back(c->name);
  std::sort(names.begin(), names.end());
  return names;
}

std::string programUsage() {
  std::string out = "usage: kestrin COMMAND [ARGS...]\n"
                    "       kestrin help COMMAND | --help | --version\n\ncommands:\n";
  for (const CommandInfo* c : sortedCommands()) {
    std::string name = c->name;
    // Pads to at least ten columns and keeps two spaces after a long name: four letters fill 10
    // columns, nine letters fill 11.
    name.resize(std::max<size_t>(name.size() + 2, 10), ' ');
    out += "  " + name + c->usage + "\n";
  }
  out += "\nRun \"kestrin help COMMAND\" for a command's options and examples.\n"
         "\nexit codes (every command):\n"
         "  0  done\n"
         "  1  failed: an input that cannot be read, a view or layout that fails, an output that\n"
         "     cannot be written\n"
         "  2  usage: an unknown command or option, a missing or wrong argument\n";
  return out;
}

std::string commandUsage(const CLI::App& command) {
  std::string line = CLI::Formatter().make_usage(&command, "kestrin " + command.get_name());
  // rfind from position 0 can match only at the start, so this is a prefix test. substr(6) drops
  // the six characters of "Usage:" and keeps the rest of the line.
  if (line.rfind("Usage:", 0) == 0) line = "usage:" + line.substr(6);
  while (!line.empty() && (line.front() == '\n'))
    line.erase(line.begin());
  while (!line.empty() && (line.back() == '\n'))
    line.pop_back();
  return line;
}

int usageError(const CLI::App& command, const std::string& message) {
  std::cerr << "kestrin " << command.get_name() << ": " << message << "\n"
            << commandUsage(command) << "\nRun \"kestrin help " << command.get_name()
            << "\" for its options.\n";
  // Returned rather than passed to exit(), so a caller can write `return usageError(...)` and its
  // application object is still destroyed.
  return 2;
}

// The names keep their dashes because extraArgumentError compares them with the word as it was
// typed.
std::vector<std::string> optionNames(const CLI::App& command) {
  std::vector<std::string> names;
  for (const CLI::Option* o : command.get_options()) {
    for (const std::string& n : o->get_lnames())
      names.push_back("--" + n);
    for (const std::string& n : o->get_snames())
      names.push_back("-" + n);
  }
  return names;
}

// Arguments the command did not declare: the first one is the error.
std::string extraArgumentError(const CLI::App& command, const std::string& arg) {
  // A single "-" is not taken for an option, since commands use it to mean a standard stream.
  if (arg.size() > 1 && arg[0] == '-') {
    // The value is cut off before matching, so "--sise=800x600" is looked up as "--sise". Without
    // "=", find returns npos and the whole word is kept.
    const std::string name = arg.substr(0, arg.find('='));
    std::string message = "unknown option " + name;
    const std::string guess = closestChoice(name, optionNames(command));
    if (!guess.empty()) message += "; did you mean " + guess + "?";
    return message;
  }
  return "unexpected argument \"" + arg + "\"";
}

// Qt warns on standard error when XDG_RUNTIME_DIR is not set; a private folder of our own,
// as the XDG base directory rules describe, keeps plain commands quiet.
void ensureRuntimeDirectory() {
  const char* current = std::getenv("XDG_RUNTIME_DIR");
  // A variable that is set but empty counts as not set.
  if (current && *current) return;
  std::string dir = "/tmp/runtime-" + std::to_string(getuid());
  // The result is not tested because the folder may remain from an earlier run; the check below
  // decides whether it can be used.
  mkdir(dir.c_str(), 0700);
  struct stat st {};
  // lstat does not follow a symbolic link, so a link at this name fails the directory test. The
  // folder must also belong to this user with mode exactly 0700; otherwise a new one with a unique
  // name is made.
  if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() ||
      (st.st_mode & 0777) != 0700) {
    std::string pattern = "/tmp/kestrin-runtime-XXXXXX";
    // mkdtemp replaces the X characters in the string's own buffer, so `pattern` holds the real
    // name afterwards. On failure the variable stays as it was.
    if (!mkdtemp(pattern.data())) return;
    dir = pattern;
  }
  setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
}

std::unique_ptr<QCoreApplication> makeApplication(const CommandInfo& command, char* program) {
  // Qt keeps referring to argc and argv for as long as the application object lives, so both are
  // static. Only the program name is passed, which keeps Qt from interpreting the command's own
  // options.
  static int qargc = 1;
  static char* qargv[] = {program, nullptr};
  ensureRuntimeDirectory();
  // Any one of the three variables means there is a display or a platform was chosen, and then
  // nothing is overridden. This has to precede the QApplication, which picks its platform when
  // constructed.
  if (command.needsGui && command.worksWithoutDisplay && !std::getenv("DISPLAY") &&
      !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::unique_ptr<QCoreApplication> app;
  if (command.needsGui)
    app = std::make_unique<QApplication>(qargc, qargv);
  else
    app = std::make_unique<QCoreApplication>(qargc, qargv);
  // Qt takes the user's locale for the C library; numbers that the libraries read and print
  // stay in the one form files and options use.
  std::setlocale(LC_NUMERIC, "C");
  return app;
}

std::string examplesText(const CommandInfo& info) {
  if (info.examples.empty()) return {};
  std::string out = "Examples:\n";
  for (const std::string& e : info.examples)
    out += "  kestrin " + e + "\n";
  return out;
}

using Parsers = std::vector<std::pair<const CommandInfo*, CLI::App*>>;

// `kestrin help [COMMAND]`: on standard output, exit 0.
int help(const std::vector<std::string>& args, const Parsers& parsers, char* program) {
  // args[0] is the word "help" itself, so one element means no topic and two mean one topic.
  if (args.size() == 1) {
    std::cout << programUsage();
    return 0;
  }
  if (args.size() > 2) {
    std::cerr << "kestrin help: one command at a time\nusage: kestrin help [COMMAND]\n";
    return 2;
  }
  auto topic = std::find_if(parsers.begin(), parsers.end(),
                            [&](auto& p) { return p.first->name == args[1]; });
  if (topic == parsers.end()) {
    std::cerr << "kestrin help: " << unknownChoiceMessage("command", args[1], commandNames())
              << "\n";
    return 2;
  }
  std::unique_ptr<QCoreApplication> qapp = makeApplication(*topic->first, program);
  std::cout << topic->second->help("kestrin");
  return 0;
}

} // namespace

int runCommandLine(int argc, char** argv) {
  // Leaves out the program name, so args[0] is the command.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::cerr << programUsage();
    return 2;
  }
  const std::string& first = args[0];
  if (first == "--help" || first == "-h") {
    std::cout << programUsage();
    return 0;
  }
  if (first == "--version") {
    std::cout << "kestrin " << KESTRIN_VERSION << "\n";
    return 0;
  }
  auto& list = commands();
  auto found = std::find_if(list.begin(), list.end(), [&](auto& c) { return c.name == first; });
  // A word with a dot or slash that names no command, such as "graph.json", is treated as a path.
  // Words starting with "-" go on to the unknown option message below.
  if (first != "help" && found == list.end() && first[0] != '-' &&
      first.find_first_of("./") != std::string::npos) {
    // A file name where the command goes: say what is wrong with it.
    std::error_code ec;
    // The error_code overload does not throw for a path that cannot be examined; such a path is
    // reported as not existing.
    if (std::filesystem::exists(first, ec))
      std::cerr << "kestrin: \"" << first << "\" is a file, not a command (try: kestrin info "
                << first << ")\n";
    else
      std::cerr << "kestrin: \"" << first << "\" is no command, and no file of that name exists\n";
    std::cerr << programUsage();
    return 2;
  }
  if (first != "help" && found == list.end()) {
    std::cerr << "kestrin: "
              << unknownChoiceMessage(first.size() > 1 && first[0] == '-' ? "option" : "command",
                                      first, commandNames())
              << "\n"
              << programUsage();
    return 2;
  }

  CLI::App app{"kestrin: graph files read, laid out, bundled and drawn", "kestrin"};
  app.get_formatter()->column_width(32);
  Parsers parsers;
  std::vector<CommandRun> runs;
  // Every command is declared, not just the one named, because help can be asked for any of them.
  // `parsers` and `runs` grow together, so one index serves both.
  for (const CommandInfo* info : sortedCommands()) {
    CLI::App* sub = app.add_subcommand(info->name, info->usage);
    sub->footer(examplesText(*info));
    // Makes CLI11 collect undeclared arguments in remaining() instead of throwing, so that
    // extraArgumentError can word the message and suggest a near name.
    sub->allow_extras();
    runs.push_back(info->declare(*sub));
    parsers.emplace_back(info, sub);
  }
  auto current =
      std::find_if(parsers.begin(), parsers.end(), [&](auto& p) { return p.first->name == first; });
  // Past this line `current` points to a real entry: unknown names have returned above, and
  // "help", which is not declared as a subcommand here, returns now.
  if (first == "help") return help(args, parsers, argv[0]);
  // CallForHelp derives from ParseError in CLI11, so its handler must stay first or a request for
  // help would be reported as bad use.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::cout << current->second->help("kestrin");
    return 0;
  } catch (const CLI::ParseError& e) {
    // An unknown option explains a missing required one better than the other way round.
    for (const std::string& extra : current->second->remaining())
      if (extra.size() > 1 && extra[0] == '-')
        return usageError(*current->second, extraArgumentError(*current->second, extra));
    return usageError(*current->second, e.what());
  }

  const CommandInfo& info = *current->first;
  CLI::App& parser = *current->second;
  // Built only once parsing has succeeded, and kept in this scope so that it outlives the
  // command's work.
  std::unique_ptr<QCoreApplication> qapp = makeApplication(info, argv[0]);
  const std::vector<std::string> extra = parser.remaining();
  if (!extra.empty()) return usageError(parser, extraArgumentError(parser, extra.front()));
  // The position in `parsers` is also the position of the command's work in `runs`.
  const size_t index = size_t(current - parsers.begin());
  // Bad use found during the work gets the same format and status 2 as a parse error. Other
  // exceptions pass on to the caller.
  try {
    return runs[index]();
  } catch (const UsageError& e) {
    return usageError(parser, e.what());
  }
}

} // namespace kst::app
