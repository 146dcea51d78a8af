#include <kestrin/LargeArray.h>
#include <kestrin/Parallel.h>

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
  const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
  void* p = std::aligned_alloc(hugePage, rounded);
  if (!p) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  madvise(p, rounded, MADV_HUGEPAGE); // a hint: refused, the pages stay small
#endif
  return p;
}

void* largeAllocateTouched(size_t bytes) {
  void* block = largeAllocate(bytes);
  if (bytes >= hugePage) {
    // One write per small page faults every page in, huge or not.
    constexpr size_t smallPage = 4096;
    unsigned char* bytesOf = static_cast<unsigned char*>(block);
    parallelFor(bytes, hugePage, 0, [&](size_t begin, size_t end) {
      for (size_t at = begin; at < end; at += smallPage)
        bytesOf[at] = 0;
    });
  }
  return block;
}

void largeFree(void* block) noexcept {
  std::free(block);
}

} // namespace kst
