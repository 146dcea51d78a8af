// `kestrin draw` through the real binary: image files as asked, write errors, the look of
// inputs that say little about it, Graphviz-laid files, wide trees.
#include "Kestrin.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <set>

namespace kst::test {
namespace {

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

QByteArray readAll(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A root with three groups of leaves, as a CSV id/parent table.
const char* groups = "id,parent\nroot,\na,root\nb,root\nc,root\na1,a\na2,a\nb1,b\nb2,b\nc1,c\n";

// What Graphviz's `dot -Tdot` writes for a small graph: a filled red box, an invisible
// node, a record, a directed edge with its spline, 200 x 100 points.
const char* graphvizLaid = R"(digraph G {
  graph [bb="0,0,200,100"];
  a [pos="40,50", width=1, height=0.5, shape=box, style=filled, fillcolor=red];
  hidden [pos="100,80", width=0.5, height=0.5, style=invis, shape=box];
  r [pos="160,50", width=0.8, height=0.5, shape=record, label="<p> left|right",
     rects="131.2,32,160,68 160,32,188.8,68"];
  a -> r [pos="e,131.2,50 76,50 90,50 105,50 121,50"];
}
)";

TEST(Draw, ImageFilesAreInPixelsAsAsked) {
  const std::string tree = writeFile("tree.csv", groups);
  const std::string dir = testDir();
  const Result svg = kestrin({"draw", QString::fromStdString(tree), "-o",
                              QString::fromStdString(dir + "/t.svg"), "--size", "640x400"});
  ASSERT_EQ(svg.code, 0) << svg.err;
  const QByteArray text = readAll(dir + "/t.svg");
  EXPECT_TRUE(text.contains("width=\"640\" height=\"400\"")) << text.left(400).toStdString();
  EXPECT_TRUE(text.contains("viewBox=\"0 0 640 400\""));
  const Result pdf = kestrin({"draw", QString::fromStdString(tree), "-o",
                              QString::fromStdString(dir + "/t.pdf"), "--size", "640x400"});
  ASSERT_EQ(pdf.code, 0) << pdf.err;
  const QByteArray bytes = readAll(dir + "/t.pdf");
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  const QByteArray page = bytes.mid(bytes.indexOf("/MediaBox"), 48);
  EXPECT_TRUE(QString::fromLatin1(page).contains(
      QRegularExpression("/MediaBox \\[0 0 640(\\.0*)? 400(\\.0*)?\\]")))
      << "no 640 x 400 point page";
  const Result png = kestrin({"draw", QString::fromStdString(tree), "-o", "-"});
  ASSERT_EQ(png.code, 0) << png.err;
  EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(png.out), "PNG").size(), QSize(1280, 800));
}

