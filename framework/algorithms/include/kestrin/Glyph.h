// Glyph plug-ins: the shapes a node is drawn with. A node's ViewShape holds the id of its
// glyph's plug-in information, so glyph ids are fixed here and never change: they are in
// saved files. Ids and names are in kestrin/VisualProperties.h.
#pragma once

#include <kestrin/Plugin.h>
#include <kestrin/VisualProperties.h>

namespace kst {

class Glyph : public Plugin {
public:
  explicit Glyph(const PluginContext*) {}
  std::string category() const override { return "Glyph"; }
};

} // namespace kst
