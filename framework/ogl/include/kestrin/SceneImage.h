// Drawing a scene into an image file or a QImage, with or without a display.
//
// Two back ends share the scene's drawable data: OpenGL (an off-screen framebuffer, needs a
// GL context, so a display) and a QPainter raster/vector painter (needs neither). SVG is
// always painted. `Auto` uses OpenGL when a context can be created, the painter otherwise.
// The picture shows the scene framed as its camera shows the viewport, scaled to the size.
#pragma once

#include <QImage>
#include <QSize>
#include <string>

class QPaintDevice;
class QPainter;

namespace kst {

class GlScene;

enum class RenderBackend { Auto, OpenGL, Painter };

// True when an OpenGL 3.3 context can be created in this process (cached after first use).
bool openGLAvailable();
// Renderer string of that context ("llvmpipe (LLVM ...)"), empty when none.
std::string openGLRendererName();

// A picture of the scene; a null image with a message in `error` when it cannot be drawn.
QImage renderSceneImage(const GlScene& scene, QSize size, RenderBackend backend,
                        std::string* error = nullptr);

// Writes the scene to `path`: SVG when it ends in ".svg" (any case), else a raster image in
// the format of its extension. False with a message on failure.
bool saveSceneImage(const GlScene& scene, const std::string& path, QSize size, std::string& error,
                    RenderBackend backend = RenderBackend::Auto);

// Paints the scene on an open painter whose device is `size` pixels: the painter back end.
void paintScene(const GlScene& scene, QPainter& painter, QSize size);

} // namespace kst
