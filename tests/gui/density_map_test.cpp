// The splat density image: kernel shape, weights, edges of the viewport, colour scales.
#include <kestrin/GraphSplattingInteractorDensityMap.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kst;

namespace {

// Premultiplied lightness: what the map adds over a black background.
double light(QRgb c) {
  // The factors sum to 1, so opaque white gives 255 and a fully transparent pixel 0.
  return 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
}

TEST(DensityMap, OnePointIsARoundKernelOfTheGivenRadius) {
  DensityMapParameters parameters;
  parameters.radius = 20;
  // The half offsets put the point at the middle of pixel (50, 40), which makes the mirrored
  // samples below equally far from it. The empty weight list still lets the point count.
  const QImage image = renderDensityMap({QPointF(50.5, 40.5)}, {}, QSize(100, 80), parameters);
  ASSERT_EQ(image.size(), QSize(100, 80));
  const QRgb centre = image.pixel(50, 40);
  EXPECT_NEAR(qAlpha(centre), parameters.maxAlpha, 6) << "the densest place";
  // Symmetric, falling off with distance, and nothing beyond the radius.
  for (int d : {5, 10, 15}) {
    const double l = light(image.pixel(50 + d, 40));
    EXPECT_NEAR(l, light(image.pixel(50 - d, 40)), 6) << d;
    EXPECT_NEAR(l, light(image.pixel(50, 40 + d)), 6) << d;
    // Compares with the sample 5 pixels nearer the centre, so d = 10 sets x = 60 against x = 55.
    EXPECT_LT(l, light(image.pixel(50 + d - 5, 40))) << d;
  }
  // Zero from the radius plus the grid's two cells of interpolation on.
  for (int d : {28, 30, 40}) {
    EXPECT_EQ(qAlpha(image.pixel(50 + d, 40)), 0) << d;
    EXPECT_EQ(qAlpha(image.pixel(50, 40 - d)), 0) << d;
  }
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(DensityMap, EmptyInputsGiveATransparentImage) {
  DensityMapParameters parameters;
  // A size without width yields a null image, not an empty one.
  EXPECT_TRUE(renderDensityMap({}, {}, QSize(0, 10), parameters).isNull());
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // Covers zero, negative, NaN and infinite weights, plus a point with a NaN coordinate. None may
  // leave a trace, so every pixel has to be exactly 0.
  for (const auto& weights : {std::vector<float>{0, -1, nan}, std::vector<float>{inf, 0, 0}}) {
    const QImage image = renderDensityMap({QPointF(10, 10), QPointF(20, 20), QPointF(nan, 5)},
                                          weights, QSize(40, 40), parameters);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x)
        ASSERT_EQ(image.pixel(x, y), 0u) << x << "," << y;
  }
  const QImage far = renderDensityMap({QPointF(-500, 10)}, {}, QSize(40, 40), parameters);
  EXPECT_EQ(qAlpha(far.pixel(0, 10)), 0);
}

TEST(DensityMap, PointsJustOutsideTheViewportStillShow) {
  DensityMapParameters parameters;
  parameters.radius = 16;
  // The first point lies 6 pixels left of the image, but its radius of 16 reaches x = 10, so the
  // edge pixel must be coloured. Dropping points by position alone would lose it.
  const QImage image =
      renderDensityMap({QPointF(-6, 20), QPointF(30, 20)}, {}, QSize(40, 40), parameters);
  EXPECT_GT(qAlpha(image.pixel(0, 20)), 0);
}

TEST(DensityMap, WeightsScaleTheContribution) {
  DensityMapParameters parameters;
  parameters.radius = 10;
  const std::vector<QPointF> points{QPointF(20, 30), QPointF(80, 30)};
  const QImage even = renderDensityMap(points, {1, 1}, QSize(100, 60), parameters);
  // Equal weights must give identical pixels, which shows that the later difference comes from the
  // weight and not from the position.
  EXPECT_EQ(even.pixel(20, 30), even.pixel(80, 30));
  const QImage heavy = renderDensityMap(points, {1, 4}, QSize(100, 60), parameters);
  // The margin of 20 keeps rounding from passing as a real difference.
  EXPECT_GT(light(heavy.pixel(80, 30)), light(heavy.pixel(20, 30)) + 20);
}

TEST(DensityMap, ColourScalesGrowInLightnessAndOpacity) {
  for (SplatColorScale scale :
       {SplatColorScale::Heat, SplatColorScale::Ocean, SplatColorScale::Grey}) {
    DensityMapParameters parameters;
    parameters.scale = scale;
    EXPECT_EQ(densityColor(0, parameters), 0u);
    double previousLight = 0;
    int previousAlpha = 0;
    for (int k = 1; k <= 100; ++k) {
      const QRgb c = densityColor(k / 100.0, parameters);
      // Lightness must rise at each of the 100 steps, so a denser place never looks darker, while
      // opacity may stay level. The start value of 0 makes even the first step brighter than
      // black.
      EXPECT_GT(light(c), previousLight) << int(scale) << " at " << k;
      EXPECT_GE(qAlpha(c), previousAlpha);
      EXPECT_LE(qRed(c), qAlpha(c)) << "premultiplied";
      previousLight = light(c);
      previousAlpha = qAlpha(c);
    }
  }
  EXPECT_EQ(splatColorScaleNames().size(), 3);
}

} // namespace
