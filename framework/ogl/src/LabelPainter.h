// Label placement and drawing, shared by both renderers (the OpenGL one paints labels with a
// QPainter on its framebuffer).
#pragma once

class QPainter;

namespace kst {

struct SceneData;
struct ViewTransform;
class GlGraphRenderingParameters;

// Draws the labels that the parameters and the density let through, in placement order;
// returns how many were drawn.
int paintLabels(const SceneData& data, const GlGraphRenderingParameters& parameters,
                const ViewTransform& view, QPainter& painter);

} // namespace kst
