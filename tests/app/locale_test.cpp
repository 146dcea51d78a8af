// Numbers in files and options read the same under every locale. The suite runs this program
// once more under a locale whose decimal separator is a comma (tests/app/with-comma-locale),
// where these cases failed: a point was no separator and a comma was one.
#include "Kestrin.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using kst::test::kestrin;
using kst::test::testDir;
using kst::test::writeFile;

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(Locale, OptionNumbersTakeAPointAndOnlyAPoint) {
  const std::string tree = writeFile("tree.csv", "id,parent\nr,\na,r\nb,r\n");
  const QString out = QString::fromStdString(testDir() + "/tree.kstp");
  const QString file = QString::fromStdString(tree);
  const auto point = kestrin(
      {"layout", file, "-a", "Improved Walker", "-p", "level_spacing=2.5", "-n", "1", "-o", out});
  EXPECT_EQ(point.code, 0) << point.err;
  const auto comma = kestrin(
      {"layout", file, "-a", "Improved Walker", "-p", "level_spacing=2,5", "-n", "1", "-o", out});
  EXPECT_EQ(comma.code, 2);
  EXPECT_TRUE(has(comma.err, "\"2,5\" is not a number")) << comma.err;
}

// A file that Graphviz laid out: node sizes in inches with a decimal point.
TEST(Locale, GraphvizSizesInAFileKeepTheirFractions) {
  const std::string dot = writeFile(
      "laid.dot", "digraph { graph [bb=\"0,0,62,108\"]; node [label=\"\\N\"];\n"
                  "a [height=0.5, pos=\"27,90\", width=0.75]; b [height=0.5, pos=\"27,18\", "
                  "width=0.75];\na -> b [pos=\"e,27,36.104 27,71.697 27,63.983 27,54.712 "
                  "27,46.112\"]; }\n");
  const std::string svg = testDir() + "/laid.svg";
  const auto run =
      kestrin({"draw", QString::fromStdString(dot), "-o", QString::fromStdString(svg)});
  ASSERT_EQ(run.code, 0) << run.err;
  QFile file(QString::fromStdString(svg));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const std::string text = file.readAll().toStdString();
  EXPECT_FALSE(has(text, "r=\"0\"")) << "a node drawn as a point";
  EXPECT_FALSE(has(text, "font-size=\"1\"")) << "labels shrunk to nothing";
  EXPECT_TRUE(has(text, "<ellipse")) << text.substr(0, 2000);
  EXPECT_TRUE(has(text, ">a</text>") || has(text, ">a<")) << "a label lost";
}

} // namespace