// A graph without positions is not piled up at one point: a tree is laid out as a tidy tree,
// with a warning; any other graph is refused with the reason.
// A graph without positions is laid out before it is drawn: a tree by the tidy tree layout,
// any other graph (or a tree with --engine) by a Graphviz engine, named in the warning.
TEST(Draw, AGraphWithoutPositionsIsLaidOutByTheTidyTreeOrGraphviz) {
  const std::string dir = testDir();
  const std::string tree = writeFile("tree.csv", groups);
  const std::string cycle = writeFile("cycle.csv", "source,target\na,b\nb,c\nc,a\n");
  struct Case {
    std::string input;
    QStringList extra;
    std::string laidOutBy;
  };
  const Case cases[] = {{tree, {}, "\"Improved Walker\""},
                        {cycle, {}, "\"dot\""},
                        {cycle, {"--engine", "sfdp"}, "\"sfdp\""},
                        {tree, {"--engine", "neato"}, "\"neato\""}};
  for (const Case& c : cases) {
    const std::string out = dir + "/laid.png";
    QFile::remove(QString::fromStdString(out));
    const Result r = kestrin(QStringList{"draw", QString::fromStdString(c.input), "-o",
                                         QString::fromStdString(out)} +
                             c.extra);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.err, "no positions") && has(r.err, "laid out by " + c.laidOutBy))
        << c.laidOutBy << ": " << r.err;
    EXPECT_FALSE(QImage(QString::fromStdString(out)).isNull()) << c.laidOutBy;
  }
  const Result unknown = kestrin({"draw", QString::fromStdString(cycle), "-o",
                                  QString::fromStdString(dir + "/none.png"), "--engine", "lefty"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_TRUE(has(unknown.err, "--engine")) << unknown.err;
}

// A full disk (/dev/full behind a link) and a file size limit both fail with a message;
// an existing picture is left whole and no partial file is left beside it.
TEST(Draw, WriteErrorsAreReportedAndLeaveNoHalfWrittenFile) {
  const std::string tree = writeFile("tree.csv", groups);
  const std::string dir = testDir();
  const QString full = QString::fromStdString(dir + "/full.png");
  QFile::remove(full);
  ASSERT_TRUE(QFile::link("/dev/full", full));
  for (const char* name : {"full.png", "full.svg"}) {
    const QString target = QString::fromStdString(dir + "/" + name);
    if (QString(name) != "full.png") {
      QFile::remove(target);
      ASSERT_TRUE(QFile::link("/dev/full", target));
    }
    const Result r = kestrin({"draw", QString::fromStdString(tree), "-o", target});
    EXPECT_EQ(r.code, 1) << name;
    EXPECT_TRUE(has(r.err, "cannot write")) << r.err;
  }

  const std::string kept = dir + "/kept.svg";
  const QByteArray before = "<svg>an older picture</svg>";
  {
    QFile file(QString::fromStdString(kept));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(before);
  }
  // Writes past 2 KiB fail (EFBIG) instead of killing the process.
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(display);
  p.setProcessEnvironment(env);
  p.start("/bin/sh", {"-c", "trap '' XFSZ; ulimit -f 4; exec \"$0\" draw \"$1\" -o \"$2\"",
                      KESTRIN_PROGRAM, QString::fromStdString(tree), QString::fromStdString(kept)});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 1);
  EXPECT_TRUE(p.readAllStandardError().contains("cannot write"));
  EXPECT_EQ(readAll(kept), before);
  const QStringList left = QDir(QString::fromStdString(dir)).entryList({"kept*"}, QDir::Files);
  EXPECT_EQ(left, QStringList{"kept.svg"});
}

// A tree without node colours of its own is coloured by top-level group; borders stay.
// Also when the treemap was laid out from a spanning tree of a graph with more edges (its
// edges then point either way between parent and child cells), and when an edge has a
// colour of its own (a red edge says nothing of the nodes' colours).
TEST(Draw, UncolouredTreemapIsColouredByGroup) {
  const std::string tree = writeFile("tree.csv", groups);
  const std::string graph = writeFile(
      "graph.gv", "digraph { hub -> a; hub -> b; hub -> c; a1 -> a; a -> a2; b -> b1; c -> c1; "
                  "a1 -> b1; c1 -> a2; }");
  const std::string redEdge = writeFile(
      "red.gv", "digraph { r -> a; r -> b; r -> c; a -> a1; b -> b1; c -> c1 [color=red]; }");
  struct Case {
    std::string input;
    QStringList extra;
  };
  for (const Case& c :
       {Case{tree, {}}, Case{graph, {"--spanning-tree", "--root", "hub"}}, Case{redEdge, {}}}) {
    const std::string laid = testDir() + "/laid.kstp";
    const Result layout =
        kestrin(QStringList{"layout", QString::fromStdString(c.input), "-a", "Squarified Tree Map",
                            "-o", QString::fromStdString(laid)} +
                c.extra);
    ASSERT_EQ(layout.code, 0) << layout.err;
    const Result r = kestrin({"draw", QString::fromStdString(laid), "-o", "-", "--hide-labels"});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage image = QImage::fromData(QByteArray::fromStdString(r.out), "PNG");
    std::set<QRgb> hues;
    for (int y = 0; y < image.height(); y += 4)
      for (int x = 0; x < image.width(); x += 4) {
        const QColor px = image.pixelColor(x, y);
        if (px.hsvSaturation() > 60)
          hues.insert(QColor::fromHsv(px.hsvHue() / 10 * 10, 255, 255).rgb());
      }
    EXPECT_GE(hues.size(), 3u) << c.input << ": three groups, three hues";
  }
}

