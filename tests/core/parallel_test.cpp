#include <kestrin/Graph.h>
#include <kestrin/LargeArray.h>
#include <kestrin/Parallel.h>
#include <kestrin/Property.h>

#include <gtest/gtest.h>

#include <malloc.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace kst;

namespace {

TEST(Parallel, EveryIndexOnceWithChunksFixedByLengthAndGrain) {
  struct Case {
    size_t n, grain;
    unsigned threads;
  };
  // Covers an empty range, a single index, one full chunk, one index more than that, several
  // thread counts with 0 for the default, and a grain of 0, which acts as 1.
  for (const Case& c :
       {Case{0, 8, 4}, Case{1, 8, 4}, Case{8, 8, 4}, Case{9, 8, 4}, Case{100000, 64, 1},
        Case{100000, 64, 3}, Case{100000, 64, 0}, Case{7, 0, 2}}) {
    std::vector<std::atomic<int>> hits(c.n);
    // Rounds up: 9 indices with grain 8 give (9 + 7) / 8 = 2 chunks, [0, 8) and [8, 9).
    std::vector<std::pair<size_t, size_t>> chunks((c.n + std::max<size_t>(c.grain, 1) - 1) /
                                                  std::max<size_t>(c.grain, 1));
    parallelFor(c.n, c.grain, c.threads, [&](size_t begin, size_t end) {
      // Each chunk has a slot of its own, so the threads write here without a lock. A begin that
      // isn't a multiple of the grain would leave a wrong entry for the check below.
      chunks[begin / std::max<size_t>(c.grain, 1)] = {begin, end};
      for (size_t i = begin; i < end; ++i)
        ++hits[i];
    });
    for (size_t i = 0; i < c.n; ++i)
      ASSERT_EQ(hits[i], 1) << "n " << c.n << " index " << i;
    for (size_t k = 0; k < chunks.size(); ++k) {
      const size_t g = std::max<size_t>(c.grain, 1);
      EXPECT_EQ(chunks[k].first, k * g);
      EXPECT_EQ(chunks[k].second, std::min(c.n, (k + 1) * g));
    }
  }
}

TEST(Parallel, NestedLoopsRunAndExceptionsReachTheCaller) {
  std::atomic<long> sum = 0;
  // Grain 1 gives `begin` each value from 0 to 63 once, so begin * 100 + i runs through 0 to 6399
  // exactly once. The inner loops start while the outer one occupies the threads and must still
  // finish.
  parallelFor(64, 1, 4, [&](size_t begin, size_t) {
    parallelFor(100, 10, 4, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i)
        sum += long(begin * 100 + i);
    });
  });
  long expected = 0;
  for (long i = 0; i < 6400; ++i)
    expected += i;
  EXPECT_EQ(sum, expected);

  EXPECT_THROW(parallelFor(1000, 10, 4,
                           [](size_t begin, size_t) {
                             // With grain 10, the chunk that begins at 500 is number 50, so the
                             // exception comes from the middle of the loop.
                             if (begin == 500) throw std::runtime_error("chunk 50");
                           }),
               std::runtime_error);
  // The pool is usable after a failed loop.
  std::atomic<int> after = 0;
  parallelFor(1000, 10, 4, [&](size_t b, size_t e) { after += int(e - b); });
  EXPECT_EQ(after, 1000);
}

// A loop asked for a billion threads once started as many workers as the pool allowed.
TEST(Parallel, ThreadCountAboveTheCoresUsesTheCores) {
  EXPECT_EQ(threadCount(0), defaultThreadCount());
  EXPECT_EQ(threadCount(1), 1u);
  EXPECT_EQ(threadCount(999999999u), hardwareThreadCount());
  EXPECT_LE(defaultThreadCount(), hardwareThreadCount());
  std::atomic<size_t> covered = 0;
  parallelFor(100000, 64, 999999999u, [&](size_t b, size_t e) { covered += e - b; });
  EXPECT_EQ(covered, 100000u);
}

// Pins the process to one of its processors, then exits with 0 when the pool sees one.
[[noreturn]] void exitWithThreadsOnOneProcessor() {
  cpu_set_t allowed, one;
  CPU_ZERO(&one);
  bool pinned = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
  for (int cpu = 0; pinned && cpu < CPU_SETSIZE; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      CPU_SET(cpu, &one);
      break;
    }
  pinned = pinned && sched_setaffinity(0, sizeof one, &one) == 0;
  std::exit(pinned && hardwareThreadCount() == 1 && defaultThreadCount() == 1 ? 0 : 1);
}

// Threads follow the processors the process may use (a container's, or `taskset`'s), not
// the machine's: the count is read once, so a fresh process of this test checks it.
TEST(Parallel, ThreadCountFollowsTheAllowedProcessors) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exitWithThreadsOnOneProcessor(), ::testing::ExitedWithCode(0), "");
}

