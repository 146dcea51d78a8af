// GoogleTest main for the workspace: a QApplication, the application's plug-ins, and a
// settings folder of this process's own (CTest runs the tests side by side).
#include <kestrin/AlgorithmPlugins.h>
#include <kestrin/PluginLoader.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iostream>

int main(int argc, char** argv) {
  // Keeps Mesa's software driver loaded, so that what it never frees is reported under its
  // name and suppressed (tests/lsan.supp).
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
  testing::InitGoogleTest(&argc, argv);
  QTemporaryDir config;
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  QApplication app(argc, argv);
  kst::initAlgorithmPlugins();
  const kst::PluginLoadReport report =
      kst::PluginLoader::loadPlugins(kst::PluginLoader::defaultPluginFolder());
  for (const auto& [path, error] : report.failures)
    std::cerr << "cannot load plug-in " << path << ": " << error << std::endl;
  // A box that no test expected would wait for a person: after a few seconds it fails the
  // test and is closed.
  QTimer watchdog;
  QPointer<QWidget> box;
  QElapsedTimer open;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != box) {
      box = modal;
      open.start();
    } else if (box && open.elapsed() > 5000) {
      ADD_FAILURE() << "an unexpected modal box: " << box->windowTitle().toStdString();
      box->close();
    }
  });
  watchdog.start(200);
  return RUN_ALL_TESTS();
}
