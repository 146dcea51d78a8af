// Registration of the built-in glyphs. Drawing them is the renderer's business; here each
// glyph only needs a name and its fixed id.
#include <kestrin/Glyph.h>
#include <kestrin/PluginLister.h>

namespace kst {

#define KST_GLYPH(CLASS, NAME, ID, INFO)                                                           \
  class CLASS : public Glyph {                                                                     \
  public:                                                                                          \
    using Glyph::Glyph;                                                                            \
    KST_PLUGIN_INFORMATION(NAME, "Kestrin Team", "20/12/2026", INFO, "1.0", "2D")                  \
    int id() const override { return ID; }                                                         \
  };                                                                                               \
  KST_PLUGIN(CLASS)

KST_GLYPH(SquareGlyph, SquareGlyphName, SquareGlyphId, "A filled square")
KST_GLYPH(CircleGlyph, CircleGlyphName, CircleGlyphId, "A filled disc")
KST_GLYPH(WindowGlyph, WindowGlyphName, WindowGlyphId, "A framed rectangle with a title band")
KST_GLYPH(PolygonGlyph, PolygonGlyphName, PolygonGlyphId,
          "The node's \"viewPolygonCoords\" outline, filled")

#undef KST_GLYPH

} // namespace kst
