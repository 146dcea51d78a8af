#include "PairGrid.h"

#include <array>
#include <cassert>
#include <utility>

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

// A function object rather than a function, so that the sorts inline it.
struct Before {
  bool operator()(const PairGrid::Entry& a, const PairGrid::Entry& b) const {
    return a.cell != b.cell     ? a.cell < b.cell
           : a.group != b.group ? a.group < b.group
                                : a.box < b.box;
  }
};
constexpr Before before;

} // namespace

// Sample sort: splitters from an even sample cut the entries into buckets of about equal
// size, each chunk deals its entries into the buckets, then the buckets are sorted side by
// side. The order is total (a box has one entry per cell), so the result does not depend on
// the thread count.
void PairGrid::sortEntries(Buffer<Entry>& entries, unsigned threads) {
  const size_t n = entries.size();
  const size_t buckets = std::min<size_t>(256, 4 * threadCount(threads));
  if (n < (1 << 16) || buckets < 2) {
    std::sort(entries.begin(), entries.end(), before);
    return;
  }
  std::vector<Entry> splitters;
  const size_t samples = 32 * buckets;
  for (size_t k = 0; k < samples; ++k)
    splitters.push_back(entries[k * (n / samples)]);
  std::sort(splitters.begin(), splitters.end(), before);
  for (size_t b = 1; b < buckets; ++b)
    splitters[b - 1] = splitters[b * samples / buckets];
  splitters.resize(buckets - 1);
  constexpr size_t grain = 1 << 16;
  const size_t chunks = (n + grain - 1) / grain;
  Buffer<uint8_t> bucketOf(n);
  std::vector<size_t> at(chunks * buckets, 0); // per chunk and bucket: count, then offset
  parallelFor(n, grain, threads, [&](size_t b, size_t e) {
    size_t* count = at.data() + (b / grain) * buckets;
    for (size_t i = b; i < e; ++i) {
      const size_t k =
          size_t(std::upper_bound(splitters.begin(), splitters.end(), entries[i], before) -
                 splitters.begin());
      bucketOf[i] = uint8_t(k);
      ++count[k];
    }
  });
  std::vector<size_t> bucketStart(buckets + 1, 0);
  for (size_t k = 0, offset = 0; k < buckets; ++k) {
    bucketStart[k] = offset;
    for (size_t c = 0; c < chunks; ++c)
      offset += std::exchange(at[c * buckets + k], offset);
    bucketStart[k + 1] = offset;
  }
  Buffer<Entry> dealt(n);
  parallelFor(n, grain, threads, [&](size_t b, size_t e) {
    size_t* next = at.data() + (b / grain) * buckets;
    for (size_t i = b; i < e; ++i)
      dealt[next[bucketOf[i]]++] = entries[i];
  });
  parallelFor(buckets, 1, threads, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k)
      std::sort(dealt.begin() + ptrdiff_t(bucketStart[k]),
                dealt.begin() + ptrdiff_t(bucketStart[k + 1]), before);
  });
  entries.swap(dealt);
}

// The offset of each distinct cell in the sorted entries, found chunk by chunk.
void PairGrid::findCells(Level& level, unsigned threads) {
  const Buffer<Entry>& entries = level.entries;
  constexpr size_t grain = 1 << 16;
  const size_t n = entries.size(), chunks = (n + grain - 1) / grain;
  std::vector<uint32_t> first(chunks + 1, 0); // cells starting before each chunk
  auto starts = [&](size_t i) { return i == 0 || entries[i].cell != entries[i - 1].cell; };
  parallelFor(n, grain, threads, [&](size_t b, size_t e) {
    uint32_t found = 0;
    for (size_t i = b; i < e; ++i)
      found += starts(i);
    first[b / grain + 1] = found;
  });
  for (size_t c = 0; c < chunks; ++c)
    first[c + 1] += first[c];
  level.starts.resize(first[chunks] + 1);
  parallelFor(n, grain, threads, [&](size_t b, size_t e) {
    uint32_t k = first[b / grain];
    for (size_t i = b; i < e; ++i)
      if (starts(i)) level.starts[k++] = uint32_t(i);
  });
  level.starts.back() = uint32_t(n);
}

