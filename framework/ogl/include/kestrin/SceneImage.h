// Drawing a scene into an image file or a QImage, with or without a display.
//
// Two back ends share the scene's drawable data: OpenGL (an off-screen framebuffer, needs a
// GL context, so a display) and a QPainter raster/vector painter (needs neither). SVG is
// written by a streaming writer of its own, with the OpenGL back end's level of detail, and
// PDF is painted. `Auto` uses OpenGL when a context can be created, the painter otherwise.
// The picture shows the scene framed as its camera shows the viewport, scaled to the size.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <cstddef>
#include <functional>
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

// Painted over the finished picture, whatever the back end and format (a legend, say).
using SceneOverlay = std::function<void(QPainter&, QSize)>;

// The scene as the bytes of an image file in `format` ("svg", "pdf" or a raster format such
// as "png", any case). SVG is `size` pixels wide and high; PDF has one page of that many
// points. False with a message when the format is unknown or the picture cannot be drawn.
bool encodeSceneImage(const GlScene& scene, const std::string& format, QSize size,
                      QByteArray& bytes, std::string& error,
                      RenderBackend backend = RenderBackend::Auto,
                      const SceneOverlay& overlay = {});

// Takes a file's bytes piece by piece as they are made; false when they could not be written.
using ByteSink = std::function<bool(const char* data, size_t size)>;

// The scene as an image file in `format`, written through `sink` (see encodeSceneImage). An
// SVG picture is streamed as it is drawn, never held whole, and follows the level of detail
// of the OpenGL back end; other formats are encoded whole, then written.
bool writeSceneImage(const GlScene& scene, const std::string& format, QSize size,
                     const ByteSink& sink, std::string& error,
                     RenderBackend backend = RenderBackend::Auto, const SceneOverlay& overlay = {});

// Writes the scene to `path` in the format of its extension (see encodeSceneImage). The file
// is written beside the target and renamed over it once complete, so a failure (a full
// disk, say) leaves no half-written file under that name; a path that names an existing
// device or pipe is written in place. False with a message on failure.
bool saveSceneImage(const GlScene& scene, const std::string& path, QSize size, std::string& error,
                    RenderBackend backend = RenderBackend::Auto, const SceneOverlay& overlay = {});

// As above, in `format` whatever the path's extension.
bool saveSceneImage(const GlScene& scene, const std::string& path, const std::string& format,
                    QSize size, std::string& error, RenderBackend backend = RenderBackend::Auto,
                    const SceneOverlay& overlay = {});

// Writes `bytes` to `path` as saveSceneImage does: complete or not at all.
bool writeFileSafely(const std::string& path, const QByteArray& bytes, std::string& error);
// The same, with the bytes made piece by piece by `produce`, which hands them to the sink it
// is given; false (with its message in `error`) from `produce` leaves no file either.
bool writeFileSafely(const std::string& path,
                     const std::function<bool(const ByteSink&, std::string& error)>& produce,
                     std::string& error);

// Paints the scene on an open painter whose device is `size` pixels: the painter back end.
void paintScene(const GlScene& scene, QPainter& painter, QSize size);

} // namespace kst
