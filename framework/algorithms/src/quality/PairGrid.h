// Candidate pairs among axis-aligned boxes of any sizes, from a hierarchy of uniform grids.
//
// Level L has cells of width base x 2^L, square but never taller than a row height common to
// all levels: twice the height of the tallest box that is not taller than wide, so that a long
// flat box (the edge from a parent to a far child in a layered drawing) gets cells about as
// tall as itself rather than as tall as it is long, cells that would hold every box of the
// layers above and below. A box is filed at the lowest level whose width is at least twice
// its larger extent, in the cells it touches there (at most four, unless it is taller than
// half a row). Two boxes that intersect share a cell at the coarser of their two levels:
// pairs of one level are met in their common cells, and each box looks up the few cells it
// touches on every coarser level that holds boxes. A pair is counted in one cell only, the
// one holding the lower-left corner of the boxes' intersection. Boxes of one group are never
// paired (the edges of one parent share it: in a star none of the fan's pairs is looked at).
// Sizes that differ by 2^40 or more are clamped to the extremes, which costs time, never
// figures. Boxes with a non-finite coordinate meet no other.
#pragma once

#include <kestrin/LayoutQuality.h>
#include <kestrin/Parallel.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

namespace kst::quality {

class PairGrid {
public:
  // `groups` may be empty (every box its own group); otherwise one entry per box.
  // Files the boxes on up to `threads` threads (0: the default).
  PairGrid(const std::vector<QualityBox>& boxes, const std::vector<uint32_t>& groups,
           unsigned threads = 0);

  // The number of pairs (i, j) of intersecting boxes (closed) of different groups for which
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
  static void sortEntries(std::vector<Entry>& entries, unsigned threads);
  struct Level;
  static void findCells(Level& level, unsigned threads);
  static void fillTable(Level& level, unsigned threads);
  struct Level {
    double side = 0, height = 0;       // of a cell
    double perSide = 0, perHeight = 0; // their inverses: a product is cheaper than a quotient
    uint64_t columns = 0;
    std::vector<Entry> entries;   // sorted by cell, then group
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
    bool find(uint64_t cell, uint32_t& begin, uint32_t& end) const;
  };

  uint64_t columnOf(const Level& level, double x) const {
    const uint64_t cx = uint64_t(std::max(0.0, std::floor((x - x0_) * level.perSide)));
    return std::min(cx, level.columns - 1);
  }
  uint64_t rowOf(const Level& level, double y) const {
    return uint64_t(std::max(0.0, std::floor((y - y0_) * level.perHeight)));
  }
  uint64_t cellOf(const Level& level, double x, double y) const {
    return rowOf(level, y) * level.columns + columnOf(level, x);
  }
  uint32_t groupOf(uint32_t box) const { return groups_.empty() ? box : groups_[box]; }
  static bool finite(const QualityBox& b) {
    return std::isfinite(b.x0) && std::isfinite(b.y0) && std::isfinite(b.x1) && std::isfinite(b.y1);
  }
  static constexpr uint8_t NotFiled = 255;
  static bool meet(const QualityBox& a, const QualityBox& b) {
    return a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  }

  const std::vector<QualityBox>& boxes_;
  const std::vector<uint32_t>& groups_;
  std::vector<uint8_t> levelOf_;
  std::vector<Level> levels_;
  double x0_ = 0, y0_ = 0;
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
          if (cellOf(level, std::max(a.x0, c.x0), std::max(a.y0, c.y0)) != p.cell) continue;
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
    for (size_t s = b; s < e && !spent(batch) && tested.load(std::memory_order_relaxed) <= maxTests;
         ++s) {
      if (levelOf_[s] == NotFiled) continue;
      const QualityBox& a = boxes_[s];
      const uint32_t group = groupOf(uint32_t(s));
      for (uint32_t l : occupied) {
        if (l <= levelOf_[s]) continue;
        const Level& level = levels_[l];
        if (!meet(a, level.bounds)) continue;
        const uint64_t cx0 = columnOf(level, a.x0), cx1 = columnOf(level, a.x1);
        const uint64_t cy0 = rowOf(level, a.y0), cy1 = rowOf(level, a.y1);
        for (uint64_t row = cy0; row <= cy1; ++row)
          for (uint64_t cx = cx0; cx <= cx1; ++cx) {
            const uint64_t cell = row * level.columns + cx;
            uint32_t begin, end;
            if (!level.find(cell, begin, end)) continue;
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
                if (cellOf(level, std::max(a.x0, c.x0), std::max(a.y0, c.y0)) != cell) continue;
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
