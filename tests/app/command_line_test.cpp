// The shared parser of every command: help, version, one error format, misspellings with a
// guess, --name=value, and "-" for standard input and output.
#include "Kestrin.h"

#include <gtest/gtest.h>

namespace kst::test {
namespace {

// Five nodes, the count the tests below look for: root holds a and b, a holds c and d. Only the
// leaves have a weight (2, 1 and 3); the cells of root and a are empty.
const char* smallTree = "id,parent,weight\nroot,,\na,root,\nb,root,2\nc,a,1\nd,a,3\n";

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Help that was asked for is a success, unlike the run without arguments below. Each case pairs
// the arguments with a piece of text that the page for them must show.
TEST(CommandLine, HelpAndVersionExitZeroOnStandardOutput) {
  struct Case {
    QStringList args;
    const char* shows;
  };
  for (const Case& c :
       {Case{{"--help"}, "commands:"}, Case{{"-h"}, "commands:"}, Case{{"help"}, "commands:"},
        Case{{"help", "draw"}, "Examples:"}, Case{{"draw", "--help"}, "--background"},
        Case{{"layout", "-h"}, "--repeat"}, Case{{"help", "layout"}, "Squarified Tree Map"},
        Case{{"help", "bundle"}, "--max-thread"}, Case{{"help", "info"}, "FILE"},
        Case{{"help", "plugins"}, "Usage: kestrin plugins"}, Case{{"--version"}, "kestrin "}}) {
    const Result r = kestrin(c.args);
    EXPECT_EQ(r.code, 0) << c.args.join(' ').toStdString() << "\n" << r.err;
    EXPECT_TRUE(has(r.out, c.shows)) << c.args.join(' ').toStdString() << "\n" << r.out;
  }
}

TEST(CommandLine, NoArgumentsShowsUsageOnStandardErrorWithExitTwo) {
  const Result r = kestrin({});
  EXPECT_EQ(r.code, 2);
  EXPECT_TRUE(has(r.err, "usage: kestrin COMMAND"));
}

// Each case must give exit code 2, a message that begins with the command's name, and that
// command's usage line. The cases cover an unknown option, missing and surplus arguments, and
// option values that are out of range or unreadable.
TEST(CommandLine, EveryCommandReportsBadUseInOneFormat) {
  const std::string input = writeFile("tree.csv", smallTree);
  const QString in = QString::fromStdString(input);
  struct Case {
    QStringList args;
    const char* message;
  };
  for (const Case& c :
       {Case{{"plugins", "--bogus"}, "unknown option --bogus"}, Case{{"info"}, "FILE is required"},
        Case{{"info", in, in}, "unexpected argument"},
        Case{{"layout", in}, "--algorithm is required"},
        Case{{"layout", in, "-a", "Bubble Tree", "--repeat", "0"}, "--repeat"},
        Case{{"layout", in, "-a", "Bubble Tree", "--repeat", "many"}, "--repeat"},
        Case{{"bundle", in, "--max-thread", "-3"}, "--max-thread"},
        Case{{"draw", in}, "--output is required"},
        Case{{"draw", in, "-o", "x.png", "--size", "0x10"}, "--size"},
        Case{{"draw", in, "-o", "x.png", "--backend", "vulkan"}, "--backend"}}) {
    const Result r = kestrin(c.args);
    const std::string command = c.args.front().toStdString();
    EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString() << "\n" << r.err;
    // rfind with position 0 can match only at the start, so this is a prefix test: for layout the
    // text must begin with "kestrin layout: ".
    EXPECT_EQ(r.err.rfind("kestrin " + command + ": ", 0), 0u) << r.err;
    EXPECT_TRUE(has(r.err, c.message)) << r.err;
    EXPECT_TRUE(has(r.err, "usage: kestrin " + command)) << r.err;
  }
}

// The misspellings are in a command, a help topic, option names and option values. The guess for
// "wieght" is the weight column of smallTree.
TEST(CommandLine, MisspeltNamesGetTheChoicesAndAGuess) {
  const std::string input = writeFile("tree.csv", smallTree);
  const QString in = QString::fromStdString(input);
  struct Case {
    QStringList args;
    const char* guess;
  };
  for (const Case& c :
       {Case{{"drwa", in}, "did you mean \"draw\"?"}, Case{{"help", "layuot"}, "\"layout\"?"},
        Case{{"layout", in, "--algoritm", "Bubble Tree"}, "did you mean --algorithm?"},
        Case{{"layout", in, "--algorithm=Squarfied Tree Map"}, "\"Squarified Tree Map\"?"},
        Case{{"layout", in, "-a", "bubble tre"}, "\"Bubble Tree\"?"},
        Case{{"layout", in, "-a", "Bubble Tree", "--measure", "wieght"}, "\"weight\"?"},
        Case{{"draw", in, "-o", "x.png", "--hide-edge"}, "--hide-edges?"}}) {
    const Result r = kestrin(c.args);
    EXPECT_EQ(r.code, 2) << c.args.join(' ').toStdString() << "\n" << r.err;
    EXPECT_TRUE(has(r.err, c.guess)) << r.err;
  }
  // The choices come with the guess.
  const Result r = kestrin({"layout", in, "-a", "Bubble Tre"});
  // "Tree Radial" is not close to the misspelt name, so finding it shows that the list is printed
  // and not just the guess.
  EXPECT_TRUE(has(r.err, "choices:") && has(r.err, "\"Tree Radial\"")) << r.err;
}

// Both runs must succeed and report the same algorithm and the five nodes of smallTree. The
// algorithm's name contains a space, so it has to be taken as one value in either form.
TEST(CommandLine, OptionValuesAfterAnEqualsSignOrASpace) {
  const std::string input = writeFile("tree.csv", smallTree);
  const QString in = QString::fromStdString(input);
  const Result joined = kestrin({"layout", in, "--algorithm=Bubble Tree", "--repeat=1"});
  const Result apart = kestrin({"layout", in, "--algorithm", "Bubble Tree", "--repeat", "1"});
  ASSERT_EQ(joined.code, 0) << joined.err;
  ASSERT_EQ(apart.code, 0) << apart.err;
  EXPECT_TRUE(has(joined.out, "\"algorithm\":\"Bubble Tree\",\"nodes\":5"));
  EXPECT_TRUE(has(apart.out, "\"algorithm\":\"Bubble Tree\",\"nodes\":5"));
}

TEST(CommandLine, DashReadsStandardInputAndWritesStandardOutput) {
  const Result info = kestrin({"info", "-"}, smallTree);
  ASSERT_EQ(info.code, 0) << info.err;
  EXPECT_TRUE(has(info.out, "format: csv\nnodes: 5"));

  // The laid-out graph goes to standard output, so the figures go to standard error.
  const Result laid = kestrin({"layout", "-", "-a", "Squarified Tree Map", "--measure", "weight",
                               "-n", "1", "-o", "-", "--format", "graphml"},
                              smallTree);
  ASSERT_EQ(laid.code, 0) << laid.err;
  EXPECT_TRUE(has(laid.err, "\"algorithm\":\"Squarified Tree Map\""));
  EXPECT_TRUE(has(laid.out, "<graphml"));
  // The output is fed back as input, which works only if standard output holds the graph and
  // nothing else; figures mixed into it would break the GraphML.
  const Result again = kestrin({"info", "-"}, laid.out);
  ASSERT_EQ(again.code, 0) << again.err;
  EXPECT_TRUE(has(again.out, "format: graphml\nnodes: 5"));
  // Finding viewLayout shows that the layout was written out with the graph.
  EXPECT_TRUE(has(again.out, "viewLayout")) << again.out;
}

} // namespace
} // namespace kst::test
