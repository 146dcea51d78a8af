// Label placement and drawing, shared by both renderers (the OpenGL one paints labels with a
// QPainter on its framebuffer).
#pragma once

class QPainter;

namespace kst {

struct SceneData;
struct ViewTransform;
class GlGraphRenderingParameters;
struct Color;

// Draws the labels that the parameters let through, in placement order, none over another,
// none below the legible size, each in a colour that stands out from what is under it (the
// `background` beside nodes); returns how many were drawn.
int paintLabels(const SceneData& data, const GlGraphRenderingParameters& parameters,
                const ViewTransform& view, const Color& background, QPainter& painter);

} // namespace kst
