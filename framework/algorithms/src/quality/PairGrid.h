// Candidate pairs among axis-aligned boxes of any sizes, from a hierarchy of uniform grids.
//
// Level L has square cells of side base x 2^L; a box is filed at the lowest level whose side
// is at least twice its larger extent, in the (at most four) cells it touches there. Two boxes that
// intersect share a cell at the coarser of their two levels: pairs of one level are met in
// their common cells, and each box looks up the few cells it touches on every coarser level
// that holds boxes. A pair is counted in one cell only, the one holding the lower-left corner
// of the boxes' intersection. Boxes of one group are never paired (the edges of one parent
// share it: in a star none of the fan's pairs is looked at). Sizes that differ by 2^40 or
// more are clamped to the extremes, which costs time, never figures. Boxes with a non-finite
// coordinate meet no other.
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
  struct Level {
    double side = 0;
    uint64_t columns = 0;
    std::vector<Entry> entries;   // sorted by cell, then group
    QualityBox bounds{};          // around the level's boxes
    std::vector<uint32_t> starts; // offsets of each distinct cell in entries, then size
    // Open-addressing table from a cell to its index in `starts`.
    std::vector<uint64_t> slotCell;
    std::vector<uint32_t> slotIndex;
    // Entries of cell index k are [starts[k], starts[k + 1]).
    bool find(uint64_t cell, uint32_t& begin, uint32_t& end) const;
  };

  uint64_t cellOf(const Level& level, double x, double y) const {
    const uint64_t cx = uint64_t(std::max(0.0, std::floor((x - x0_) / level.side)));
    const uint64_t cy = uint64_t(std::max(0.0, std::floor((y - y0_) / level.side)));
    return cy * level.columns + std::min(cx, level.columns - 1);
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
  // Pairs within each level, cell by cell; a pair of one group's neighbours is skipped as a
  // block, since entries of a cell are sorted by group.
  for (const Level& level : levels_) {
    const size_t cells = level.starts.empty() ? 0 : level.starts.size() - 1;
    parallelFor(cells, grain, threads, [&](size_t b, size_t e) {
      size_t found = 0;
      uint64_t batch = 0;
      for (size_t k = b; k < e && tested.load(std::memory_order_relaxed) <= maxTests; ++k) {
        const uint32_t begin = level.starts[k], end = level.starts[k + 1];
        uint32_t groupEnd = begin;
        for (uint32_t i = begin; i < end; ++i) {
          const Entry& p = level.entries[i];
          if (groupEnd <= i)
            for (groupEnd = i + 1; groupEnd < end && level.entries[groupEnd].group == p.group;)
              ++groupEnd;
          batch += end - groupEnd;
          if (spent(batch)) break;
          for (uint32_t j = groupEnd; j < end; ++j) {
            const Entry& q = level.entries[j];
            const QualityBox &a = boxes_[p.box], &c = boxes_[q.box];
            if (!meet(a, c)) continue;
            if (cellOf(level, std::max(a.x0, c.x0), std::max(a.y0, c.y0)) != p.cell) continue;
            if (accept(p.box, q.box)) ++found;
          }
        }
      }
      total += found;
      tested += batch;
    });
  }
  if (tested.load() > maxTests) return std::nullopt;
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
        const uint64_t c0 = cellOf(level, a.x0, a.y0), c1 = cellOf(level, a.x1, a.y0);
        const uint64_t c2 = cellOf(level, a.x0, a.y1), c3 = cellOf(level, a.x1, a.y1);
        const uint64_t touched[4] = {c0, c1, c2, c3};
        for (int t = 0; t < 4; ++t) {
          if ((t == 1 && c1 == c0) || (t >= 2 && c2 == c0) || (t == 3 && (c3 == c1 || c3 == c2)))
            continue;
          uint32_t begin, end;
          if (!level.find(touched[t], begin, end)) continue;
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
              if (cellOf(level, std::max(a.x0, c.x0), std::max(a.y0, c.y0)) != touched[t]) continue;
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
