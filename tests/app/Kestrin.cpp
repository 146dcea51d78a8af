#include "Kestrin.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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
  // Marks the end of input: a command reading standard input would otherwise wait until the
  // timeout.
  p.closeWriteChannel();
  EXPECT_TRUE(p.waitForFinished(60000));
  return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
          p.readAllStandardOutput().toStdString(), p.readAllStandardError().toStdString()};
}

namespace {

// The running test's folder, made fresh on its first use in the test under the test's build
// folder (one of its own for each process, so that nothing another run left or writes there
// is read); removed when the test passes, kept to look at when it fails.
class TestFolder : public ::testing::EmptyTestEventListener {
public:
  static TestFolder& instance() {
    static TestFolder* folder = [] {
      auto* f = new TestFolder;
      ::testing::UnitTest::GetInstance()->listeners().Append(f); // owned by GoogleTest
      return f;
    }();
    return *folder;
  }
  std::string path() {
    if (!folder_) {
      const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
      // A second run of the suite at the same time (under another locale) works elsewhere.
      const char* set = std::getenv("KESTRIN_APP_TEST_DIR");
      const QString root = set ? QString::fromLocal8Bit(set) : QString(KESTRIN_TEST_DIR);
      QDir().mkpath(root);
      const QString name = QString(info->test_suite_name()) + "." + info->name();
      folder_ =
          std::make_unique<QTemporaryDir>(root + "/" + QString(name).replace('/', '_') + "-XXXXXX");
      EXPECT_TRUE(folder_->isValid()) << folder_->errorString().toStdString();
    }
    return folder_->path().toStdString();
  }
  void OnTestEnd(const ::testing::TestInfo& info) override {
    if (folder_ && info.result()->Failed()) folder_->setAutoRemove(false);
    folder_.reset();
  }

private:
  std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace

std::string testDir() {
  return TestFolder::instance().path();
}

std::string writeFile(const std::string& name, const std::string& text) {
  const std::string path = testDir() + "/" + name;
  QFile file(QString::fromStdString(path));
  EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(text.data(), qint64(text.size()));
  // The file is closed, and so flushed, on return, before a child process can be given the path.
  return path;
}

} // namespace kst::test
