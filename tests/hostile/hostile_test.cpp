// The real program on hostile files: no crash, no hang, no sanitizer report, a message that
// names the file when it refuses one, the file left as it was, and memory within a fixed
// multiple of the file's size.
#include "Inputs.h"
#include "Outcome.h"

#include <gtest/gtest.h>

namespace kst::hostile {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Peak memory of `kestrin info` on a one-line file: what the program needs before any input.
long baselineKiB() {
  static const long kib = [] {
    const std::string path = writeFile("baseline.csv", "id,parent\na,\n");
    return kestrin({"info", path}).peakKiB;
  }();
  return kib;
}

// The six tree layouts.
const char* const layouts[] = {"Squarified Tree Map", "Geo Treemap",     "SunBurst",
                               "Bubble Tree",         "Improved Walker", "Tree Radial"};

// What every run must show, whatever the input: it ended by itself in time with 0 or with 1
// and a message, reported nothing from a sanitizer, left the input alone and
// stayed within 96 MiB plus 200 times the input's size over the program's own needs (a
// picture of a laid-out graph needs its scene as well as its graph).
void expectSound(const Outcome& run, const Input& input, const std::string& path,
                 const std::string& what) {
  SCOPED_TRACE(what + " on " + input.fileName + ": " + run.describe());
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.signal, 0);
  EXPECT_TRUE(run.code == 0 || run.code == 1);
  if (run.code == 1) {
    EXPECT_TRUE(run.err.starts_with("kestrin ")) << "no message";
  }
  for (const char* report :
       {"AddressSanitizer", "LeakSanitizer", "UndefinedBehaviorSanitizer", "runtime error:"})
    EXPECT_FALSE(has(run.err, report));
  EXPECT_TRUE(readFile(path) == input.bytes) << "the input file changed";
  if (!sanitized) {
    EXPECT_LE(run.peakKiB, baselineKiB() + 96 * 1024 + 200 * long(input.bytes.size() / 1024));
  }
}

std::string caseName(const ::testing::TestParamInfo<Input>& info) {
  return info.param.name;
}

std::vector<Input> concat(std::initializer_list<std::vector<Input>> lists) {
  std::vector<Input> all;
  for (const auto& l : lists)
    all.insert(all.end(), l.begin(), l.end());
  return all;
}

class Info : public ::testing::TestWithParam<Input> {};

TEST_P(Info, ReadsOrRefusesWithAMessage) {
  const Input& input = GetParam();
  const std::string path = writeFile(input.fileName, input.bytes);
  const Outcome run = kestrin({"info", path});
  expectSound(run, input, path, "info");
  if (run.code == 1) {
    EXPECT_TRUE(has(run.err, input.fileName)) << "the message names no file: " << run.err;
  }
  if (input.nodes >= 0) {
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(has(run.out, "\nnodes: " + std::to_string(input.nodes) + "\n")) << run.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Info,
                         ::testing::ValuesIn(concat({emptyAndTinyInputs(), deepInputs(),
                                                     wideInputs(), oddNameInputs(),
                                                     degenerateMeasureInputs()})),
                         caseName);

class Layout : public ::testing::TestWithParam<Input> {};

// Every layout algorithm, with the "weight" column as measure when the file has one; the
// result is written as a project and must read back.
TEST_P(Layout, EveryAlgorithmEndsWellAndItsResultReadsBack) {
  const Input& input = GetParam();
  const std::string path = writeFile(input.fileName, input.bytes);
  const std::string output = testDir() + "/out.kstp";
  for (const std::string algorithm : layouts) {
    std::vector<std::string> args{"layout",   path, "--algorithm", algorithm,
                                  "--repeat", "1",  "-o",          output};
    if (has(input.bytes, "weight")) args.insert(args.end(), {"--measure", "weight"});
    const Outcome run = kestrin(args);
    expectSound(run, input, path, algorithm);
    if (run.code == 0) {
      const Outcome back = kestrin({"info", output});
      EXPECT_EQ(back.code, 0) << algorithm << ": " << back.describe();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Layout,
                         ::testing::ValuesIn(concat({emptyAndTinyInputs(), deepInputs(),
                                                     wideInputs(), degenerateMeasureInputs()})),
                         caseName);

class Draw : public ::testing::TestWithParam<Input> {};

TEST_P(Draw, PngAndSvgEndWell) {
  const Input& input = GetParam();
  const std::string path = writeFile(input.fileName, input.bytes);
  for (const char* picture : {"out.png", "out.svg"}) {
    const std::string output = testDir() + "/" + picture;
    const Outcome run = kestrin({"draw", path, "-o", output, "--size", "300x200"});
    expectSound(run, input, path, std::string("draw ") + picture);
  }
}

INSTANTIATE_TEST_SUITE_P(Hostile, Draw,
                         ::testing::ValuesIn(concat({emptyAndTinyInputs(), wideInputs(),
                                                     oddNameInputs(), degenerateMeasureInputs()})),
                         caseName);

} // namespace
} // namespace kst::hostile
