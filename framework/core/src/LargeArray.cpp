#include <kestrin/LargeArray.h>
#include <kestrin/Parallel.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace kst {

namespace {
constexpr size_t hugePage = size_t(2) << 20;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool keepFreedBlocks = false; // a reused block would hide a use after free
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool keepFreedBlocks = false;
#else
constexpr bool keepFreedBlocks = true;
#endif
#else
constexpr bool keepFreedBlocks = true;
#endif

// Large blocks freed lately, kept for a later request of the same size. Running an algorithm
// again on the same graph (every reload of a view) asks for the same blocks, and each fresh
// page costs a fault and a zeroing, more than a simple pass spends on it. The blocks kept
// take at most a sixteenth of the memory and 256 MiB, the oldest going first. None is larger
// than 32 MiB: a block kept adds its size to the peak of every phase that does not ask for it
// again, which for the arrays of ten million nodes costs more memory than their faults cost
// time.
class RecentBlocks {
public:
  // A kept block whose usable size fits `bytes` (a multiple of the huge page), or null. A
  // block that the system mapped for an aligned request keeps the slack of its alignment, up
  // to a huge page: a block of this request may be usable for up to two more.
  void* take(size_t bytes) {
    std::lock_guard lock(mutex_);
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it)
      if (it->bytes >= bytes && it->bytes < bytes + 2 * hugePage) {
        void* block = it->at;
        kept_ -= it->bytes;
        blocks_.erase(std::next(it).base());
        return block;
      }
    return nullptr;
  }

  // Keeps the block, or frees it when it is too large to keep.
  void keep(void* block, size_t bytes) {
    std::vector<void*> dropped;
    {
      std::lock_guard lock(mutex_);
      if (bytes > maxBlock || bytes > limit_) {
        dropped.push_back(block);
      } else {
        blocks_.push_back({block, bytes});
        kept_ += bytes;
        while (kept_ > limit_) {
          dropped.push_back(blocks_.front().at);
          kept_ -= blocks_.front().bytes;
          blocks_.erase(blocks_.begin());
        }
      }
    }
    for (void* p : dropped)
      std::free(p);
  }

private:
  static size_t memoryShare() {
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    const size_t total = pages > 0 && pageSize > 0 ? size_t(pages) * size_t(pageSize) : 0;
    return std::min(total / 16, size_t(256) << 20);
  }
  struct Block {
    void* at;
    size_t bytes;
  };
  std::mutex mutex_;
  std::vector<Block> blocks_;
  size_t kept_ = 0;
  static constexpr size_t maxBlock = size_t(32) << 20;
  const size_t limit_ = memoryShare();
};

RecentBlocks& recentBlocks() {
  static RecentBlocks* blocks = new RecentBlocks; // outlives every static that frees into it
  return *blocks;
}
} // namespace

void* largeAllocate(size_t bytes) {
  if (bytes < hugePage) {
    if (void* p = std::malloc(bytes == 0 ? 1 : bytes)) return p;
    throw std::bad_alloc();
  }
  const size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
  if constexpr (keepFreedBlocks)
    if (void* kept = recentBlocks().take(rounded)) return kept;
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

void largeFreeNow(void* block) noexcept {
  std::free(block);
}

void largeFree(void* block) noexcept {
  if (!block) return;
  // Only blocks of the huge-page path are both this large and aligned to a huge page.
  const size_t usable = malloc_usable_size(block);
  if (keepFreedBlocks && usable >= hugePage && reinterpret_cast<uintptr_t>(block) % hugePage == 0)
    recentBlocks().keep(block, usable);
  else
    std::free(block);
}

} // namespace kst
