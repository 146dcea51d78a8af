/*
 * Allocates raw blocks, aligning those of 2 MiB and more for huge pages; largeFree releases both
 * kinds.
 */
#include <kestrin/LargeArray.h>

#include <cstdlib>

#include <sys/mman.h>

namespace kst {

namespace {
constexpr size_t hugePage = size_t(2) << 20;
}

void* largeAllocate(size_t bytes) {
  if (bytes < hugePage) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
  }
  // Rounded up because aligned_alloc expects a multiple of the alignment: 3 MiB becomes 4 MiB.
  const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
  void* p = std::aligned_alloc(hugePage, rounded);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, rounded, MADV_HUGEPAGE); // a hint: refused, the pages stay small
#endif
  return p;
}

void largeFree(void* block) noexcept {
  std::free(block);
}

} // namespace kst
