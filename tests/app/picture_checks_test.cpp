// Pictures through the real binary, read as a person reads them: on generated trees of
// several shapes and sizes, every label of `kestrin render` is legible (8 pixels or more),
// no two labels overlap, the drawing spans the picture (85 % of one axis, half of the
// other) and dark ink stays under a tenth of it.
#include "Kestrin.h"

#include <PictureFigures.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace kst::test {
namespace {

// An id,parent,value table of the tree whose node i hangs below parentOf(i) (i > 0).
std::string treeTable(int n, const std::function<int(int)>& parentOf) {
  std::string csv = "id,parent,value\nn0,,1\n";
  std::mt19937 random(7);
  for (int i = 1; i < n; ++i)
    csv += "n" + std::to_string(i) + ",n" + std::to_string(parentOf(i)) + "," +
           std::to_string(1 + random() % 999) + "\n";
  return csv;
}

// Each node hangs below a random earlier one, most often an early one: broad near the root,
// a few levels deep, as file trees are.
std::string randomTree(int n) {
  std::mt19937 random(11);
  return treeTable(n, [&](int i) {
    return int(i * std::pow(std::uniform_real_distribution<double>(0, 1)(random), 3));
  });
}

struct Case {
  const char* name;
  std::function<std::string()> table;
  const char* layout;
  const char* size;
};

QByteArray readAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(Pictures, RenderedTreesReadAtEverySize) {
  int argc = 1;
  char name[] = "picture_checks";
  char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv); // measures label boxes with the fonts drawn
  const auto star = [] { return treeTable(300, [](int) { return 0; }); };
  const auto chain = [] { return treeTable(20, [](int i) { return i - 1; }); };
  const auto wide = [] { return treeTable(441, [](int i) { return i <= 40 ? 0 : 1 + i % 40; }); };
  const auto deep = [] { return treeTable(400, [](int i) { return std::max(0, i - 1 - i % 3); }); };
  const Case cases[] = {
      {"star", star, "Squarified Tree Map", "1280x800"},
      {"star", star, "Tree Radial", "640x480"},
      {"chain", chain, "SunBurst", "1280x800"},
      {"wide", wide, "Squarified Tree Map", "640x480"},
      {"wide", wide, "Bubble Tree", "1280x800"},
      {"wide", wide, "Improved Walker", "1280x800"},
      {"deep", deep, "Geo Treemap", "1280x800"},
      {"deep", deep, "Tree Radial", "1280x800"},
      {"2000", [] { return randomTree(2000); }, "SunBurst", "640x480"},
      {"2000", [] { return randomTree(2000); }, "Geo Treemap", "1280x800"},
      {"2000", [] { return randomTree(2000); }, "Bubble Tree", "1280x800"},
      {"50000", [] { return randomTree(50000); }, "Squarified Tree Map", "1280x800"},
      {"50000", [] { return randomTree(50000); }, "SunBurst", "1280x800"},
  };
  std::string written;
  for (const Case& c : cases) {
    const std::string input = std::string(c.name) + ".csv";
    if (written != c.name) writeFile(input, c.table()), written = c.name;
    const std::string base = testDir() + "/" + c.name + "-" + c.layout + "-" + c.size;
    for (const char* ext : {".svg", ".png"}) {
      const Result r =
          kestrin({"render", QString::fromStdString(testDir() + "/" + input), "--hierarchy",
                   "relation", "--measure", "value", "--layout", c.layout, "--size", c.size, "-o",
                   QString::fromStdString(base + ext)});
      ASSERT_EQ(r.code, 0) << c.name << " " << c.layout << ": " << r.err;
    }
    const QByteArray svg = readAll(base + ".svg");
    const std::vector<PictureText> texts = svgTexts(svg);
    const PictureFigures f = measurePicture(svg, QImage(QString::fromStdString(base + ".png")));
    const std::string what = std::string(c.name) + " " + c.layout + " " + c.size;
    for (const PictureText& t : texts)
      EXPECT_GE(t.pixels, 8) << what << ": \"" << t.text.toStdString() << "\"";
    EXPECT_GT(f.legibleTexts, 0) << what;
    EXPECT_EQ(f.overlappingPairs, 0) << what;
    EXPECT_GE(std::max(f.extentX, f.extentY), 0.85) << what;
    EXPECT_GE(std::min(f.extentX, f.extentY), 0.5) << what;
    EXPECT_LE(f.darkShare, 0.1) << what;
  }
}

} // namespace
} // namespace kst::test