bool PairGrid::Level::find(uint64_t cell, uint32_t& begin, uint32_t& end) const {
  if (slots.empty()) return false;
  const uint64_t hash = mix(cell);
  const uint64_t bit = (hash >> 32) & (occupied.size() * 64 - 1);
  if (!(occupied[bit / 64] >> (bit % 64) & 1)) return false;
  const size_t mask = slots.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const Slot& slot = slots[s];
    if (slot.cell == cell) {
      begin = slot.begin;
      end = slot.end;
      return true;
    }
    if (slot.cell == EmptySlot) return false;
  }
}

// Fills the table side by side: a slot is claimed by swapping its cell in.
void PairGrid::fillTable(Level& level, unsigned threads) {
  const size_t cells = level.starts.size() - 1;
  size_t size = 2;
  while (size < 2 * cells)
    size *= 2;
  level.slots.assign(size, {Level::EmptySlot, 0, 0});
  level.occupied.assign(std::max<size_t>(1, size / 16), 0); // four bits per slot
  parallelFor(cells, 1 << 14, threads, [&](size_t b, size_t e) {
    for (size_t k = b; k < e; ++k) {
      const uint64_t cell = level.entries[level.starts[k]].cell;
      for (size_t s = mix(cell) & (size - 1);; s = (s + 1) & (size - 1)) {
        uint64_t empty = Level::EmptySlot;
        if (!std::atomic_ref<uint64_t>(level.slots[s].cell).compare_exchange_strong(empty, cell))
          continue;
        const uint64_t bit = (mix(cell) >> 32) & (level.occupied.size() * 64 - 1);
        std::atomic_ref<uint64_t>(level.occupied[bit / 64]).fetch_or(uint64_t(1) << (bit % 64));
        level.slots[s].begin = level.starts[k];
        level.slots[s].end = level.starts[k + 1];
        break;
      }
    }
  });
}

bool PairGrid::setUpLevels(const std::vector<QualityBox>& boxes) {
  double x1 = -HUGE_VAL, y1 = -HUGE_VAL, smallest = HUGE_VAL, flat = -HUGE_VAL, tall = -HUGE_VAL;
  x0_ = y0_ = HUGE_VAL;
  for (const QualityBox& b : boxes) {
    if (!finite(b)) continue;
    x0_ = std::min(x0_, b.x0), y0_ = std::min(y0_, b.y0);
    x1 = std::max(x1, b.x1), y1 = std::max(y1, b.y1);
    const double w = b.x1 - b.x0, h = b.y1 - b.y0, size = std::max(w, h);
    if (size > 0) smallest = std::min(smallest, size);
    (w >= h ? flat : tall) = std::max(w >= h ? flat : tall, h);
  }
  const double extent = std::max(x1 - x0_, y1 - y0_);
  if (!(extent >= 0)) return false; // no finite box
  // The base cell: the smallest box, but no more than 2^26 cells across, and a few units in
  // the last place of the coordinates, so that the cells' lines are distinct doubles.
  const double largest = std::max({std::abs(x0_), std::abs(y0_), std::abs(x1), std::abs(y1)});
  double base = std::isfinite(smallest) ? smallest : extent;
  base = std::max({base, extent * 0x1p-26, largest * 0x1p-50});
  if (!(base > 0)) base = 1;
  base_ = base, perBase_ = 1 / base;
  // The row height, base x 2^rowLevel: the tallest flat box, unless the boxes taller than that
  // would be filed in more rows in all than there are boxes.
  int rowLevel = maxLevels;
  if (flat >= 0) {
    rowLevel = 0;
    while (rowLevel < maxLevels && std::ldexp(base, rowLevel) < flat)
      ++rowLevel;
    const double rows = std::ldexp(base, rowLevel);
    if (tall > rows) {
      double filed = 0;
      for (const QualityBox& b : boxes)
        if (finite(b) && b.y1 - b.y0 > rows) filed += (b.y1 - b.y0) / rows + 2;
      if (filed > double(boxes.size())) rowLevel = maxLevels;
    }
  }
  const uint32_t lastColumn = lineOf(x1, x0_, base, perBase_, LastLine);
  levels_.resize(maxLevels);
  for (int l = 0; l < maxLevels; ++l) {
    Level& level = levels_[l];
    level.side = std::ldexp(base, l);
    level.shift = unsigned(std::min(l, 31));
    level.rowShift = unsigned(std::min({l, rowLevel, 31}));
    level.columns = uint64_t(lastColumn >> level.shift) + 1;
  }
  return true;
}

