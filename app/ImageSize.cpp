/*
 * Checks a typed picture size and limits a computed one, both to at most 16384 pixels a side.
 */
#include "ImageSize.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace kst::app {

std::string parseImageSize(const std::string& text, int& width, int& height) {
  std::istringstream in(text);
  char x = 0;
  long w = 0, h = 0;
  // eof() refuses anything after the height: "800x600" passes, "800x600px" does not.
  if (!(in >> w >> x >> h) || (x != 'x' && x != 'X') || !in.eof() || w < 1 || h < 1 || w > 16384 ||
      h > 16384)
    return "needs WIDTHxHEIGHT, each from 1 to 16384, not \"" + text + "\"";
  width = int(w);
  height = int(h);
  return {};
}

int automaticPictureSide(double pixels) {
  return int(std::clamp(std::ceil(pixels), 64.0, 16384.0));
}

} // namespace kst::app