// A tidy tree of many leaves fills the picture's height unless asked to keep its aspect.
TEST(Draw, WideTidyTreeFitsItsDepthToThePicture) {
  std::string csv = "id,parent\nroot,\n";
  for (int i = 0; i < 40; ++i) {
    csv += "g" + std::to_string(i) + ",root\n";
    for (int j = 0; j < 5; ++j)
      csv += "l" + std::to_string(i) + "_" + std::to_string(j) + ",g" + std::to_string(i) + "\n";
  }
  const std::string tree = writeFile("wide.csv", csv);
  const std::string laid = testDir() + "/wide.kstp";
  // Levels packed as tightly as they go: a flat drawing, which draw stretches.
  ASSERT_EQ(kestrin({"layout", QString::fromStdString(tree), "-a", "Improved Walker", "--param",
                     "aspect_ratio=1000", "-o", QString::fromStdString(laid)})
                .code,
            0);
  auto inkedRows = [](const Result& r) {
    const QImage image = QImage::fromData(QByteArray::fromStdString(r.out), "PNG");
    int first = image.height(), last = -1;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixelColor(x, y).lightness() < 240) {
          first = std::min(first, y), last = std::max(last, y);
          break;
        }
    return last - first;
  };
  const Result fitted = kestrin({"draw", QString::fromStdString(laid), "-o", "-", "--hide-labels"});
  ASSERT_EQ(fitted.code, 0) << fitted.err;
  EXPECT_GT(inkedRows(fitted), 600);
  const Result kept =
      kestrin({"draw", QString::fromStdString(laid), "-o", "-", "--hide-labels", "--keep-aspect"});
  EXPECT_LT(inkedRows(kept), 200);
  const Result automatic =
      kestrin({"draw", QString::fromStdString(laid), "-o", "-", "--size", "auto"});
  ASSERT_EQ(automatic.code, 0) << automatic.err;
  const QImage image = QImage::fromData(QByteArray::fromStdString(automatic.out), "PNG");
  EXPECT_GT(image.width(), 1280) << "200 leaves a node's width apart at least";
}

// Where Graphviz put it: the red box at its place, no invisible node, the record's fields
// as boxes of their own, an arrowhead at the record, a point per pixel with --size auto.
TEST(Draw, GraphvizLaidFileIsDrawnAsGraphvizPlacedIt) {
  const std::string dot = writeFile("laid.gv", graphvizLaid);
  const Result r = kestrin({"draw", QString::fromStdString(dot), "-o", "-", "--size", "auto"});
  ASSERT_EQ(r.code, 0) << r.err;
  const QImage image = QImage::fromData(QByteArray::fromStdString(r.out), "PNG");
  ASSERT_EQ(image.size(), QSize(208, 104));
  // Points to pixels: 0.96 of the picture holds the 200 x 100 box, y up.
  const double zoom = 208 * 0.96 / 200;
  auto at = [&](double x, double y) {
    return image.pixelColor(int(104 + (x - 100) * zoom), int(52 - (y - 50) * zoom));
  };
  EXPECT_EQ(at(30, 50).red(), 255);
  EXPECT_LT(at(30, 50).green(), 30);
  EXPECT_GT(at(100, 80).lightness(), 240) << "the invisible node is not drawn";
  auto darkNear = [&](double x, double y) {
    int least = 255;
    for (double dx = -1.5; dx <= 1.5; dx += 0.5)
      least = std::min(least, at(x + dx, y).lightness());
    return least < 100;
  };
  EXPECT_TRUE(darkNear(160, 40)) << "the border between the record's fields";
  EXPECT_FALSE(darkNear(150, 40)) << "inside a field";
  EXPECT_LT(at(123, 52.5).lightness(), 100) << "the arrowhead, beside the line";
}

} // namespace
} // namespace kst::test
