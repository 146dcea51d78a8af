// Faults of the real program that a probe found with inputs the other tests do not try, one
// test per fault, on small fixtures.
#include "Outcome.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdio>
#include <sys/stat.h>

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

const char* const tree = "id,parent\nr,\na,r\nb,r\n";

// A state naming something that is not a tree layout is reported, and the picture and the
// saved state keep the last valid layout, instead of every node drawn at one point in silence.
TEST(Reliability, StateNamingNoTreeLayoutIsReportedAndTheLastValidLayoutKept) {
  const std::string input = writeFile("tree.csv", tree);
  for (const char* name : {"Edge bundling", "GraphML import", "", "No such layout"}) {
    const std::string state = writeFile(
        "state.json", std::string("{\"data\": {\"configuration\": {\"HierarchicalConfig\": "
                                  "{\"layoutAlgorithm\": \"") +
                          name + "\"}}}}");
    const std::string saved = testDir() + "/saved.json";
    const Outcome run = kestrin(
        {"render", input, "--state", state, "-o", testDir() + "/out.png", "--save-state", saved});
    SCOPED_TRACE(std::string(name) + ": " + run.describe());
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(has(run.err, std::string("warning: the state names the layout \"") + name +
                                 "\", which is not a tree layout"));
    EXPECT_TRUE(has(readFile(saved), "\"layoutAlgorithm\": \"Squarified Tree Map\""));
  }
}

// --save-state writes beside the old state and renames: a write that fails (here: the file
// size limit) leaves the old state whole, not an empty file.
TEST(Reliability, SaveStateThatFailsLeavesTheOldState) {
  const std::string input = writeFile("tree.csv", tree);
  const std::string old = "{\"old\": true}\n";
  const std::string state = writeFile("state.json", old);
  const Outcome run =
      kestrin({"render", input, "-o", testDir() + "/out.svg", "--save-state", state},
              RunSetup{.maxFileBytes = 4, .keepOutput = false});
  EXPECT_NE(run.code, 0) << run.describe();
  EXPECT_EQ(readFile(state), old);
}

// Output names keep their bytes: a name that is not UTF-8 is the name written, and the one
// reported.
TEST(Reliability, ImageNameThatIsNotUtf8KeepsItsBytes) {
  const std::string input = writeFile("tree.csv", tree);
  for (const char* command : {"render", "draw"}) {
    const std::string image = testDir() + "/" + command + "\xff.png";
    const Outcome run = kestrin({command, input, "-o", image});
    SCOPED_TRACE(std::string(command) + ": " + run.describe());
    EXPECT_EQ(run.code, 0);
    EXPECT_TRUE(readFile(image).starts_with("\x89PNG"));
    EXPECT_FALSE(has(run.err, "\xef\xbf\xbd")) << "a replacement character";
  }
}

// A name with a newline or other control characters is listed escaped on its line: it
// cannot forge lines of the listing.
TEST(Reliability, InfoEscapesControlCharactersInNames) {
  const std::string input =
      writeFile("forged.csv", "id,parent,\"x\nnodes: 999\x1b[2J\"\nr,,\"v\rw\"\na,r,\n");
  const Outcome run = kestrin({"info", input});
  ASSERT_EQ(run.code, 0) << run.describe();
  EXPECT_FALSE(has(run.out, "\nnodes: 999")) << run.out;
  EXPECT_TRUE(has(run.out, "x\\nnodes: 999\\x1b[2J (")) << run.out;
  EXPECT_TRUE(has(run.out, "\"v\\rw\"")) << run.out;
  EXPECT_FALSE(has(run.out, "\x1b")) << run.out;
}

// Exit codes are one table for every command, and a picture's format is decided before any
// work: an unreadable input fails (1) in render as elsewhere, a file name in the command's
// place is named as such, and -o - takes --format for every image command.
TEST(Reliability, ExitCodesAndOutputFormatsAreTheSameForEveryCommand) {
  const std::string input = writeFile("tree.csv", tree);
  const std::string missing = testDir() + "/nosuch.graphml";
  for (const char* command : {"info", "layout", "draw", "render"}) {
    std::vector<std::string> args{command, missing};
    if (std::string(command) == "layout") args.insert(args.end(), {"-a", "SunBurst"});
    if (std::string(command) == "draw" || std::string(command) == "render")
      args.insert(args.end(), {"-o", testDir() + "/x.png"});
    const Outcome run = kestrin(args);
    EXPECT_EQ(run.code, 1) << command << ": " << run.describe();
  }
  const Outcome notACommand = kestrin({missing});
  EXPECT_EQ(notACommand.code, 2);
  EXPECT_TRUE(has(notACommand.err, "is no command, and no file of that name exists"))
      << notACommand.err;

  const Outcome noFormat = kestrin({"render", input, "-o", "-"});
  EXPECT_EQ(noFormat.code, 2);
  EXPECT_TRUE(has(noFormat.err, "-o - needs --format")) << noFormat.err;
  EXPECT_FALSE(has(noFormat.out, "display")) << "the view ran before the format was known";
  for (const char* command : {"draw", "render"})
    for (const auto& [format, magic] :
         {std::pair{"png", "\x89PNG"}, std::pair{"svg", "<?xml"}, std::pair{"pdf", "%PDF"}}) {
      const Outcome run = kestrin({command, input, "-o", "-", "--format", format});
      SCOPED_TRACE(std::string(command) + " " + format + ": " + run.describe());
      EXPECT_EQ(run.code, 0);
      EXPECT_TRUE(run.out.starts_with(magic));
    }

  const Outcome help = kestrin({"help"});
  EXPECT_TRUE(has(help.out, "exit codes (every command):\n  0  done\n  1  failed")) << help.out;
}

