// Small value types carried by the visual properties: colours, 3-D points and sizes.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace kst {

// Four 8-bit channels; a default colour is opaque black, since alpha starts at 255. Arguments
// convert to uint8_t before they are stored, so a computed 256 wraps to 0 instead of saturating:
// clamp before constructing.
struct Color {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  constexpr Color() = default;
  constexpr Color(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha = 255)
      : r(red), g(green), b(blue), a(alpha) {}
  constexpr uint8_t getR() const { return r; }
  constexpr uint8_t getG() const { return g; }
  constexpr uint8_t getB() const { return b; }
  constexpr uint8_t getA() const { return a; }
  friend constexpr bool operator==(const Color&, const Color&) = default;
};

struct Coord {
  float x = 0, y = 0, z = 0;
  constexpr Coord() = default;
  // Leaving out z puts the point in the plane z = 0.
  constexpr Coord(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  constexpr float getX() const { return x; }
  constexpr float getY() const { return y; }
  constexpr float getZ() const { return z; }
  constexpr Coord operator+(const Coord& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Coord operator-(const Coord& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Coord operator*(float s) const { return {x * s, y * s, z * s}; }
  Coord& operator+=(const Coord& o) { return *this = *this + o; }
  // Euclidean length: (3, 4, 0) gives sqrt(25) = 5. The squares are summed as floats, so
  // components near 1e20 can overflow to infinity.
  float norm() const { return std::sqrt(x * x + y * y + z * z); }
  // Exact, without tolerance: rounding makes points differ, and a NaN component makes a point
  // unequal to itself.
  friend constexpr bool operator==(const Coord&, const Coord&) = default;
};

// Width, height and depth of a node's box.
struct Size {
  // Defaults to a unit box, where Coord defaults to zero; negative extents are stored as given.
  float w = 1, h = 1, d = 1;
  constexpr Size() = default;
  constexpr Size(float width, float height, float depth = 1) : w(width), h(height), d(depth) {}
  constexpr float getW() const { return w; }
  constexpr float getH() const { return h; }
  constexpr float getD() const { return d; }
  friend constexpr bool operator==(const Size&, const Size&) = default;
};

using CoordVector = std::vector<Coord>;
using DoubleVector = std::vector<double>;

} // namespace kst
