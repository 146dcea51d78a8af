// Glyph plug-ins: the shapes a node is drawn with. A node's "viewShape" holds the id of its
// glyph's plug-in information, so glyph ids are fixed here and never change: they are in
// saved files.
#pragma once

#include <kestrin/Plugin.h>

namespace kst {

enum GlyphId : int { SquareGlyphId = 0, CircleGlyphId = 1, WindowGlyphId = 2, PolygonGlyphId = 3 };

class Glyph : public Plugin {
public:
  explicit Glyph(const PluginContext*) {}
  std::string category() const override { return "Glyph"; }
};

// Names under which the glyphs are registered.
inline constexpr const char* SquareGlyphName = "2D - Square";
inline constexpr const char* CircleGlyphName = "2D - Circle";
inline constexpr const char* WindowGlyphName = "2D - Window";
inline constexpr const char* PolygonGlyphName = "2D - Polygon";

} // namespace kst