// Workers hand over from one loop to the next without sleeping: a worker that wakes late
// must neither run a finished loop's body nor miss the next loop's chunks.
TEST(Parallel, LoopsInQuickSuccessionFromTwoThreads) {
  auto loops = [](unsigned seed, int count) {
    long failures = 0;
    for (int k = 0; k < count; ++k) {
      const size_t n = 1 + (seed + size_t(k) * 37) % 400;
      std::vector<int> hits(n, 0);
      parallelFor(n, 1 + k % 7, 1 + unsigned(k) % 6, [&](size_t b, size_t e) {
        for (size_t i = b; i < e; ++i)
          ++hits[i];
      });
      failures += std::count_if(hits.begin(), hits.end(), [](int h) { return h != 1; });
    }
    return failures;
  };
  long other = -1;
  std::thread second([&] { other = loops(11, 3000); });
  EXPECT_EQ(loops(3, 3000), 0);
  second.join();
  EXPECT_EQ(other, 0);
}

// A work space is held by one thread at a time: chunks that run at once, on the workers and
// the caller, each get their own, and the chunks of one thread reuse its one.
TEST(Parallel, PerThreadWorkSpacesAreNeverShared) {
  struct Work {
    std::atomic<int> holders{0};
    std::thread::id owner;
  };
  PerThread<Work> spaces;
  std::atomic<int> shared{0}, moved{0};
  std::vector<Work*> used(256, nullptr);
  parallelFor(used.size(), 1, 0, [&](size_t b, size_t) {
    Work& w = spaces.local();
    if (w.holders.fetch_add(1) != 0) ++shared;
    if (w.owner == std::thread::id()) w.owner = std::this_thread::get_id();
    if (w.owner != std::this_thread::get_id()) ++moved;
    std::this_thread::sleep_for(std::chrono::microseconds(50));
    used[b] = &w;
    w.holders.fetch_sub(1);
  });
  EXPECT_EQ(shared.load(), 0);
  EXPECT_EQ(moved.load(), 0);
  std::sort(used.begin(), used.end());
  const size_t distinct = size_t(std::unique(used.begin(), used.end()) - used.begin());
  EXPECT_GE(distinct, 1u);
  EXPECT_LE(distinct, size_t(hardwareThreadCount()));
  EXPECT_EQ(threadSlot(), 0u);
}

TEST(LargeArray, SmallAndHugeBlocksHoldWhatIsWritten) {
  // The last size is 3145728 elements, or 12 MiB, next to an empty and a tiny block.
  for (size_t n : {size_t(0), size_t(10), size_t(3) << 20}) {
    LargeArray<uint32_t> a = makeLargeArray<uint32_t>(n);
    parallelFor(n, 4096, 4, [&](size_t b, size_t e) {
      for (size_t i = b; i < e; ++i)
        a[i] = uint32_t(i * 7);
    });
    for (size_t i = 0; i < n; i += 997)
      ASSERT_EQ(a[i], uint32_t(i * 7));
  }
  FilledVector<node> v;
  for (uint32_t i = 0; i < 600000; ++i)
    v.push_back(node(i));
  FilledVector<node> copy = v;
  copy.resize(700000);
  EXPECT_EQ(copy[599999], node(599999));
  EXPECT_EQ(copy[650000], node()); // a constructor runs when there is one
}

// A freed large block serves the next request of its size (its pages are in), and only
// requests it is large enough for.
TEST(LargeArray, FreedBlockServesTheNextRequestOfItsSize) {
  constexpr size_t mib = size_t(1) << 20;
  void* first = largeAllocate(5 * mib);
  largeFree(first);
  void* again = largeAllocate(5 * mib);
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_EQ(again, first);
#endif
  EXPECT_GE(malloc_usable_size(again), 5 * mib);
  largeFree(again);
  void* larger = largeAllocate(9 * mib);
  EXPECT_NE(larger, again);
  EXPECT_GE(malloc_usable_size(larger), 9 * mib);
  largeFreeNow(larger);
  void* smaller = largeAllocate(2 * mib);
  EXPECT_NE(smaller, again) << "a block twice the size kept for a small request";
  largeFree(smaller);
}

