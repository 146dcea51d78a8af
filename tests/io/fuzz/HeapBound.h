// Memory is part of what every fuzz target checks: while one input is tried, the heap it
// makes the code hold at once may reach at most a fixed multiple of the input's size plus a
// constant. -rss_limit_mb alone cannot say so: the process's size also holds the sanitizers'
// quarantine and the fuzzer's corpus, and -malloc_limit_mb sees one allocation at a time.
// The count comes from the sanitizer's allocation hooks, so builds without AddressSanitizer
// check nothing.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_HEAP_HOOKS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_HEAP_HOOKS 1
#endif

#ifdef KESTRIN_HEAP_HOOKS
// The sanitizer runtime's allocator interface (GCC installs no header for it).
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                              void (*onFree)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

namespace kst::fuzz {

// Bytes of heap per input byte, and the bytes any input may take besides (caches filled on
// first use, a decoder's window). Measured worst: about 1,000 per byte for DOT's smallest
// subgraph "{}" read, 1,600 when the round trip also writes and reads it back, 7.5 MB at
// most for tiny inputs; a size trusted from the input or a cost quadratic in it is far above.
constexpr size_t heapPerInputByte = 2048;
constexpr size_t heapBase = size_t(32) << 20;
// The readers' targets cap inflated input at the largest plain input (-max_len), so that a
// compressed input is held to the bound of the text it inflates to.
constexpr size_t maxInflatedInput = size_t(64) << 10;

class HeapWatch {
public:
  HeapWatch() {
#ifdef KESTRIN_HEAP_HOOKS
    static const bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    (void)installed;
#endif
    live() = 0;
    peak() = 0;
  }

  long long peakBytes() const {
    return peak().load(std::memory_order_relaxed);
  }

  // Aborts, naming the target, when the input of `size` bytes took more than its bound.
  void require(size_t size, const char* target) const {
    const long long bound = (long long)(heapPerInputByte * size + heapBase);
    if (peakBytes() <= bound) return;
    std::fprintf(stderr, "%s: an input of %zu bytes held %lld bytes of heap at once (bound %lld)\n",
                 target, size, peakBytes(), bound);
    std::abort();
  }

private:
  static std::atomic<long long>& live() {
    static std::atomic<long long> bytes{0};
    return bytes;
  }
  static std::atomic<long long>& peak() {
    static std::atomic<long long> bytes{0};
    return bytes;
  }

#ifdef KESTRIN_HEAP_HOOKS
  static void onMalloc(const volatile void*, size_t size) {
    const long long now =
        live().fetch_add((long long)size, std::memory_order_relaxed) + (long long)size;
    long long seen = peak().load(std::memory_order_relaxed);
    while (now > seen && !peak().compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
    }
  }
  // Frees of what was allocated before the input lower the count: the peak is then a little
  // low, never high.
  static void onFree(const volatile void* p) {
    live().fetch_sub((long long)__sanitizer_get_allocated_size(p), std::memory_order_relaxed);
  }
#endif
};

} // namespace kst::fuzz
