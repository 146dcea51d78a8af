#include "PairGrid.h"

#include <cassert>

namespace kst::quality {

namespace {

constexpr int maxLevels = 40;

uint64_t mix(uint64_t v) {
  v ^= v >> 33;
  v *= 0xff51afd7ed558ccdULL;
  v ^= v >> 33;
  return v;
}

} // namespace

bool PairGrid::Level::find(uint64_t cell, uint32_t& begin, uint32_t& end) const {
  if (slotCell.empty()) return false;
  const size_t mask = slotCell.size() - 1;
  for (size_t s = mix(cell) & mask;; s = (s + 1) & mask) {
    if (slotIndex[s] == UINT32_MAX) return false;
    if (slotCell[s] == cell) {
      begin = starts[slotIndex[s]];
      end = starts[slotIndex[s] + 1];
      return true;
    }
  }
}

PairGrid::PairGrid(const std::vector<QualityBox>& boxes, const std::vector<uint32_t>& groups)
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
    if (size > 0) smallest = std::min(smallest, size);
  }
  const double extent = std::max(x1 - x0_, y1 - y0_);
  if (!(extent >= 0)) return; // no finite box
  // The base cell: the smallest box, but no more than 2^26 cells across.
  double base = std::isfinite(smallest) ? smallest : extent;
  base = std::max(base, extent * 0x1p-26);
  if (!(base > 0)) base = 1;
  levels_.resize(maxLevels);
  for (int l = 0; l < maxLevels; ++l) {
    levels_[l].side = std::ldexp(base, l);
    levels_[l].columns = uint64_t(extent / levels_[l].side) + 1;
  }
  levelOf_.resize(boxes.size());
  for (size_t i = 0; i < boxes.size(); ++i) {
    const QualityBox& b = boxes[i];
    if (!finite(b)) {
      levelOf_[i] = notFiled;
      continue;
    }
    const double size = std::max(b.x1 - b.x0, b.y1 - b.y0);
    int l = 0;
    if (size > base) l = std::min(maxLevels - 1, int(std::ceil(std::log2(size / base))));
    while (l + 1 < maxLevels && levels_[l].side < size)
      ++l;
    levelOf_[i] = uint8_t(l);
    Level& level = levels_[l];
    const uint64_t c0 = cellOf(level, b.x0, b.y0), c1 = cellOf(level, b.x1, b.y0);
    const uint64_t c2 = cellOf(level, b.x0, b.y1), c3 = cellOf(level, b.x1, b.y1);
    const uint32_t g = groupOf(uint32_t(i));
    level.entries.push_back({c0, g, uint32_t(i)});
    if (c1 != c0) level.entries.push_back({c1, g, uint32_t(i)});
    if (c2 != c0) level.entries.push_back({c2, g, uint32_t(i)});
    if (c3 != c1 && c3 != c2) level.entries.push_back({c3, g, uint32_t(i)});
  }
  for (Level& level : levels_) {
    if (level.entries.empty()) continue;
    std::sort(level.entries.begin(), level.entries.end(), [](const Entry& a, const Entry& b) {
      return a.cell != b.cell     ? a.cell < b.cell
             : a.group != b.group ? a.group < b.group
                                  : a.box < b.box;
    });
    for (uint32_t i = 0; i < level.entries.size(); ++i)
      if (i == 0 || level.entries[i].cell != level.entries[i - 1].cell) level.starts.push_back(i);
    const uint32_t cells = uint32_t(level.starts.size());
    level.starts.push_back(uint32_t(level.entries.size()));
    size_t slots = 2;
    while (slots < 2 * size_t(cells))
      slots *= 2;
    level.slotCell.assign(slots, 0);
    level.slotIndex.assign(slots, UINT32_MAX);
    for (uint32_t k = 0; k < cells; ++k) {
      const uint64_t cell = level.entries[level.starts[k]].cell;
      size_t s = mix(cell) & (slots - 1);
      while (level.slotIndex[s] != UINT32_MAX)
        s = (s + 1) & (slots - 1);
      level.slotCell[s] = cell;
      level.slotIndex[s] = k;
    }
  }
}

} // namespace kst::quality
