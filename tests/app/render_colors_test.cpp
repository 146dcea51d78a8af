// `kestrin render --color-by` and `--legend` through the real binary: the fills the view
// shows come from the colour mapping, a file's own fills are kept, and the legend is drawn.
#include "Kestrin.h"

#include <QFile>
#include <gtest/gtest.h>

#include <string>

using kst::test::kestrin;
using kst::test::testDir;
using kst::test::writeFile;

namespace {

const QString examples = KESTRIN_EXAMPLES_DIR;

std::string renderSvg(const QString& input, const QString& name, const QStringList& more) {
  const QString out = QString::fromStdString(testDir()) + "/" + name + ".svg";
  const auto r = kestrin(QStringList{"render", input, "-o", out, "--layout", "Squarified Tree Map",
                                     "--size", "400x300"} +
                         more);
  EXPECT_EQ(r.code, 0) << r.err;
  QFile file(out);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

bool has(const std::string& svg, const char* text) {
  return svg.find(text) != std::string::npos;
}

TEST(RenderColors, BranchesByDefaultAPropertyOnRequestAndLegendOnlyWhenAsked) {
  const QString tree = examples + "/tree.csv";
  // The largest top-level branch takes the palette's first colour.
  const std::string branch = renderSvg(tree, "branch", {"--hierarchy", "relation"});
  EXPECT_TRUE(has(branch, "#4e79a7"));
  EXPECT_FALSE(has(branch, ">branch<"));
  const std::string none =
      renderSvg(tree, "none", {"--hierarchy", "relation", "--color-by", "none"});
  EXPECT_FALSE(has(none, "#4e79a7"));
  // Viridis ends: the darkest value and the legend's range.
  const std::string value =
      renderSvg(tree, "value", {"--hierarchy", "relation", "--color-by", "value", "--legend"});
  EXPECT_TRUE(has(value, "#440154"));
  EXPECT_TRUE(has(value, ">value<"));
  EXPECT_TRUE(has(value, ">8545<"));
}

TEST(RenderColors, AFileWithFillsOfItsOwnKeepsThemUnlessAsked) {
  const std::string dot = writeFile("own.gv", "digraph { a [fillcolor=\"#123456\", style=filled];"
                                              " a -> b; a -> c; b -> d [color=red]; }");
  const QString input = QString::fromStdString(dot);
  EXPECT_TRUE(has(renderSvg(input, "own", {"--hierarchy", "relation"}), "#123456"));
  const std::string branch =
      renderSvg(input, "own-branch", {"--hierarchy", "relation", "--color-by", "branch"});
  EXPECT_FALSE(has(branch, "#123456"));
  EXPECT_TRUE(has(branch, "#4e79a7"));
}

TEST(RenderColors, AnUnknownPropertyIsBadUse) {
  const QString out = QString::fromStdString(testDir()) + "/unknown.png";
  const auto r = kestrin({"render", examples + "/tree.csv", "-o", out, "--color-by", "weight"});
  EXPECT_EQ(r.code, 2);
  EXPECT_NE(r.err.find("weight"), std::string::npos) << r.err;
  EXPECT_FALSE(QFile::exists(out));
}

} // namespace