TEST(MutableContainer, SetManyMatchesOneByOne) {
  struct Case {
    const char* name;
    std::vector<uint32_t> before; // ids set to 5 first
    std::vector<uint32_t> ids;
  };
  std::vector<uint32_t> dense(20000), shuffled(20000), farApart;
  std::iota(dense.begin(), dense.end(), 100u);
  for (uint32_t k = 0; k < shuffled.size(); ++k)
    shuffled[k] = (k * 7919u) % 20000u + 3u;
  for (uint32_t k = 0; k < 100; ++k)
    farApart.push_back(k * 1000003u);
  const Case cases[] = {{"empty table, dense ids", {}, dense},
                        {"shuffled ids", {}, shuffled},
                        {"extends an existing range at both ends", {5000, 5001, 9000}, dense},
                        {"sparse ids stay sparse", {}, farApart},
                        {"into a sparse table", farApart, dense}};
  for (const Case& c : cases) {
    MutableContainer<int> bulk(0), single(0), inPlace(0), inPlaceSingle(0);
    for (uint32_t i : c.before)
      bulk.set(i, 5), single.set(i, 5), inPlace.set(i, 5), inPlaceSingle.set(i, 5);
    // Every third value is the default, which must not count as stored.
    auto value = [&](size_t k) { return k % 3 == 0 ? 0 : int(k) + 1; };
    // In place, a value set before shows through: the cell holds it when fill runs.
    auto update = [&](size_t k, int& v) { v = value(k) + (v == 5 ? 1000 : 0); };
    auto id = [&](size_t k) { return c.ids[k]; };
    bulk.setMany(c.ids.size(), id, value, 4);
    inPlace.fillMany(c.ids.size(), id, update, 4);
    for (size_t k = 0; k < c.ids.size(); ++k) {
      single.set(c.ids[k], value(k));
      int v = inPlaceSingle.get(c.ids[k]);
      update(k, v);
      inPlaceSingle.set(c.ids[k], v);
    }
    EXPECT_EQ(bulk.numberOfNonDefaultValues(), single.numberOfNonDefaultValues()) << c.name;
    EXPECT_EQ(inPlace.numberOfNonDefaultValues(), inPlaceSingle.numberOfNonDefaultValues())
        << c.name;
    for (uint32_t i : c.before) {
      EXPECT_EQ(bulk.get(i), single.get(i)) << c.name;
      EXPECT_EQ(inPlace.get(i), inPlaceSingle.get(i)) << c.name;
    }
    for (uint32_t i : c.ids) {
      ASSERT_EQ(bulk.get(i), single.get(i)) << c.name << " id " << i;
      ASSERT_EQ(inPlace.get(i), inPlaceSingle.get(i)) << c.name << " id " << i;
    }
  }
}

TEST(MutableContainer, SetManyOfStringsWithALongDefaultMatchesOneByOne) {
  const std::string path = "a default long enough to live outside the string itself";
  std::vector<uint32_t> shuffled(5000);
  for (uint32_t k = 0; k < shuffled.size(); ++k)
    shuffled[k] = (k * 7919u) % 5000u + 3u; // every id of 3..5002, in no order
  for (bool setBefore : {false, true}) {
    MutableContainer<std::string> bulk(path), single(path);
    if (setBefore) bulk.set(4, "x"), single.set(4, "x");
    // Every third value is the default, which must not count as stored.
    auto value = [&](size_t k) { return k % 3 == 0 ? path : std::to_string(k); };
    bulk.setMany(
        shuffled.size(), [&](size_t k) { return shuffled[k]; }, value, 4);
    for (size_t k = 0; k < shuffled.size(); ++k)
      single.set(shuffled[k], value(k));
    EXPECT_EQ(bulk.numberOfNonDefaultValues(), single.numberOfNonDefaultValues());
    for (uint32_t i = 0; i < 5010; ++i)
      ASSERT_EQ(bulk.get(i), single.get(i)) << i;
    bulk.set(9000, "later"), single.set(9000, "later");
    EXPECT_EQ(bulk.get(9000), single.get(9000));
    EXPECT_EQ(bulk.get(8999), path);
  }
}

TEST(MutableContainer, FillManyKeepsListBuffers) {
  MutableContainer<std::vector<int>> lists{std::vector<int>()};
  constexpr size_t count = 10000;
  auto id = [](size_t k) { return uint32_t(k); };
  lists.setMany(
      count, id, [](size_t k) { return std::vector<int>(8, int(k)); }, 4);
  std::vector<const int*> buffers(count);
  for (size_t k = 0; k < count; ++k)
    buffers[k] = lists.get(uint32_t(k)).data();
  lists.fillMany(
      count, id, [](size_t k, std::vector<int>& v) { v.assign(3, -int(k)); }, 4);
  for (size_t k = 0; k < count; ++k) {
    ASSERT_EQ(lists.get(uint32_t(k)), std::vector<int>(3, -int(k)));
    ASSERT_EQ(lists.get(uint32_t(k)).data(), buffers[k]) << k;
  }
}

TEST(Property, SetNodeValuesSendsOneEventPerNodeInOrder) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> nodes;
  g->addNodes(5, &nodes);
  auto* p = g->getLocalProperty<DoubleProperty>("weight");
  struct Listener : Observable {
    std::vector<uint32_t> ids;
    void treatEvent(const Event& e) override {
      if (e.asPropertyEvent() && e.getType() == PropertyEvent::KST_AFTER_SET_NODE_VALUE)
        ids.push_back(e.getNode().id);
    }
  } listener;
  p->addListener(&listener);
  // Deliberately not in id order, so sorted events would fail the test.
  const std::vector<node> order{nodes[3], nodes[0], nodes[4]};
  // `k` is the position in the array, not the node id: nodes[4] comes at position 2 and gets 2.5,
  // while nodes[1] isn't listed and keeps 0.
  p->setNodeValues(order.data(), order.size(), [](size_t k) { return double(k) + 0.5; });
  EXPECT_EQ(listener.ids, (std::vector<uint32_t>{nodes[3].id, nodes[0].id, nodes[4].id}));
  EXPECT_EQ(p->getNodeValue(nodes[3]), 0.5);
  EXPECT_EQ(p->getNodeValue(nodes[4]), 2.5);
  EXPECT_EQ(p->getNodeValue(nodes[1]), 0.0);
  p->removeListener(&listener);
}

} // namespace
