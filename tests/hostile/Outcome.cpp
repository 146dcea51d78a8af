/*
 * Runs the program in a child process with its streams tied to files and turns what the kernel
 * reports into an Outcome. The child sets up redirections, environment and limits between fork and
 * exec; the parent polls until the child is reaped, killing it once the deadline passes. Output is
 * read from files after that, so no pipe can fill and stall the program. File paths come from
 * testDir(), which needs a running GoogleTest test, and runs in the same test share the output
 * files.
 */
#include "Outcome.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace kst::hostile {

std::string Outcome::describe() const {
  // The time limit comes first, since a run stopped by it also carries the signal of its kill.
  std::string s = timedOut ? "stopped after the time limit"
                  : signal ? "killed by signal " + std::to_string(signal)
                           : "exit code " + std::to_string(code);
  s += ", peak " + std::to_string(peakKiB / 1024) + " MiB";
  auto tail = [](const std::string& t) { return t.size() > 2000 ? t.substr(t.size() - 2000) : t; };
  return s + "\nstdout: " + tail(out) + "\nstderr: " + tail(err);
}

std::string testDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::filesystem::path dir = std::filesystem::path(KESTRIN_TEST_DIR) /
                                    (std::string(info->test_suite_name()) + "." + info->name());
  std::filesystem::create_directories(dir);
  return dir.string();
}

std::string writeFile(const std::string& name, const std::string& bytes) {
  const std::string path = testDir() + "/" + name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the path is returned.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  return path;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Outcome kestrin(const std::vector<std::string>& args, int seconds) {
  return kestrin(args, RunSetup{.seconds = seconds});
}

Outcome kestrin(const std::vector<std::string>& args, const RunSetup& setup) {
  const int seconds = setup.seconds;
  const std::string dir = testDir();
  const std::string outPath = dir + "/stdout.txt", errPath = dir + "/stderr.txt";
  std::vector<char*> argv{const_cast<char*>(KESTRIN_PROGRAM)};
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = setup.keepOutput ? open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)
                                     : open("/dev/null", O_WRONLY);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int in = open(setup.input.c_str(), O_RDONLY);
    // _exit() skips the exit handlers and stream buffers copied from the test process.
    if (out < 0 || err < 0 || in < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    if (setup.maxFileBytes >= 0) {
      const rlimit fileSize{rlim_t(setup.maxFileBytes), rlim_t(setup.maxFileBytes)};
      setrlimit(RLIMIT_FSIZE, &fileSize);
    }
    if (setup.maxAddressBytes >= 0) {
      const rlimit space{rlim_t(setup.maxAddressBytes), rlim_t(setup.maxAddressBytes)};
      setrlimit(RLIMIT_AS, &space);
    }
    // putenv() keeps the pointer; the strings live in setup, which lasts until exec.
    for (const std::string& setting : setup.env)
      putenv(const_cast<char*>(setting.c_str()));
    execv(argv[0], argv.data());
    _exit(127);
  }
  Outcome run;
  if (pid < 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) return run;
    // After the kill the loop goes on until wait4() reaps the child, which also fills usage.
    if (std::chrono::steady_clock::now() > deadline && !run.timedOut) {
      run.timedOut = true;
      kill(pid, SIGKILL);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // A timed-out run keeps code -1, even if it exited just before the kill.
  if (WIFEXITED(status) && !run.timedOut) run.code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) run.signal = WTERMSIG(status);
  run.peakKiB = usage.ru_maxrss;
  run.out = readFile(outPath);
  run.err = readFile(errPath);
  return run;
}

} // namespace kst::hostile
