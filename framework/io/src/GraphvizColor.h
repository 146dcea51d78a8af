// Graphviz's colour names and notations (X11 and SVG names, #RRGGBB[AA], HSV), as its own
// colour resolution reads them.
#pragma once

#include <kestrin/Types.h>

#include <string>

namespace kst::io {

// The colour that `text` names (the first of a colour list); false when it names none.
// Safe to call from any thread.
bool graphvizColor(const std::string& text, Color& color);

} // namespace kst::io
