#include "Kestrin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <gtest/gtest.h>

#include <cstdlib>

namespace kst::test {

Result kestrin(const QStringList& args, const std::string& input) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  p.setProcessEnvironment(env);
  p.start(KESTRIN_PROGRAM, args);
  EXPECT_TRUE(p.waitForStarted(10000));
  if (!input.empty()) p.write(input.data(), qint64(input.size()));
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

std::string testDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // A second run of the suite at the same time (under another locale) works elsewhere.
  const char* root = std::getenv("KESTRIN_APP_TEST_DIR");
  const std::string dir = std::string(root ? root : KESTRIN_TEST_DIR) + "/" +
                          info->test_suite_name() + "." + info->name();
  QDir().mkpath(QString::fromStdString(dir));
  return dir;
}

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = testDir() + "/" + name;
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.data(), qint64(text.size()));
  return path;
}

} // namespace kst::test
