// A scene as an SVG picture, streamed through a sink element by element: the output is
// linear in what is drawn and never held whole. What is drawn follows the OpenGL back end's
// level of detail (LevelOfDetail.h): nothing outside the picture; cells under a pixel or so
// are one pixel of their fill, the topmost of each pixel only, so they cost at most one
// rectangle per pixel (a row's stretch of one colour is one); small cells are their plain
// fill; edges of dense drawings are thinned one-pixel lines. Labels are placed by the label
// painter, which leaves out any under the legible size.
#pragma once

#include <kestrin/SceneImage.h>

#include <QSize>
#include <string>

namespace kst {

class GlScene;

bool writeSceneSvg(const GlScene& scene, QSize size, const ByteSink& sink, std::string& error,
                   const SceneOverlay& overlay);

} // namespace kst
