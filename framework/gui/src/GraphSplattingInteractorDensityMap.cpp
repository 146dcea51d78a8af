/*
 * Turns weighted points into a transparent colour picture of their density, relative to the
 * densest visible spot. renderDensityMap drives the steps on one local DensityGrid: makeGrid sizes
 * it with a margin, accumulate spreads the points onto it, blur widens them to the radius,
 * visibleMaximum finds the peak and paintGrid interpolates cells into pixels. The order matters,
 * because the peak has to be taken from blurred values and paintGrid divides by it. Colours come
 * from densityColor, which blends the fixed stops of the chosen scale.
 */
#include "kestrin/GraphSplattingInteractorDensityMap.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace kst {

namespace {

struct Stop {
  // Position on the scale after densityColor's square root, rising from 0 to 1; the colour parts
  // run from 0 to 255, not yet multiplied by alpha.
  double at;
  double r, g, b;
};

// Lightness grows along every scale.
constexpr std::array<Stop, 4> heatStops{
    {{0.0, 60, 0, 110}, {0.35, 200, 20, 60}, {0.7, 255, 140, 0}, {1.0, 255, 240, 150}}};
constexpr std::array<Stop, 4> oceanStops{
    {{0.0, 10, 30, 90}, {0.35, 20, 100, 170}, {0.7, 60, 180, 210}, {1.0, 210, 245, 255}}};
constexpr std::array<Stop, 4> greyStops{
    {{0.0, 40, 40, 40}, {0.35, 115, 115, 115}, {0.7, 190, 190, 190}, {1.0, 255, 255, 255}}};

const std::array<Stop, 4>& stops(SplatColorScale scale) {
  switch (scale) {
  case SplatColorScale::Ocean:
    return oceanStops;
  case SplatColorScale::Grey:
    return greyStops;
  case SplatColorScale::Heat:
    break;
  }
  // Outside the switch, so that a value matching no enumerator still gets a scale.
  return heatStops;
}

constexpr int lutSize = 1024;

} // namespace

QStringList splatColorScaleNames() {
  return {QCoreApplication::translate("GraphSplattingInteractor", "Heat"),
          QCoreApplication::translate("GraphSplattingInteractor", "Ocean"),
          QCoreApplication::translate("GraphSplattingInteractor", "Grey")};
}

// Returns a premultiplied colour. With t = 0.25 on the heat scale and maxAlpha 255, s is 0.5,
// which lies between the stops 0.35 and 0.7, so f is about 0.43 and the result is (112, 36, 17)
// with alpha 128.
QRgb densityColor(double t, const DensityMapParameters& parameters) {
  t = std::clamp(t, 0.0, 1.0);
  if (t <= 0) return qRgba(0, 0, 0, 0);
  // The square root spreads the low densities, where most of a graph's area is.
  const double s = std::sqrt(t);
  const auto& scale = stops(parameters.scale);
  size_t k = 1;
  // Stops at the last index at the latest, so s = 1 blends fully to the final stop and k never
  // leaves the array.
  while (k + 1 < scale.size() && scale[k].at < s)
    ++k;
  const Stop& lo = scale[k - 1];
  const Stop& hi = scale[k];
  const double f = (s - lo.at) / (hi.at - lo.at);
  const double alpha = std::clamp(parameters.maxAlpha, 0, 255) * s;
  auto channel = [&](double a, double b) {
    return int(std::lround((a + (b - a) * f) * alpha / 255.0));
  };
  return qRgba(channel(lo.r, hi.r), channel(lo.g, hi.g), channel(lo.b, hi.b),
               int(std::lround(alpha)));
}

