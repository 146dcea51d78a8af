// Runs the real `kestrin` program on a file and records how it ended: exit code or signal,
// output, peak memory, whether it had to be stopped.
#pragma once

#include <string>
#include <vector>

namespace kst::hostile {

struct Outcome {
  int code = -1;  // exit code; -1 when the program did not exit by itself
  int signal = 0; // the signal that ended it, 0 when it exited
  bool timedOut = false;
  long peakKiB = 0;     // largest resident set size
  std::string out, err; // standard output and error
  std::string describe() const;
};

// `kestrin ARGS...` without a display, stopped after `seconds`.
Outcome kestrin(const std::vector<std::string>& args, int seconds = 60);

// How a run starts, beyond its arguments.
struct RunSetup {
  std::string input = "/dev/null";   // standard input
  std::vector<std::string> env = {}; // extra "NAME=VALUE" settings
  int seconds = 60;
  long maxFileBytes = -1;    // the largest file it may write (RLIMIT_FSIZE), -1 for no limit
  bool keepOutput = true;    // false: standard output goes to /dev/null
  long maxAddressBytes = -1; // its address space (RLIMIT_AS), -1 for no limit
};
Outcome kestrin(const std::vector<std::string>& args, const RunSetup& setup);

// A fresh folder for the current test's files.
std::string testDir();
std::string writeFile(const std::string& name, const std::string& bytes);
std::string readFile(const std::string& path);

// True when the program runs under a sanitizer, which changes its memory use.
constexpr bool sanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

} // namespace kst::hostile