void PairGrid::indexLevels(unsigned threads) {
  int lowest = 0;
  while (lowest < maxLevels && levels_[lowest].entries.empty())
    ++lowest;
  for (int l = 0; l < maxLevels; ++l) {
    Level& level = levels_[l];
    if (level.entries.empty()) continue;
    sortEntries(level.entries, threads);
    findCells(level, threads);
    // The lowest occupied level is never looked up: it is coarser than no box.
    if (l == lowest) continue;
    fillTable(level, threads);
  }
}

PairGrid::PairGrid(const std::vector<QualityBox>& boxes, const std::vector<uint32_t>& groups,
                   unsigned threads)
    : boxes_(boxes), groups_(groups) {
  assert((groups.empty() || groups.size() == boxes.size()) && "one group per box");
  assert(boxes.size() < UINT32_MAX && "boxes are numbered by 32 bits");
  if (boxes.size() < 2) return;
  if (!setUpLevels(boxes)) return;
  const double base = base_;
  // Level of each box: the first whose side is twice its size, so that most boxes lie in
  // one or two cells; counts per level and chunk, then each chunk files its boxes at its
  // own offsets, so that the entries come out in box order whatever the thread count.
  levelOf_.resize(boxes.size());
  constexpr size_t grain = 1 << 15;
  const size_t chunks = (boxes.size() + grain - 1) / grain;
  std::vector<std::array<uint32_t, maxLevels>> counts(chunks);
  // Calls f(cell) for each cell box i touches at the level.
  lattice_.resize(boxes.size());
  auto forCells = [&](const Level& level, size_t i, auto&& f) {
    const Lattice& at = lattice_[i];
    for (uint32_t row = at.cy0 >> level.rowShift; row <= at.cy1 >> level.rowShift; ++row)
      for (uint32_t cx = at.cx0 >> level.shift; cx <= at.cx1 >> level.shift; ++cx)
        f(uint64_t(row) * level.columns + cx);
  };
  std::vector<std::array<QualityBox, maxLevels>> chunkBounds(chunks);
  parallelFor(boxes.size(), grain, threads, [&](size_t begin, size_t end) {
    auto& count = counts[begin / grain];
    count.fill(0);
    auto& bounds = chunkBounds[begin / grain];
    bounds.fill({HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL});
    for (size_t i = begin; i < end; ++i) {
      const QualityBox& b = boxes[i];
      if (!finite(b)) {
        levelOf_[i] = NotFiled;
        continue;
      }
      const double size = 2 * std::max(b.x1 - b.x0, b.y1 - b.y0);
      int l = 0;
      if (size > base) std::frexp(size / base, &l), l = std::min(maxLevels - 1, l);
      while (l + 1 < maxLevels && levels_[l].side < size)
        ++l;
      while (l > 0 && levels_[l - 1].side >= size)
        --l;
      levelOf_[i] = uint8_t(l);
      lattice_[i] = latticeOf(b);
      forCells(levels_[l], i, [&](uint64_t) { ++count[l]; });
      QualityBox& around = bounds[l];
      around = {std::min(around.x0, b.x0), std::min(around.y0, b.y0), std::max(around.x1, b.x1),
                std::max(around.y1, b.y1)};
    }
  });
  std::vector<std::array<uint32_t, maxLevels>> offsets(chunks);
  for (int l = 0; l < maxLevels; ++l) {
    uint32_t total = 0;
    for (size_t c = 0; c < chunks; ++c)
      offsets[c][l] = total, total += counts[c][l];
    levels_[l].entries.resize(total);
  }
  parallelFor(boxes.size(), grain, threads, [&](size_t begin, size_t end) {
    auto& at = offsets[begin / grain];
    for (size_t i = begin; i < end; ++i) {
      if (levelOf_[i] == NotFiled) continue;
      Level& level = levels_[levelOf_[i]];
      uint32_t& next = at[levelOf_[i]];
      forCells(level, i, [&](uint64_t cell) {
        level.entries[next++] = {cell, groupOf(uint32_t(i)), uint32_t(i)};
      });
    }
  });
  for (int l = 0; l < maxLevels; ++l) {
    Level& level = levels_[l];
    if (level.entries.empty()) continue;
    level.bounds = {HUGE_VAL, HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    for (const auto& bounds : chunkBounds) {
      const QualityBox& b = bounds[l];
      level.bounds = {std::min(level.bounds.x0, b.x0), std::min(level.bounds.y0, b.y0),
                      std::max(level.bounds.x1, b.x1), std::max(level.bounds.y1, b.y1)};
    }
  }
  indexLevels(threads);
}

} // namespace kst::quality
