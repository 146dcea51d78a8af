// Label placement and drawing, shared by both renderers (the OpenGL one paints labels with a
// QPainter on its framebuffer).
#pragma once

class QPainter;

namespace kst {

struct SceneData;
struct LabelItem;
struct LabelWidths;
struct ViewTransform;
class GlGraphRenderingParameters;
struct Color;

// The colour a label is drawn in: black or white by what is under it, or its own where that
// stands out. `ground` is what shows beside nodes: the background taken over white.
Color labelColour(const LabelItem& label, const SceneData& data, double zoom, const Color& ground);

// Draws the labels that the parameters let through, in placement order, none over another,
// none below the legible size, each in a colour that stands out from what is under it (the
// `background` beside nodes); returns how many were drawn. `widths` keeps the text widths
// measured for `data`'s labels from one picture to the next.
int paintLabels(const SceneData& data, LabelWidths& widths,
                const GlGraphRenderingParameters& parameters, const ViewTransform& view,
                const Color& background, QPainter& painter);

} // namespace kst
