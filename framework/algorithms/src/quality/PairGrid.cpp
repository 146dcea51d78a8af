/*
 * Files each finite box in a hierarchy of uniform grids, so that candidate pairs can later be
 * found by comparing only boxes that share a cell. The constructor picks the base cell size,
 * chooses a level per box, and counts before it fills so that threads write to separate ranges.
 * Each occupied level is then sorted, cut into cells and indexed by a hash table. `count` reads
 * these levels and looks up coarser cells through `Level::find`.
 */
#include "PairGrid.h"

#include <array>
#include <cassert>

namespace kst::quality {

namespace {

constexpr int maxLevels = 40;

// Folds high bits into the low ones, because the slot is taken from the low bits alone.
uint64_t mix(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return v;
}

// Ordering by cell makes each cell one contiguous range, and by group lets `count` skip a group as
// a block. The box number breaks ties, so the order is total.
bool before(const PairGrid::Entry& a, const PairGrid::Entry& b) {
  return a.cell != b.cell     ? a.cell < b.cell
         : a.group != b.group ? a.group < b.group
                              : a.box < b.box;
}

} // namespace

// Sorts chunks side by side, then merges neighbouring runs, pairs of runs side by side.
void PairGrid::sortEntries(std::vector<Entry>& entries, unsigned threads) {
  constexpr size_t run = 1 << 16;
  const size_t n = entries.size();
  // The merges rely on each chunk being one run that starts at a multiple of `run`.
  parallelFor(n, run, threads, [&](size_t b, size_t e) {
    std::sort(entries.begin() + b, entries.begin() + e, before);
  });
  std::vector<Entry> buffer(n);
  for (size_t width = run; width < n; width *= 2) {
    const size_t pairs = (n + 2 * width - 1) / (2 * width);
    parallelFor(pairs, 1, threads, [&](size_t b, size_t e) {
      for (size_t p = b; p < e; ++p) {
        // Clamping to n handles a short tail. With n = 140000 and width 65536, the second pair has
        // lo = 131072 and mid = hi = 140000, so the merge just copies it, which the swap requires.
        const size_t lo = p * 2 * width, mid = std::min(n, lo + width),
                     hi = std::min(n, lo + 2 * width);
        std::merge(entries.begin() + lo, entries.begin() + mid, entries.begin() + mid,
                   entries.begin() + hi, buffer.begin() + lo, before);
      }
    });
    entries.swap(buffer);
  }
}

// Probes linearly and ends at a free slot, which exists because the table is at most half full. On
// false, `begin` and `end` are untouched.
bool PairGrid::Level::find(uint64_t cell, uint32_t& begin, uint32_t& end) const {
  if (slotCell.empty()) return false;
  const size_t mask = slotCell.size() - 1;
  for (size_t s = mix(cell) & mask;; s = (s + 1) & mask) {
    // Cell 0 is a real cell, so only `slotIndex` can mark a slot as free.
    if (slotIndex[s] == UINT32_MAX) return false;
    if (slotCell[s] == cell) {
      begin = starts[slotIndex[s]];
      end = starts[slotIndex[s] + 1];
      return true;
    }
  }
}

// Keeps references to both vectors, which must outlive the grid and stay unchanged.
PairGrid::PairGrid(const std::vector<QualityBox>& boxes, const std::vector<uint32_t>& groups,
                   unsigned threads)
    : boxes_(boxes), groups_(groups) {
  assert((groups.empty() || groups.size() == boxes.size()) && "one group per box");
  assert(boxes.size() < UINT32_MAX && "boxes are numbered by 32 bits");
  if (boxes.size() < 2) return;
  double x1 = -HUGE_VAL, y1 = -HUGE_VAL, smallest = HUGE_VAL;
  x0_ = y0_ = HUGE_VAL;
  for (const QualityBox& b : boxes) {
    if (!finite(b)) continue;
    x0_ = std::min(x0_, b.x0), y0_ = std::min(y0_, b.y0);
    x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    const double size = std::max(b.x1 - b.x0, b.y1 - b.y0);
    // Points are left out, or they would pull the base cell down to zero.
    if (size > 0) smallest = std::min(smallest, size);
  }
  const double extent = std::max(x1 - x0_, y1 - y0_);
  if (!(extent >= 0)) return; // no finite box
  // The base cell: the smallest box, but no more than 2^26 cells across.
  double base = std::isfinite(smallest) ? smallest : extent;
  base = std::max(base, extent * 0x1p-26);
  // Reached when all finite boxes are one same point; a zero side would divide by zero in
  // `cellOf`.
  if (!(base > 0)) base = 1;
  levels_.resize(maxLevels);
  for (int l = 0; l < maxLevels; ++l) {
    levels_[l].side = std::ldexp(base, l);
    levels_[l].columns = uint64_t(extent / levels_[l].side) + 1;
  }
  // Level of each box: the first whose side is twice its size, so that most boxes lie in
  // one or two cells; counts per level and chunk, then each chunk files its boxes at its
  // own offsets, so that the entries come out in box order whatever the thread count.
  levelOf_.resize(boxes.size());
  constexpr size_t grain = 1 << 15;
  const size_t chunks = (boxes.size() + grain - 1) / grain;
  std::vector<std::array<uint32_t, maxLevels>> counts(chunks);
  // A box at most half a side wide spans no more than two columns and two rows, so its corners
  // name every cell it touches.
  auto cellsOf = [&](const Level& level, const QualityBox& b, uint64_t(&cells)[4]) {
    const uint64_t c0 = cellOf(level, b.x0, b.y0), c1 = cellOf(level, b.x1, b.y0);
    const uint64_t c2 = cellOf(level, b.x0, b.y1), c3 = cellOf(level, b.x1, b.y1);
    int k = 0;
    cells[k++] = c0;
    if (c1 != c0) cells[k++] = c1;
    if (c2 != c0) cells[k++] = c2;
    if (c3 != c1 && c3 != c2) cells[k++] = c3;
    return k;
  };
  parallelFor(boxes.size(), grain, threads, [&](size_t begin, size_t end) {
    auto& count = counts[begin / grain];
    count.fill(0);
    for (size_t i = begin; i < end; ++i) {
      const QualityBox& b = boxes[i];
      if (!finite(b)) {
        levelOf_[i] = NotFiled;
        continue;
      }
      const double size = 2 * std::max(b.x1 - b.x0, b.y1 - b.y0);
      int l = 0;
      if (size > base) l = std::min(maxLevels - 1, int(std::ceil(std::log2(size / base))));
      // Rounding in log2 may miss by one, so both loops settle the level against the real sides.
      // With base 1 and extent 3, size is 6 and the level is 3, of side 8.
      while (l + 1 < maxLevels && levels_[l].side < size)
        ++l;
      while (l > 0 && levels_[l - 1].side >= size)
        --l;
      levelOf_[i] = uint8_t(l);
      uint64_t cells[4];
      count[l] += uint32_t(cellsOf(levels_[l], b, cells));
    }
  });
  std::vector<std::array<uint32_t, maxLevels>> offsets(chunks);
  for (int l = 0; l < maxLevels; ++l) {
    uint32_t total = 0;
    // Running sums per level: chunk counts 5, 3, 4 give offsets 0, 5, 8 and total 12.
    for (size_t c = 0; c < chunks; ++c)
      offsets[c][l] = total, total += counts[c][l];
    levels_[l].entries.resize(total);
  }
  // Must use the same grain as the counting pass, since offsets are found by chunk number.
  parallelFor(boxes.size(), grain, threads, [&](size_t begin, size_t end) {
    auto& at = offsets[begin / grain];
    for (size_t i = begin; i < end; ++i) {
      if (levelOf_[i] == NotFiled) continue;
      Level& level = levels_[levelOf_[i]];
      uint64_t cells[4];
      const int k = cellsOf(level, boxes[i], cells);
      for (int c = 0; c < k; ++c)
        level.entries[at[levelOf_[i]]++] = {cells[c], groupOf(uint32_t(i)), uint32_t(i)};
    }
  });
  for (int l = 0; l < maxLevels; ++l) {
    Level& level = levels_[l];
    if (level.entries.empty()) continue;
    level.bounds = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (size_t i = 0; i < boxes.size(); ++i)
      if (levelOf_[i] == l) {
        const QualityBox& b = boxes[i];
        level.bounds = {std::min(level.bounds.x0, b.x0), std::min(level.bounds.y0, b.y0),
                        std::max(level.bounds.x1, b.x1), std::max(level.bounds.y1, b.y1)};
      }
    sortEntries(level.entries, threads);
    // Needs sorted entries: cells 3, 3, 7, 7, 7 give starts 0, 2, and the size 5 closes the last
    // range.
    for (uint32_t i = 0; i < level.entries.size(); ++i)
      if (i == 0 || level.entries[i].cell != level.entries[i - 1].cell) level.starts.push_back(i);
    const uint32_t cells = uint32_t(level.starts.size());
    level.starts.push_back(uint32_t(level.entries.size()));
    size_t slots = 2;
    // A power of two lets a mask replace the modulo; 3 cells get 8 slots.
    while (slots < 2 * size_t(cells))
      slots *= 2;
    level.slotCell.assign(slots, 0);
    level.slotIndex.assign(slots, UINT32_MAX);
    for (uint32_t k = 0; k < cells; ++k) {
      const uint64_t cell = level.entries[level.starts[k]].cell;
      // Must probe exactly as `find` does. Cells are distinct here, so no equality test is needed.
      size_t slot = mix(cell) & (slots - 1);
      while (level.slotIndex[slot] != UINT32_MAX)
        slot = (slot + 1) & (slots - 1);
      level.slotCell[slot] = cell;
      level.slotIndex[slot] = k;
    }
  }
}

} // namespace kst::quality
