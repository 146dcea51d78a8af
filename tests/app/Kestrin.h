// Runs the real `kestrin` binary for the command tests.
#pragma once

#include <QStringList>
#include <string>

namespace kst::test {

struct Result {
  int code = -1;
  std::string out, err;
};

// Runs `kestrin ARGS` without a display; `input` goes to its standard input.
Result kestrin(const QStringList& args, const std::string& input = {});

// A fresh folder of this test's own (CTest runs tests side by side), made on first use;
// removed after the test unless the test failed.
std::string testDir();

// Writes `text` to testDir()/name and returns the path.
std::string writeFile(const std::string& name, const std::string& text);

} // namespace kst::test
