// The one entry point of the test programs that need a QApplication. What differs between
// them is chosen per program (kestrin_test_main in CMakeLists.txt):
//  KESTRIN_TEST_FULL_STACKS    full stacks for LeakSanitizer, which the suppressions of the
//                              GL driver's one-time allocations need (tests/lsan.supp)
//  KESTRIN_TEST_SOFTPIPE       Mesa's softpipe under the sanitizers
//  KESTRIN_TEST_KEEP_GL_DRIVER Mesa's software driver kept loaded
//  KESTRIN_TEST_WORKSPACE      the workspace's set-up: a settings folder of this process's
//                              own, the application's plug-ins, a watchdog on modal boxes
#include <QApplication>
#include <dlfcn.h>
#include <gtest/gtest.h>

#if defined(KESTRIN_TEST_WORKSPACE)
#include <kestrin/AlgorithmPlugins.h>
#include <kestrin/PluginLoader.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <iostream>
#endif

#if defined(__SANITIZE_ADDRESS__) && defined(KESTRIN_TEST_FULL_STACKS)
// Qt and Mesa have no frame pointers: only full stacks reach the suppressed frames. Full
// stacks deadlock inside llvmpipe's shader compiler, so these programs draw with softpipe,
// and they make every allocation dear: programs whose tests draw nothing do without them.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif

namespace {

#if defined(KESTRIN_TEST_WORKSPACE)
// Each test starts as a new user would, whatever ran before it in the process: no per-file
// choices, recent files or window geometry left by an earlier test.
class FreshSettings : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override { QSettings("Kestrin", "kestrin").clear(); }
};

// A box that no test expected would wait for a person: after a few seconds it fails the
// test and is closed.
class ModalBoxWatchdog {
public:
  ModalBoxWatchdog() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal != box_) {
        box_ = modal;
        open_.start();
      } else if (box_ && open_.elapsed() > 5000) {
        ADD_FAILURE() << "an unexpected modal box: " << box_->windowTitle().toStdString();
        box_->close();
      }
    });
    timer_.start(200);
  }

private:
  QTimer timer_;
  QPointer<QWidget> box_;
  QElapsedTimer open_;
};
#endif

} // namespace

int main(int argc, char** argv) {
#if defined(KESTRIN_TEST_KEEP_GL_DRIVER)
  // Mesa unloads its software driver when the last context goes; allocations it never frees
  // would then reach LeakSanitizer from an unknown module that no suppression can name. Kept
  // loaded, they are reported under "swrast_dri.so" and suppressed (tests/lsan.supp).
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
#endif
#if defined(__SANITIZE_ADDRESS__) && defined(KESTRIN_TEST_SOFTPIPE)
  // Beside the deadlock above: with llvmpipe, LeakSanitizer's end-of-run check now and then
  // dies in its own thread tracer ("Tracer caught signal 11"); with softpipe it does not.
  qputenv("GALLIUM_DRIVER", "softpipe");
#endif
  testing::InitGoogleTest(&argc, argv);
#if defined(KESTRIN_TEST_WORKSPACE)
  // CTest runs the tests side by side: each process keeps its settings apart.
  QTemporaryDir config;
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
#endif
  QApplication app(argc, argv);
#if defined(KESTRIN_TEST_WORKSPACE)
  kst::initAlgorithmPlugins();
  const kst::PluginLoadReport report =
      kst::PluginLoader::loadPlugins(kst::PluginLoader::defaultPluginFolder());
  for (const auto& [path, error] : report.failures)
    std::cerr << "cannot load plug-in " << path << ": " << error << std::endl;
  ModalBoxWatchdog watchdog;
  testing::UnitTest::GetInstance()->listeners().Append(new FreshSettings);
#endif
  return RUN_ALL_TESTS();
}
