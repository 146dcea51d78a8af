// Candidate pairs among axis-aligned boxes of any sizes, from a hierarchy of uniform grids.
//
// Level L has cells of width base x 2^L, square but never taller than a row height common to
// all levels: the height of the tallest box that is not taller than wide, so that a long
// flat box (the edge from a parent to a far child in a layered drawing) gets cells about as
// tall as itself rather than as tall as it is long, cells that would hold every box of the
// layers above and below. A box is filed at the lowest level whose width is at least twice
// its larger extent, in the cells it touches there (at most four, unless it is taller than
// a row). On each axis a box holds [low, high), or its one point when it has no extent
// there: boxes that only touch do not meet, so the layers of a layered drawing, rows aligned
// on them, share no cells. Neither an overlap of some width and height nor a crossing at a
// point interior to two segments is a touch. Two boxes that meet share a cell at the coarser
// of their two levels: pairs of one level are met in their common cells, and each box looks
// up the few cells it touches on every coarser level that holds boxes. A pair is counted in
// one cell only, the one holding the lower-left corner of the boxes' intersection. Boxes of
// one group are never paired (the edges of one parent share it: in a star none of the fan's
// pairs is looked at). Sizes that differ by 2^40 or more are clamped to the extremes, which
// costs time, never figures. Boxes with a non-finite coordinate meet no other.
#pragma once

#include <kestrin/LayoutQuality.h>
#include <kestrin/Parallel.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kst::quality {

