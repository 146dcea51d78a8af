// `kestrin render` through the real binary, without a display: every layout and way of
// building the tree writes a picture, standard output holds only the view's trace lines,
// bad use and the view's error box are reported, and a saved state restores.
#include "Kestrin.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>

using kst::test::kestrin;
using kst::test::testDir;
using kst::test::writeFile;

namespace {

const QString examples = KESTRIN_EXAMPLES_DIR;

// The distinct colours of a picture: a blank or one-colour image has few.
int distinctColours(const QImage& image) {
  // Samples every third pixel both ways, so a 320x200 picture gives 107 x 67 = 7169 samples. The
  // values compared are whole QRgb values, alpha included: the same hue at two opacities counts
  // twice.
  std::set<QRgb> seen;
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3)
      seen.insert(image.pixel(x, y));
  return int(seen.size());
}

// Each line has to match the pattern as a whole, so a warning or message mixed into a trace line
// fails. The pattern's last, empty alternative lets blank lines through. Output with nothing in it
// returns false, so callers also learn that the view traced at all.
bool onlyTraceLines(const std::string& out) {
  static const std::regex known(
      R"(display : 0x[0-9a-f]+|void kst::Hierarchical::\w+\(.*\)(\[END\])?|Squari|Squari \[END\] :: [0-9.e+-]+s|)");
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (!std::regex_match(line, known)) return false;
  return !out.empty();
}

TEST(RenderCommand, EveryLayoutAndHierarchyWritesAPictureOfTheLayout) {
  struct Case {
    QString input, layout, hierarchy;
    QStringList more;
  };
  // Together the cases use each of the six layouts and the three hierarchies "relation",
  // "subgraphs" and "attributes".
  const std::vector<Case> cases{
      {"tree.csv", "Squarified Tree Map", "relation", {"--measure", "value"}},
      {"tree.csv", "Geo Treemap", "relation", {}},
      {"tree.csv", "SunBurst", "relation", {}},
      {"tree.csv", "Bubble Tree", "relation", {}},
      {"tree.csv", "Improved Walker", "relation", {}},
      {"tree.csv", "Tree Radial", "relation", {}},
      {"nested.graphml", "Squarified Tree Map", "subgraphs", {}},
      {"nested.graphml", "Bubble Tree", "attributes", {"--properties", "rank", "--bundle"}},
  };
  for (const Case& c : cases) {
    // Layout and hierarchy together name the picture, so the two Squarified Tree Map cases and the
    // two Bubble Tree cases do not overwrite each other.
    const QString out = QString::fromStdString(testDir()) + "/" + c.layout + c.hierarchy + ".png";
    const auto r = kestrin(QStringList{"render", examples + "/" + c.input, "-o", out, "--layout",
                                       c.layout, "--hierarchy", c.hierarchy, "--size", "320x200"} +
                           c.more);
    const std::string what = (c.layout + " " + c.hierarchy).toStdString();
    ASSERT_EQ(r.code, 0) << what << "\n" << r.err;
    EXPECT_TRUE(onlyTraceLines(r.out)) << what << "\n" << r.out;
    const QImage image(out);
    // An image that could not be loaded has size 0x0, so this also catches a missing or unreadable
    // picture before its colours are counted.
    ASSERT_EQ(image.size(), QSize(320, 200)) << what;
    EXPECT_GT(distinctColours(image), 3) << what;
  }
}

