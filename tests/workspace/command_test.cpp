// `kestrin FILE` opens the workspace; without a display it says so instead of failing in Qt.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(WorkspaceCommand, FileWithoutADisplayIsToldAndNeitherHangsNorCrashes) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    env.remove(name);
  p.setProcessEnvironment(env);
  p.start(KESTRIN_PROGRAM, {QString(KESTRIN_EXAMPLES_DIR) + "/tree.csv"});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 2);
  EXPECT_TRUE(p.readAllStandardError().contains("needs a display"));
  // A command name still wins over a file of that name.
  QTemporaryDir dir;
  QFile named(dir.filePath("plugins"));
  ASSERT_TRUE(named.open(QIODevice::WriteOnly));
  named.close();
  p.setWorkingDirectory(dir.path());
  p.start(KESTRIN_PROGRAM, {"plugins"});
  ASSERT_TRUE(p.waitForFinished(20000));
  EXPECT_EQ(p.exitCode(), 0);
  EXPECT_TRUE(p.readAllStandardOutput().contains("Node Link Diagram view"));
}

} // namespace
