// `kestrin draw` on a small laid-out file, without a display (painter) and with one
// (OpenGL), to PNG and SVG.
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>
#include <memory>

namespace kst {
namespace {

std::string dir() {
  QDir().mkpath(KESTRIN_SCREENSHOT_DIR);
  return KESTRIN_SCREENSHOT_DIR;
}

// Two squares, red left and blue right, joined by a black edge; a label on the red one.
std::string writeInput() {
  std::unique_ptr<Graph> g(newGraph());
  auto* layout = g->getProperty<LayoutProperty>("viewLayout");
  auto* size = g->getProperty<SizeProperty>("viewSize");
  auto* color = g->getProperty<ColorProperty>("viewColor");
  node a = g->addNode(), b = g->addNode();
  layout->setNodeValue(a, Coord(-20, 0));
  layout->setNodeValue(b, Coord(20, 0));
  size->setAllNodeValue(Size(10, 10, 1));
  color->setNodeValue(a, Color(255, 0, 0));
  color->setNodeValue(b, Color(0, 0, 255));
  edge e = g->addEdge(a, b);
  color->setEdgeValue(e, Color(0, 0, 0));
  size->setEdgeValue(e, Size(1, 1, 1));
  g->getProperty<StringProperty>("viewLabel")->setNodeValue(a, "red");
  // One file per test: CTest runs the tests of this file side by side.
  const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::string path = dir() + "/draw-input-" + test + ".kstp", error;
  EXPECT_TRUE(exportGraph(*g, path, error)) << error;
  return path;
}

struct DrawRun {
  int code;
  std::string err;
};

DrawRun runDraw(const QStringList& args, bool display) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (!display) {
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
  }
  if (display && env.contains("LSAN_OPTIONS")) {
    // Mesa unloads its software driver before exit, so what it leaks is reported from an
    // unknown module that no suppression can name; the painter runs stay leak-checked.
    env.insert("LSAN_OPTIONS", env.value("LSAN_OPTIONS") + ":detect_leaks=0");
  }
  p.setProcessEnvironment(env);
  p.start(KESTRIN_PROGRAM, QStringList{"draw"} + args);
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitCode(), p.readAllStandardError().toStdString()};
}

void expectPicture(const std::string& path) {
  QImage image(QString::fromStdString(path));
  ASSERT_FALSE(image.isNull()) << path;
  ASSERT_EQ(image.size(), QSize(400, 200));
  // Fitted: red in the left quarter, blue in the right, the edge black in the middle.
  EXPECT_EQ(image.pixelColor(40, 100), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(360, 100), QColor(0, 0, 255));
  EXPECT_LT(image.pixelColor(200, 100).lightness(), 60);
  EXPECT_EQ(image.pixelColor(200, 20), QColor(255, 255, 255));
}

TEST(DrawCommand, DrawsWithoutAnyDisplay) {
  std::string input = writeInput(), out = dir() + "/draw-headless.png";
  DrawRun r = runDraw(
      {QString::fromStdString(input), "-o", QString::fromStdString(out), "--size", "400x200"},
      false);
  ASSERT_EQ(r.code, 0) << r.err;
  expectPicture(out);
}

TEST(DrawCommand, DrawsWithOpenGLUnderADisplay) {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "no display";
  std::string input = writeInput(), out = dir() + "/draw-opengl.png";
  DrawRun r = runDraw({QString::fromStdString(input), "-o", QString::fromStdString(out), "--size",
                       "400x200", "--backend", "opengl"},
                      true);
  ASSERT_EQ(r.code, 0) << r.err;
  expectPicture(out);
}

TEST(DrawCommand, OptionsAndSvg) {
  std::string input = writeInput(), out = dir() + "/draw-options.png";
  DrawRun r = runDraw({QString::fromStdString(input), "-o", QString::fromStdString(out), "--size",
                       "400x200", "--hide-edges", "--background", "#00ff00"},
                      false);
  ASSERT_EQ(r.code, 0) << r.err;
  QImage image(QString::fromStdString(out));
  EXPECT_EQ(image.pixelColor(200, 100), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(40, 100), QColor(255, 0, 0));

  std::string svg = dir() + "/draw.svg";
  r = runDraw({QString::fromStdString(input), "-o", QString::fromStdString(svg)}, false);
  ASSERT_EQ(r.code, 0) << r.err;
  QFile file(QString::fromStdString(svg));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QByteArray text = file.readAll();
  EXPECT_TRUE(text.contains("<svg"));
  EXPECT_TRUE(text.contains(">red<"));
}

TEST(DrawCommand, ReportsBadUse) {
  struct Case {
    QStringList args;
    int code;
    const char* message;
  };
  std::string input = writeInput();
  QString in = QString::fromStdString(input);
  for (const Case& c :
       {Case{{in}, 2, "--output is required"},
        Case{{in, "-o", "/tmp/x.png", "--size", "0x10"}, 2, "--size"},
        Case{{in, "-o", "/tmp/x.png", "--background", "nocolour"}, 2, "--background"},
        Case{{"/nonexistent.kstp", "-o", "/tmp/x.png"}, 1, "nonexistent"},
        Case{{in, "-o", "/tmp/x.bogus"}, 2, "unknown image format"}}) {
    DrawRun r = runDraw(c.args, false);
    EXPECT_EQ(r.code, c.code) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

} // namespace
} // namespace kst