TEST(RenderCommand, BadUseExitsTwoWithTheValidChoices) {
  const QString tree = examples + "/tree.csv";
  const QString out = QString::fromStdString(testDir()) + "/x.png";
  // The object breaks off where the value of "data" should follow, so no JSON parser can accept
  // it.
  const std::string notJson = writeFile("state.json", "{\"data\": ");
  struct Case {
    QStringList args;
    std::string inMessage;
  };
  // Each bad option is paired with text the error has to contain. "Squarified" expects the longer
  // "Squarified Tree Map", so a message that merely echoes the wrong name does not pass.
  const std::vector<Case> cases{
      {{"--layout", "Squarified"}, "Squarified Tree Map"},
      {{"--hierarchy", "tree"}, "relation"},
      {{"--properties", "nothere"}, "\"value\""},
      {{"--measure", "nothere"}, "\"none\""},
      {{"--state", QString::fromStdString(notJson)}, "not JSON"},
  };
  for (const Case& c : cases) {
    // The command is valid up to here, so the option added by the case is the one reason for exit
    // code 2.
    const auto r = kestrin(QStringList{"render", tree, "-o", out} + c.args);
    EXPECT_EQ(r.code, 2) << c.args.join(" ").toStdString();
    EXPECT_NE(r.err.find(c.inMessage), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // An input that cannot be read is a failure, as in every command, not bad use.
  const auto missing = kestrin({"render", "/nonexistent/graph.csv", "-o", out});
  EXPECT_EQ(missing.code, 1) << missing.err;
  // All the runs above name the same output, so one check at the end covers the five bad options
  // and the missing input.
  EXPECT_FALSE(QFile::exists(out));
}

TEST(RenderCommand, TheViewsErrorBoxIsAnsweredReportedAndLeavesNoPicture) {
  // Each node is the other's child, so there is no root to hang a tree from. The file itself reads
  // well and the options are valid, which is why the exit code is 1 and not 2.
  const std::string cycle = writeFile("cycle.csv", "source,target\na,b\nb,a\n");
  const std::string out = testDir() + "/cycle.png";
  const auto r = kestrin({"render", QString::fromStdString(cycle), "-o",
                          QString::fromStdString(out), "--hierarchy", "relation"});
  EXPECT_EQ(r.code, 1);
  EXPECT_NE(r.err.find("Tree Map View error: The input graph is not a tree can't use it to "
                       "generate the treemap"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
}

TEST(RenderCommand, ASavedStateRestoresTheSameSettings) {
  const QString dir = QString::fromStdString(testDir());
  const QString graph = examples + "/nested.graphml";
  const auto first =
      kestrin({"render", graph, "-o", dir + "/a.svg", "--layout", "SunBurst", "--hierarchy",
               "subgraphs", "--bundle", "--save-state", dir + "/a.json"});
  ASSERT_EQ(first.code, 0) << first.err;
  // Layout, hierarchy and bundling are left out here, so they have to come from the state file.
  const auto second = kestrin({"render", graph, "-o", dir + "/b.svg", "--state", dir + "/a.json",
                               "--save-state", dir + "/b.json"});
  ASSERT_EQ(second.code, 0) << second.err;
  QFile a(dir + "/a.json"), b(dir + "/b.json");
  ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
  const QByteArray saved = a.readAll();
  EXPECT_EQ(saved, b.readAll());
  // Equal files alone would also result if both runs had saved the same defaults. This ties the
  // state to the layout the first run asked for.
  EXPECT_TRUE(saved.contains("\"layoutAlgorithm\": \"SunBurst\"")) << saved.toStdString();
  EXPECT_TRUE(saved.indexOf("\"parameters\"") < saved.indexOf("\"configuration\""));
}

// The options reach the view's one rebuild: the tree is grouped by the property and sized by
// the measure, and the saved state says so.
TEST(RenderCommand, TheOptionsShapeTheOneRebuild) {
  const QString dir = QString::fromStdString(testDir());
  const auto r = kestrin({"render", examples + "/tree.csv", "-o", dir + "/p.png", "--layout",
                          "Bubble Tree", "--hierarchy", "attributes", "--properties", "value",
                          "--measure", "value", "--save-state", dir + "/p.json"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(QString::fromStdString(r.out).count("void kst::Hierarchical::initTree(bool)[END]"), 1);
  // The trace can print a line at the start of a call and another with [END], so a single call may
  // account for two matches. A third needs a further call.
  EXPECT_GT(QString::fromStdString(r.out).count("buildGraphHierarchy"), 2) << "grouped";
  QFile state(dir + "/p.json");
  ASSERT_TRUE(state.open(QIODevice::ReadOnly));
  const QByteArray saved = state.readAll();
  EXPECT_TRUE(saved.contains("\"prop0\": \"value\"")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("\"measure\": \"value\"")) << saved.toStdString();
  EXPECT_TRUE(saved.contains("\"layoutAlgorithm\": \"Bubble Tree\"")) << saved.toStdString();
}

} // namespace
