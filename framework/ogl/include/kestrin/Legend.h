// A colour legend painted over a picture: what each colour of a colour mapping means.
#pragma once

#include <kestrin/ColorMapping.h>

#include <QSize>

class QPainter;

namespace kst {

// Paints `legend` in the top right corner of a picture `picture` pixels large, on a light
// panel: its title, then a swatch and a name per entry (categories), or the viridis bar
// with the range's ends (numbers). Text is never below 8 pixels; names too long for a
// third of the picture's width are elided. A legend without entries paints nothing.
void paintLegend(QPainter& painter, QSize picture, const ColorLegend& legend);

} // namespace kst
