// GoogleTest main with a QApplication (fonts, OpenGL contexts).
#include <QApplication>
#include <dlfcn.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  // Mesa unloads its software driver when the last context goes; allocations it never frees
  // would then reach LeakSanitizer from an unknown module that no suppression can name. Kept
  // loaded, they are reported under "swrast_dri.so" and suppressed (tests/lsan.supp).
  dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_LAZY | RTLD_NODELETE);
#if defined(__SANITIZE_ADDRESS__)
  // With llvmpipe, LeakSanitizer's end-of-run check now and then dies in its own thread
  // tracer ("Tracer caught signal 11"), about once in 250 runs; with softpipe it does not.
  qputenv("GALLIUM_DRIVER", "softpipe");
#endif
  testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