namespace {

// A grid of cells of `cell` pixels with `pad` cells of margin around the image; cell i's
// centre is at pixel (i - pad + 0.5) * cell.
struct DensityGrid {
  double cell;
  int pad, cellsX, cellsY, gw, gh;
  std::vector<float> values;
};

// A cell is a sixth of the radius but at least one pixel, so the kernel stays a few cells wide
// however large the radius is. Radius 30 on 800 x 600 pixels gives cells of 5, a pad of 7 and a
// grid of 174 x 134. The margin lets points just outside the image still spread into it.
DensityGrid makeGrid(QSize size, double radius) {
  DensityGrid grid;
  grid.cell = std::max(1.0, radius / 6);
  grid.pad = int(std::ceil(radius / grid.cell)) + 1;
  grid.cellsX = int(std::ceil(size.width() / grid.cell));
  grid.cellsY = int(std::ceil(size.height() / grid.cell));
  grid.gw = grid.cellsX + 2 * grid.pad;
  grid.gh = grid.cellsY + 2 * grid.pad;
  grid.values.assign(size_t(grid.gw) * grid.gh, 0.f);
  return grid;
}

// Bilinear accumulation of each point's weight onto the four nearest cell centres.
void accumulate(DensityGrid& grid, const std::vector<QPointF>& points,
                const std::vector<float>& weights) {
  const double cell = grid.cell;
  const int pad = grid.pad, gw = grid.gw, gh = grid.gh;
  for (size_t p = 0; p < points.size(); ++p) {
    const float w = weights.empty() ? 1.f : weights[p];
    if (!(w > 0) || !std::isfinite(w)) continue;
    // Inverts the cell centre formula: with cells of 5 and a pad of 7, pixel 0 gives u = 6.5,
    // shared equally by cells 6 and 7.
    const double u = points[p].x() / cell + pad - 0.5;
    const double v = points[p].y() / cell + pad - 0.5;
    // Tested before the conversion to int; the upper bounds keep the right and lower neighbours
    // written below inside the grid.
    if (!(u >= 0 && v >= 0 && u < gw - 1 && v < gh - 1)) continue; // also drops NaN
    const int i = int(u), j = int(v);
    const float fx = float(u - i), fy = float(v - j);
    float* row = &grid.values[size_t(j) * gw + i];
    row[0] += w * (1 - fx) * (1 - fy);
    row[1] += w * fx * (1 - fy);
    row[gw] += w * (1 - fx) * fy;
    row[gw + 1] += w * fx * fy;
  }
}

// Separable Gaussian, sigma = radius / 3, lowered by its value at the radius so that it
// reaches zero there instead of ending in a visible step.
void blur(DensityGrid& grid, double radius) {
  const double cell = grid.cell;
  const int gw = grid.gw, gh = grid.gh;
  const double sigma = radius / 3 / cell;
  const double reach = radius / cell;
  const int half = int(std::ceil(reach));
  // Sigma is a third of the reach, so this is exp(-4.5), about 0.011. The kernel is not
  // normalised, since paintGrid scales by the maximum anyway.
  const double floor = std::exp(-(reach * reach) / (2 * sigma * sigma));
  std::vector<float> kernel(size_t(2 * half + 1));
  for (int k = -half; k <= half; ++k)
    kernel[size_t(k + half)] =
        float(std::max(0.0, std::exp(-(k * k) / (2 * sigma * sigma)) - floor));
  std::vector<float> tmp(grid.values.size(), 0.f);
  for (int y = 0; y < gh; ++y) {
    const float* src = &grid.values[size_t(y) * gw];
    float* dst = &tmp[size_t(y) * gw];
    for (int x = 0; x < gw; ++x) {
      if (src[x] == 0) continue;
      // Clips the kernel at the row's ends, so nothing spills into the neighbouring row.
      const int k0 = std::max(-half, -x), k1 = std::min(half, gw - 1 - x);
      for (int k = k0; k <= k1; ++k)
        dst[x + k] += src[x] * kernel[size_t(k + half)];
    }
  }
  // The vertical pass adds into the grid, so the unblurred values must go first; tmp holds the
  // horizontal result.
  std::fill(grid.values.begin(), grid.values.end(), 0.f);
  for (int y = 0; y < gh; ++y) {
    const int k0 = std::max(-half, -y), k1 = std::min(half, gh - 1 - y);
    const float* src = &tmp[size_t(y) * gw];
    for (int k = k0; k <= k1; ++k) {
      float* dst = &grid.values[size_t(y + k) * gw];
      const float c = kernel[size_t(k + half)];
      for (int x = 0; x < gw; ++x)
        dst[x] += src[x] * c;
    }
  }
}

// The largest density the image can show.
float visibleMaximum(const DensityGrid& grid) {
  float maximum = 0;
  // Includes one margin cell on each side, because border pixels interpolate with it. Denser spots
  // farther out are ignored, so they do not dim the picture.
  for (int y = grid.pad - 1; y <= grid.pad + grid.cellsY && y < grid.gh; ++y)
    for (int x = grid.pad - 1; x <= grid.pad + grid.cellsX && x < grid.gw; ++x)
      maximum = std::max(maximum, grid.values[size_t(y) * grid.gw + x]);
  return maximum;
}

// Interpolates the grid bilinearly at every pixel and colours it through a lookup table.
void paintGrid(QImage& image, const DensityGrid& grid, float maximum,
               const DensityMapParameters& parameters) {
  const QSize size = image.size();
  const double cell = grid.cell;
  const int pad = grid.pad, gw = grid.gw;
  // One entry more than lutSize, so that the maximum itself has an entry; this also keeps the
  // square root out of the pixel loop.
  std::array<QRgb, lutSize + 1> lut;
  for (int k = 0; k <= lutSize; ++k)
    lut[size_t(k)] = densityColor(double(k) / lutSize, parameters);

  // Column positions are the same in every row, so they are computed once.
  std::vector<int> cellX(size_t(size.width()));
  std::vector<float> fracX(size_t(size.width()));
  for (int x = 0; x < size.width(); ++x) {
    const double u = (x + 0.5) / cell + pad - 0.5;
    cellX[size_t(x)] = int(u);
    fracX[size_t(x)] = float(u - int(u));
  }
  const float toLut = lutSize / maximum;
  for (int y = 0; y < size.height(); ++y) {
    const double v = (y + 0.5) / cell + pad - 0.5;
    const int j = int(v);
    const float fy = float(v - j);
    const float* r0 = &grid.values[size_t(j) * gw];
    const float* r1 = r0 + gw;
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      const int i = cellX[size_t(x)];
      const float fx = fracX[size_t(x)];
      const float top = r0[i] + (r0[i + 1] - r0[i]) * fx;
      const float bottom = r1[i] + (r1[i + 1] - r1[i]) * fx;
      const float d = top + (bottom - top) * fy;
      out[x] = lut[size_t(std::clamp(int(d * toLut + 0.5f), 0, lutSize))];
    }
  }
}

} // namespace

QImage renderDensityMap(const std::vector<QPointF>& points, const std::vector<float>& weights,
                        QSize size, const DensityMapParameters& parameters) {
  assert((weights.empty() || weights.size() == points.size()) && "one weight per point");
  assert(parameters.radius > 0 && "the splat radius must be positive");
  if (size.width() <= 0 || size.height() <= 0) return QImage();
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  if (points.empty()) return image;

  const double radius = std::max(parameters.radius, 0.5);
  DensityGrid grid = makeGrid(size, radius);
  accumulate(grid, points, weights);
  blur(grid, radius);
  const float maximum = visibleMaximum(grid);
  // Nothing visible, for example when all weights are zero: the image stays transparent and
  // paintGrid never divides by zero.
  if (!(maximum > 0)) return image;
  paintGrid(image, grid, maximum, parameters);
  return image;
}

} // namespace kst