// A texture path naming a pipe is not opened for reading (which waits for a writer for
// ever): the node is drawn untextured, with a warning; a missing texture costs nothing.
TEST(Reliability, TextureNamingAPipeNeverBlocks) {
  const std::string pipe = testDir() + "/pipe";
  ::unlink(pipe.c_str());
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const std::string input = writeFile("textured.csv", "id,parent,viewTexture\nr,," + pipe +
                                                          "\na,r," + testDir() + "/nosuch.png\n");
  for (const char* command : {"draw", "render"}) {
    const Outcome run = kestrin({command, input, "-o", testDir() + "/out.png"}, 20);
    SCOPED_TRACE(std::string(command) + ": " + run.describe());
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(run.code, 0);
  }
}

// A picture too large for the memory there is fails with the reason, not an empty message.
TEST(Reliability, PictureThatCannotBeAllocatedSaysWhy) {
  if (sanitized) GTEST_SKIP() << "the sanitizers need more address space than the cap leaves";
  const std::string input = writeFile("tree.csv", tree);
  const Outcome run =
      kestrin({"render", input, "-o", testDir() + "/big.png", "--size", "16384x16384"},
              RunSetup{.maxAddressBytes = 900'000'000});
  EXPECT_EQ(run.code, 1) << run.describe();
  EXPECT_TRUE(has(run.err, "kestrin render: not enough memory for a picture of 16384x16384 pixels"))
      << run.err;
}

// An SVG picture is streamed, not built in one string (a 500,000-leaf star passed the string's
// limit and aborted, at about 1.5 KB per node), and follows the level of detail of the other
// back ends: what can be seen costs a few hundred bytes per node at most, and cells under a
// pixel cost at most one pixel each, in the view and in draw.
TEST(Reliability, SvgOfAHugeStarStreamsInSizeLinearInTheDrawing) {
  constexpr size_t leaves = 40000;
  std::string star = "id,parent\nr,\n";
  for (size_t i = 0; i < leaves; ++i)
    star += "n" + std::to_string(i) + ",r\n";
  const std::string input = writeFile("star.csv", star);
  struct Case {
    const char* command;
    const char* size;
    size_t maxBytes;
  };
  for (const Case& c :
       {Case{"render", "1280x800", leaves * 400}, Case{"draw", "1280x800", leaves * 400},
        // 30,000 pixels for 40,000 cells: each under a pixel
        Case{"render", "200x150", 200 * 150 * 40}}) {
    const std::string svg = testDir() + "/" + c.command + "-" + c.size + ".svg";
    const Outcome run = kestrin({c.command, input, "-o", svg, "--size", c.size});
    SCOPED_TRACE(std::string(c.command) + " " + c.size + ": " + run.describe());
    ASSERT_EQ(run.code, 0);
    const std::string bytes = readFile(svg);
    std::remove(svg.c_str());
    EXPECT_LT(bytes.size(), c.maxBytes);
    pugi::xml_document document;
    EXPECT_TRUE(document.load_buffer(bytes.data(), bytes.size())) << "well-formed";
    EXPECT_GT(std::distance(document.child("svg").children("rect").begin(),
                            document.child("svg").children("rect").end()),
              100)
        << bytes.substr(0, 400);
  }
}

// Labels from the input are escaped in SVG pictures: markup characters, line breaks, control
// characters and bytes that are not UTF-8 cannot break or forge the document.
TEST(Reliability, SvgEscapesTextFromTheInput) {
  const std::string input =
      writeFile("labels.csv", "id,parent,name\nr,,\"" + std::string("<r&>") + "\"\na,r,\"" +
                                  std::string("<b>&amp;\"\"q\"\" \x01\x1b\xff]]>") + "\"\n");
  for (const char* command : {"render", "draw"}) {
    const std::string svg = testDir() + "/" + command + ".svg";
    const Outcome run = kestrin({command, input, "-o", svg, "--size", "400x300"});
    SCOPED_TRACE(std::string(command) + ": " + run.describe());
    ASSERT_EQ(run.code, 0);
    const std::string bytes = readFile(svg);
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(bytes.data(), bytes.size());
    ASSERT_TRUE(parsed) << parsed.description();
    std::string texts;
    for (const pugi::xpath_node& text : document.select_nodes("//*[local-name()='text']"))
      texts += std::string(text.node().child_value()) + "|";
    EXPECT_TRUE(has(texts, "<r&>")) << texts;
    EXPECT_TRUE(has(texts, "<b>&amp;\"q\"")) << texts;
    EXPECT_FALSE(has(bytes, "\x01") || has(bytes, "\x1b") || has(bytes, "\xff")) << texts;
  }
}

} // namespace
} // namespace kst::hostile
