// Faults of the real program that a probe found with inputs the other tests do not try, one
// test per fault, on small fixtures.
#include "Outcome.h"

#include <gtest/gtest.h>

namespace kst::hostile {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// An endless file or standard input is refused at the limit compressed input has, with its
// message, instead of being read until memory runs out.
TEST(Reliability, EndlessInputIsRefusedAtTheInflationLimit) {
  const RunSetup oneMiB{.env = {"KESTRIN_MAX_INFLATED_MB=1"}};
  RunSetup endlessStdin = oneMiB;
  endlessStdin.input = "/dev/zero";
  for (const auto& [args, setup] :
       {std::pair{std::vector<std::string>{"info", "/dev/zero"}, oneMiB},
        std::pair{std::vector<std::string>{"info", "-"}, endlessStdin}}) {
    const Outcome run = kestrin(args, setup);
    SCOPED_TRACE(args[1] + ": " + run.describe());
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(has(run.err, "past 1048576 bytes, the limit for compressed files"));
    EXPECT_LT(run.peakKiB, 512 * 1024);
  }
}

} // namespace
} // namespace kst::hostile
