#include <kestrin/TreeLayouts.h>

#include <algorithm>
#include <limits>

namespace kst {

namespace {

// Worst aspect ratio of a row of total area `sum` along a side of length `side`, whose
// largest cell has area `largest` and smallest `smallest`.
double worstRatio(double largest, double smallest, double sum, double side) {
  const double s2 = sum * sum, side2 = side * side;
  return std::max(side2 * largest / s2, s2 / (side2 * smallest));
}

} // namespace

void squarify(const TreemapRect& area, const double* weights, size_t count, TreemapRect* out) {
  if (count == 1) { // an only child (chains): its parent's whole area, or nothing
    const bool filled = weights[0] > 0 && area.w > 0 && area.h > 0;
    out[0] = filled ? area : TreemapRect{area.x, area.y, 0.0, 0.0};
    return;
  }
  double total = 0;
  for (size_t i = 0; i < count; ++i)
    total += weights[i];
  TreemapRect free = area;
  const double scale = total > 0 ? area.w * area.h / total : 0.0;
  size_t i = 0;
  while (i < count) {
    if (!(weights[i] * scale > 0) || !(free.w > 0) || !(free.h > 0)) break;
    const bool column = free.w >= free.h; // the row runs along the shorter side
    const double side = column ? free.h : free.w;
    const double first = weights[i] * scale;
    double sum = first;
    double worst = worstRatio(first, first, sum, side);
    size_t j = i + 1;
    for (; j < count; ++j) {
      const double a = weights[j] * scale;
      if (!(a > 0)) break;
      const double ratio = worstRatio(first, a, sum + a, side);
      if (ratio > worst) break;
      worst = ratio;
      sum += a;
    }
    const bool last = j == count || !(weights[j] > 0);
    // The last row takes exactly what is left, so rounding does not leave a sliver.
    const double thickness =
        last ? (column ? free.w : free.h) : std::min(sum / side, column ? free.w : free.h);
    double offset = 0;
    for (size_t k = i; k < j; ++k) {
      const double length = k + 1 == j ? side - offset : side * (weights[k] * scale) / sum;
      if (column) // a column at the left, filled from the top down
        out[k] = {free.x, free.y + free.h - offset - length, thickness, length};
      else // a strip along the top, filled from left to right
        out[k] = {free.x + offset, free.y + free.h - thickness, length, thickness};
      offset += length;
    }
    if (column) {
      free.x += thickness;
      free.w -= thickness;
    } else {
      free.h -= thickness;
    }
    free.w = std::max(free.w, 0.0);
    free.h = std::max(free.h, 0.0);
    i = j;
  }
  for (; i < count; ++i)
    out[i] = {free.x, free.y, 0.0, 0.0};
}

} // namespace kst
