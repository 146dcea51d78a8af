// Test entry point for widget tests: one QApplication for the whole run.
#include <QApplication>

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) && !defined(KESTRIN_TESTS_DRAW_NOTHING)
// The GL driver's one-time allocations are matched by the suppressions in tests/lsan.supp
// only with full stacks (Qt and Mesa have no frame pointers); full stacks deadlock inside
// llvmpipe's shader compiler, so sanitizer runs draw with softpipe instead. Full stacks
// make every allocation dear: programs whose tests draw nothing do without them.
extern "C" const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
#endif

int main(int argc, char** argv) {
#if defined(__SANITIZE_ADDRESS__)
  qputenv("GALLIUM_DRIVER", "softpipe");
#endif
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
