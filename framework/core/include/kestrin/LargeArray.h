// Storage for large arrays that are written before they are read.
//
// First touching fresh memory costs a page fault per 4 KiB page, which on virtual machines is
// more than the work done on the page by a simple pass. Blocks of 2 MiB and more are therefore
// aligned to, and asked for in, 2 MiB huge pages where the system offers them (a hint: the
// memory is ordinary memory otherwise). Elements are left uninitialised, so the pages are
// first touched by the pass that fills them, which may run on several threads.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace kst {

// Raw blocks: `largeAllocate` never returns null (it throws std::bad_alloc). `largeFree` may
// keep a large block for a later request of the same size: an algorithm run again on the same
// graph asks for the same blocks, which then come with their pages in. The blocks kept take a
// bounded share of the memory. `largeFreeNow` gives the block back at once, for the old block
// of a growing container, never asked for again at its size.
void* largeAllocate(size_t bytes);
void largeFree(void* block) noexcept;
void largeFreeNow(void* block) noexcept;
// The same, with the pages of a large block already touched, by the default number of
// threads (see TouchingBlocks).
void* largeAllocateTouched(size_t bytes);

// An allocator of large blocks for standard containers.
template <typename T> struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() = default;
  template <typename U> LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(largeAllocate(n * sizeof(T))); }
  void deallocate(T* p, size_t) noexcept { largeFree(p); }
  template <typename U> bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

// The same, with default construction leaving elements uninitialised.
template <typename T> struct LargeAllocator : LargeBlockAllocator<T> {
  template <typename U> struct rebind { using other = LargeAllocator<U>; };
  LargeAllocator() = default;
  template <typename U> LargeAllocator(const LargeAllocator<U>&) noexcept {}
  template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... A> void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// While one lives on a thread, the large blocks that this thread asks a TouchedAllocator for
// come with their pages touched by several threads (largeAllocateTouched): for a container
// about to fill all of a fresh block on one thread, as std::vector's construction does, which
// would otherwise take every page fault on that thread. Blocks asked for otherwise are left
// untouched, so that a growing container's spare capacity costs no memory.
class TouchingBlocks {
public:
  TouchingBlocks() { ++depth(); }
  ~TouchingBlocks() { --depth(); }
  TouchingBlocks(const TouchingBlocks&) = delete;
  TouchingBlocks& operator=(const TouchingBlocks&) = delete;
  static bool active() { return depth() > 0; }

private:
  static int& depth() {
    static thread_local int d = 0;
    return d;
  }
};

// Blocks touched while a TouchingBlocks lives (see above). Default construction of a plain
// value type (trivially copyable and destructible, whose objects the allocation itself
// creates) leaves it unwritten, for a caller that fills the elements on several threads
// itself; other types are default-initialised.
// Tables that grow give their old blocks back at once.
template <typename T> struct TouchedAllocator : LargeBlockAllocator<T> {
  template <typename U> struct rebind { using other = TouchedAllocator<U>; };
  TouchedAllocator() = default;
  template <typename U> TouchedAllocator(const TouchedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    const size_t bytes = n * sizeof(T);
    return static_cast<T*>(TouchingBlocks::active() ? largeAllocateTouched(bytes)
                                                    : largeAllocate(bytes));
  }
  void deallocate(T* p, size_t) noexcept { largeFreeNow(p); }
  template <typename U> void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    if constexpr (!(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>))
      ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... A> void construct(U* p, A&&... a) {
    ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
  }
};

// A vector of elements that are written before they are read (see above).
template <typename T> using FilledVector = std::vector<T, LargeAllocator<T>>;

struct LargeDeleter {
  void operator()(void* p) const noexcept { largeFree(p); }
};
template <typename T> using LargeArray = std::unique_ptr<T[], LargeDeleter>;

// An array of n uninitialised elements of a trivially constructible type.
template <typename T> LargeArray<T> makeLargeArray(size_t n) {
  static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>,
                "large arrays hold plain values");
  return LargeArray<T>(static_cast<T*>(largeAllocate(n * sizeof(T))));
}

} // namespace kst
