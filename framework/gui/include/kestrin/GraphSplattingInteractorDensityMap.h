// The density image behind the graph splatting interactor.
//
// Each point (widget pixels) is splatted as a Gaussian kernel of standard deviation
// radius / 3 that falls to zero at `radius` pixels (a little further, by up to two grid
// cells, from the interpolation below), weighted by its weight; the sum is normalised by
// its maximum over the image and mapped through a colour scale to a translucent image
// (premultiplied ARGB) the size of the viewport. Zero density is fully transparent.
//
// Choices for speed (1e5 points in a 1280x800 viewport well under 100 ms on one core):
// points are accumulated bilinearly into a grid of cells of radius / 6 pixels (at least one
// pixel), the grid is blurred with the separable kernel, and the image samples the blurred
// grid bilinearly. Points up to `radius` outside the viewport still count, so the map has no
// seam at the edges. Points with a weight that is not positive and finite are skipped.
//
// The colour scales grow in lightness and in opacity with the density, so a denser place
// is both brighter and more opaque on any background.
#pragma once

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <vector>

namespace kst {

enum class SplatColorScale { Heat, Ocean, Grey };

struct DensityMapParameters {
  double radius = 24; // pixels, > 0
  SplatColorScale scale = SplatColorScale::Heat;
  int maxAlpha = 200; // opacity of the densest place, 0..255
};

// Names of the scales, in enum order, for menus and settings.
QStringList splatColorScaleNames();

// The image for `points` (and `weights`, one per point, or empty for weight 1).
QImage renderDensityMap(const std::vector<QPointF>& points, const std::vector<float>& weights,
                        QSize size, const DensityMapParameters& parameters);

// The colour of normalised density t in [0, 1], premultiplied, as the map draws it.
QRgb densityColor(double t, const DensityMapParameters& parameters);

} // namespace kst
