// Figures of a picture as a reader sees it: the label texts of an SVG (their pixel sizes and
// boxes), and the drawing's extent and the share of dark ink in a raster copy of it.
#pragma once

#include <QImage>
#include <QRectF>
#include <QString>
#include <string>
#include <vector>

namespace kst::test {

struct PictureText {
  QString text;
  double pixels = 0; // font size
  QRectF box;        // measured with the font where a Qt GUI application runs
  // A word drawn glyph by glyph along a curve: each glyph's square (the box holds them).
  std::vector<QRectF> glyphs;
};

// The texts of an SVG file, each with its font size (its own or its group's) and the box it
// covers, placed through the translation of its group. Glyphs drawn one by one along a path
// (one character each, rotated) are joined back into their word by adjacency.
std::vector<PictureText> svgTexts(const QByteArray& svg);

struct PictureFigures {
  int legibleTexts = 0; // distinct texts of 8 pixels or more
  int smallTexts = 0;   // texts under 8 pixels
  int overlappingPairs = 0;
  double extentX = 0, extentY = 0; // share of each axis that the drawing spans
  double darkShare = 0;            // share of pixels darker than mid grey
};

// Pairs of boxes that overlap by more than a pixel each way.
int overlappingPairs(const std::vector<PictureText>& texts);

// Extent: the box of the pixels that differ from the corner pixel (the background).
void measureImage(const QImage& image, PictureFigures& figures);

PictureFigures measurePicture(const QByteArray& svg, const QImage& png);

} // namespace kst::test
