#include <kestrin/TreeLayouts.h>

#include <algorithm>
#include <limits>

namespace kst {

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
    // The squarified row test without divisions: areas are taken in units of side^2, so a
    // row of total s, largest cell f and smallest a has the worst ratio max(f / s^2, s^2 / a)
    // = max(f a, s^4) / (s^2 a), and two such fractions compare by cross-multiplying.
    const double unit = scale / (side * side);
    const double first = weights[i] * unit;
    double sum = first;
    double worstNum = std::max(first * first, sum * sum * sum * sum), worstDen = sum * sum * first;
    size_t j = i + 1;
    for (; j < count; ++j) {
      const double a = weights[j] * unit;
      if (!(a > 0)) break;
      const double s = sum + a, s2 = s * s;
      const double num = std::max(first * a, s2 * s2), den = s2 * a;
      if (num * worstDen > worstNum * den) break;
      worstNum = num;
      worstDen = den;
      sum = s;
    }
    sum *= side * side;
    const bool last = j == count || !(weights[j] > 0);
    // The last row takes exactly what is left, so rounding does not leave a sliver.
    const double thickness =
        last ? (column ? free.w : free.h) : std::min(sum / side, column ? free.w : free.h);
    const double lengthPerWeight = side * scale / sum;
    double offset = 0;
    for (size_t k = i; k < j; ++k) {
      const double length = k + 1 == j ? side - offset : weights[k] * lengthPerWeight;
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