// An allocator that leaves new elements of trivial types uninitialised: the grid's large
// arrays are first written by parallel loops, which then also take the page faults, instead
// of being zeroed on one thread beforehand.
template <typename T> struct Uninitialised : std::allocator<T> {
  template <typename U> struct rebind { using other = Uninitialised<U>; };
  Uninitialised() = default;
  template <typename U> Uninitialised(const Uninitialised<U>&) {}
  template <typename U, typename... Args> void construct(U* p, Args&&... args) {
    if constexpr (sizeof...(Args) == 0)
      ::new (static_cast<void*>(p)) U;
    else
      ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
template <typename T> using Buffer = std::vector<T, Uninitialised<T>>;

class PairGrid {
public:
  // `groups` may be empty (every box its own group); otherwise one entry per box.
  // Files the boxes on up to `threads` threads (0: the default).
  PairGrid(const std::vector<QualityBox>& boxes, const std::vector<uint32_t>& groups,
           unsigned threads = 0);

  // The number of pairs (i, j) of meeting boxes of different groups for which
  // accept(i, j) holds; accept is called at most once per pair, possibly from several
  // threads at once. Empty when that would take more than about `maxTests` box tests (boxes
  // so crowded that their cells hold many each: long edges fanning over a dense drawing).
  template <typename Accept>
  std::optional<size_t> count(Accept&& accept, unsigned threads,
                              uint64_t maxTests = UINT64_MAX) const;

  struct Entry {
    uint64_t cell;
    uint32_t group, box;
  };

private:
  static void sortEntries(Buffer<Entry>& entries, unsigned threads);
  struct Level;
  static void findCells(Level& level, unsigned threads);
  static void fillTable(Level& level, unsigned threads);
  // Chooses the base cell and the row height from the boxes and sets up the levels; false
  // when no box is finite.
  bool setUpLevels(const std::vector<QualityBox>& boxes);
  // Sorts each level's entries and builds its look-ups.
  void indexLevels(unsigned threads);
  struct Level {
    double side = 0;                  // width of a cell
    unsigned shift = 0, rowShift = 0; // of the base lattice's columns and rows, for a cell
    uint64_t columns = 0;
    Buffer<Entry> entries;        // sorted by cell, then group
    QualityBox bounds{};          // around the level's boxes
    std::vector<uint32_t> starts; // offsets of each distinct cell in entries, then size
    // Open-addressing table from a cell to its entries [begin, end), one memory access per
    // look-up; empty slots hold the cell EmptySlot.
    struct Slot {
      uint64_t cell;
      uint32_t begin, end;
    };
    static constexpr uint64_t EmptySlot = UINT64_MAX;
    std::vector<Slot> slots;
    // One bit per hash of a cell, at least eight per cell: most look-ups of an empty cell
    // stop at this small table instead of the slots.
    std::vector<uint64_t> occupied;
    bool find(uint64_t cell, uint32_t& begin, uint32_t& end) const;
  };

  // The last of the lines origin + k x step (k <= last) at or before v. The lines are those
  // doubles exactly, whatever the rounding of the first guess, so that the boxes' places on
  // the lattice agree with the coordinates on which side of a line they lie.
  static uint32_t lineOf(double v, double origin, double step, double per, uint32_t last) {
    uint32_t k = uint32_t(std::min(double(last), std::max(0.0, std::floor((v - origin) * per))));
    while (k < last && origin + double(k + 1) * step <= v)
      ++k;
    while (k > 0 && origin + double(k) * step > v)
      --k;
    return k;
  }
  // The last line before the end of [lo, hi), or lo's for a range of no extent.
  static uint32_t lineEnd(double lo, double hi, uint32_t first, double origin, double step,
                          double per, uint32_t last) {
    if (!(hi > lo)) return first;
    const uint32_t k = lineOf(hi, origin, step, per, last);
    return k > first && origin + double(k) * step == hi ? k - 1 : k;
  }
  // A box's first and last columns and rows on the base lattice, whose lines include those
  // of every level: a level's columns and rows are the lattice's shifted right.
  struct Lattice {
    uint32_t cx0, cx1, cy0, cy1;
  };
  Lattice latticeOf(const QualityBox& b) const {
    const uint32_t cx0 = lineOf(b.x0, x0_, base_, perBase_, LastLine),
                   cy0 = lineOf(b.y0, y0_, base_, perBase_, LastLine);
    return {cx0, lineEnd(b.x0, b.x1, cx0, x0_, base_, perBase_, LastLine), cy0,
            lineEnd(b.y0, b.y1, cy0, y0_, base_, perBase_, LastLine)};
  }
  static uint64_t cellAt(const Level& level, uint32_t cx, uint32_t cy) {
    return uint64_t(cy >> level.rowShift) * level.columns + (cx >> level.shift);
  }
  // The cell at a level of the lower-left corner of two boxes' intersection.
  uint64_t cornerCell(const Level& level, uint32_t a, uint32_t c) const {
    const Lattice &p = lattice_[a], &q = lattice_[c];
    return cellAt(level, std::max(p.cx0, q.cx0), std::max(p.cy0, q.cy0));
  }
  static constexpr uint32_t LastLine = 1u << 28;
  uint32_t groupOf(uint32_t box) const { return groups_.empty() ? box : groups_[box]; }
  static bool finite(const QualityBox& b) {
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
  }
  static constexpr uint8_t NotFiled = 255;
  // Whether [a0, a1) and [c0, c1) overlap, each range its one point when it has no extent.
  static bool overlap(double a0, double a1, double c0, double c1) {
    const bool aPoint = !(a1 > a0), cPoint = !(c1 > c0);
    if (aPoint && cPoint) return a0 == c0;
    if (aPoint) return c0 <= a0 && a0 < c1;
    if (cPoint) return a0 <= c0 && c0 < a1;
    return a0 < c1 && c0 < a1;
  }
  static bool meet(const QualityBox& a, const QualityBox& b) {
    return overlap(a.x0, a.x1, b.x0, b.x1) && overlap(a.y0, a.y1, b.y0, b.y1);
  }
  // Whether a box may meet one inside the closed `bounds`.
  static bool near(const QualityBox& a, const QualityBox& bounds) {
    return a.x0 <= bounds.x1 && bounds.x0 <= a.x1 && a.y0 <= bounds.y1 && bounds.y0 <= a.y1;
  }

  const std::vector<QualityBox>& boxes_;
  const std::vector<uint32_t>& groups_;
  Buffer<uint8_t> levelOf_;
  Buffer<Lattice> lattice_;
  std::vector<Level> levels_;
  double x0_ = 0, y0_ = 0, base_ = 1, perBase_ = 1; // perBase_ = 1 / base_, a first guess
};

template <typename Accept>
std::optional<size_t> PairGrid::count(Accept&& accept, unsigned threads, uint64_t maxTests) const {
  std::atomic<size_t> total{0};
  std::atomic<uint64_t> tested{0};
  constexpr size_t grain = 4096;
  // Tests are tallied in batches; true once the budget is spent.
  auto spent = [&](uint64_t& batch) {
    if (batch < (1u << 16)) return false;
    const uint64_t all = tested.fetch_add(batch) + batch;
    batch = 0;
    return all > maxTests;
  };
  // Pairs within each level's cells; a pair of one group's neighbours is skipped as a block,
  // since entries of a cell are sorted by group. The tests that takes are counted first, from
  // the cells' group sizes alone, so that a drawing too crowded to count gives up at once.
  for (const Level& level : levels_) {
    const size_t cells = level.starts.empty() ? 0 : level.starts.size() - 1;
    parallelFor(cells, grain, threads, [&](size_t b, size_t e) {
      uint64_t pairs = 0;
      for (size_t k = b; k < e; ++k) {
        const uint32_t begin = level.starts[k], end = level.starts[k + 1];
        for (uint32_t i = begin, next; i < end; i = next) {
          for (next = i + 1; next < end && level.entries[next].group == level.entries[i].group;)
            ++next;
          pairs += uint64_t(next - i) * (end - next);
        }
      }
      tested += pairs;
    });
  }
  if (tested.load() > maxTests) return std::nullopt;
  // The entries are shared out evenly rather than the cells, so that a crowded cell is worked
  // on by many threads.
  for (const Level& level : levels_) {
    parallelFor(level.entries.size(), grain, threads, [&](size_t b, size_t e) {
      size_t found = 0;
      size_t k = size_t(std::upper_bound(level.starts.begin(), level.starts.end(), uint32_t(b)) -
                        level.starts.begin()) -
                 1;
      uint32_t groupEnd = uint32_t(b);
      for (uint32_t i = uint32_t(b); i < e; ++i) {
        while (level.starts[k + 1] <= i)
          ++k;
        const uint32_t end = level.starts[k + 1];
        const Entry& p = level.entries[i];
        if (groupEnd <= i)
          for (groupEnd = i + 1; groupEnd < end && level.entries[groupEnd].group == p.group;)
            ++groupEnd;
        const QualityBox& a = boxes_[p.box];
        for (uint32_t j = groupEnd; j < end; ++j) {
          const Entry& q = level.entries[j];
          const QualityBox& c = boxes_[q.box];
          if (!meet(a, c)) continue;
          if (cornerCell(level, p.box, q.box) != p.cell) continue;
          if (accept(p.box, q.box)) ++found;
        }
      }
      total += found;
    });
  }
  // Each box against the boxes of every coarser level, in the cells it touches there.
  std::vector<uint32_t> occupied;
  for (uint32_t l = 0; l < levels_.size(); ++l)
    if (!levels_[l].entries.empty()) occupied.push_back(l);
  if (occupied.size() < 2) return total.load();
  parallelFor(boxes_.size(), grain, threads, [&](size_t b, size_t e) {
    size_t found = 0;
    uint64_t batch = 0;
    // The last cell looked up at each level: neighbouring boxes (siblings, numbered in a row)
    // mostly look up the same coarse cells.
    struct Seen {
      uint64_t cell = UINT64_MAX;
      uint32_t begin = 0, end = 0;
    };
    std::vector<Seen> seen(levels_.size());
    for (size_t s = b; s < e && !spent(batch) && tested.load(std::memory_order_relaxed) <= maxTests;
         ++s) {
      if (levelOf_[s] == NotFiled) continue;
      const QualityBox& a = boxes_[s];
      const uint32_t group = groupOf(uint32_t(s));
      for (uint32_t l : occupied) {
        if (l <= levelOf_[s]) continue;
        const Level& level = levels_[l];
        if (!near(a, level.bounds)) continue;
        const Lattice& at = lattice_[s];
        for (uint32_t row = at.cy0 >> level.rowShift; row <= at.cy1 >> level.rowShift; ++row)
          for (uint32_t cx = at.cx0 >> level.shift; cx <= at.cx1 >> level.shift; ++cx) {
            const uint64_t cell = uint64_t(row) * level.columns + cx;
            Seen& looked = seen[l];
            if (looked.cell != cell) {
              looked.cell = cell;
              if (!level.find(cell, looked.begin, looked.end)) looked.begin = looked.end = 0;
            }
            const uint32_t begin = looked.begin, end = looked.end;
            if (begin == end) continue;
            // Skip the box's own group, a block of the cell's group-sorted entries.
            const auto* first = level.entries.data() + begin;
            const auto* last = level.entries.data() + end;
            const auto* same0 = std::lower_bound(
                first, last, group, [](const Entry& x, uint32_t g) { return x.group < g; });
            const auto* same1 = std::upper_bound(
                same0, last, group, [](uint32_t g, const Entry& x) { return g < x.group; });
            const std::pair<const Entry*, const Entry*> ranges[2] = {{first, same0}, {same1, last}};
            batch += uint64_t((same0 - first) + (last - same1));
            for (const auto& range : ranges)
              for (const Entry* q = range.first; q != range.second; ++q) {
                const QualityBox& c = boxes_[q->box];
                if (!meet(a, c)) continue;
                if (cornerCell(level, uint32_t(s), q->box) != cell) continue;
                if (accept(uint32_t(s), q->box)) ++found;
              }
          }
      }
    }
    total += found;
    tested += batch;
  });
  if (tested.load() > maxTests) return std::nullopt;
  return total.load();
}

} // namespace kst::quality
