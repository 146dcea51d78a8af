/*
 * Turns a GlScene into a picture in memory, through a sink or on disk. Writing and saving both
 * split on the format: SVG is streamed by writeSceneSvg as it is made, while the other formats go
 * through encodeSceneImage, which builds the whole byte array first. That draws a PDF with
 * paintScene and a raster picture with renderSceneImage, on OpenGL or QPainter. Whether OpenGL can
 * be used is found out once per process and shared by the later calls. A failure comes back as
 * false or a null image.
 */
#include "kestrin/SceneImage.h"

#include "GlRenderer.h"
#include "SceneSvg.h"

#include <kestrin/GlScene.h>

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cerrno>
#include <cstring>

namespace kst {

namespace {

// Qt's scale of 0 to 100 for the deflate level 0 to 9: 30 is level 2.
constexpr int FastPngCompression = 30;

// The probe and the renderer both ask for this format, so what the probe finds holds for the
// context that later draws.
QSurfaceFormat glFormat() {
  QSurfaceFormat format;
  format.setVersion(3, 3);
  format.setProfile(QSurfaceFormat::CoreProfile);
  format.setDepthBufferSize(24);
  return format;
}

struct GlProbe {
  bool available = false;
  std::string renderer;
};

// Tries a throwaway context on an offscreen surface and keeps the answer in a static, an early
// "not available" included. The first call must therefore come after the QGuiApplication is made:
// before that it stores false for the rest of the process.
const GlProbe& probe() {
  static GlProbe result = [] {
    GlProbe p;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return p;
    // These platforms have no display behind them, so they count as having no OpenGL and no
    // context is tried.
    if (QGuiApplication::platformName() == "offscreen" ||
        QGuiApplication::platformName() == "minimal")
      return p;
    QOpenGLContext context;
    context.setFormat(glFormat());
    if (!context.create()) return p;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return p;
    const char* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    p.renderer = name ? name : "";
    // A driver may give another version than the one asked for, so the one received is checked:
    // 3.2 gives 32 and fails, 4.1 gives 41 and passes.
    p.available = context.format().majorVersion() * 10 + context.format().minorVersion() >= 33;
    context.doneCurrent();
    return p;
  }();
  return result;
}

QImage renderWithPainter(const GlScene& scene, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  if (image.isNull()) return image; // not enough memory: the caller says so
  QPainter painter(&image);
  paintScene(scene, painter, size);
  painter.end();
  return image;
}

// Draws into a multisampled framebuffer and reads it back. Each failure leaves the image null and,
// if the caller passed a string, a reason in it. There is no fallback to the painter here.
QImage renderWithOpenGL(const GlScene& scene, QSize size, std::string* error) {
  QOpenGLContext context;
  context.setFormat(glFormat());
  QOffscreenSurface surface;
  if (!context.create()) {
    if (error) *error = "cannot create an OpenGL context";
    return QImage();
  }
  surface.setFormat(context.format());
  surface.create();
  if (!context.makeCurrent(&surface)) {
    if (error) *error = "cannot use the OpenGL context";
    return QImage();
  }
  QImage image;
  {
    // This block ends before doneCurrent because the framebuffer and the renderer hold GL objects,
    // which must be destroyed while their context is current.
    QOpenGLFramebufferObjectFormat fboFormat;
    fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    fboFormat.setSamples(4);
    QOpenGLFramebufferObject fbo(size, fboFormat);
    if (!fbo.isValid()) {
      if (error) *error = "cannot create a framebuffer of that size";
    } else {
      fbo.bind();
      GlRenderer renderer;
      if (!renderer.initialize()) {
        if (error) *error = renderer.error();
      } else {
        renderer.render(scene, size);
        {
          // Labels are painted over the finished scene in the same framebuffer. The inner block
          // ends the painter, so its drawing is complete before the pixels are read.
          QOpenGLPaintDevice device(size);
          QPainter painter(&device);
          paintSceneLabels(scene, painter, size);
        }
        fbo.release();
        image = fbo.toImage();
      }
    }
  }
  context.doneCurrent();
  return image;
}

} // namespace

bool openGLAvailable() {
  return probe().available;
}
std::string openGLRendererName() {
  return probe().renderer;
}

// Auto is settled here, once, from the probe. An explicit request for OpenGL fails when there is
// none instead of changing to the painter, and a null image from the painter path comes without a
// message.
QImage renderSceneImage(const GlScene& scene, QSize size, RenderBackend backend,
                        std::string* error) {
  if (size.width() < 1 || size.height() < 1 || size.width() > 32768 || size.height() > 32768) {
    if (error) *error = "image size out of range (1 to 32768 pixels per side)";
    return QImage();
  }
  if (backend == RenderBackend::Auto)
    backend = openGLAvailable() ? RenderBackend::OpenGL : RenderBackend::Painter;
  if (backend == RenderBackend::OpenGL) {
    if (!openGLAvailable()) {
      if (error) *error = "OpenGL is not available (no display)";
      return QImage();
    }
    return renderWithOpenGL(scene, size, error);
  }
  return renderWithPainter(scene, size);
}

namespace {

// Collects the streamed SVG in memory, for callers that want the bytes. The sink takes whatever it
// is given, so it never stops the writer.
bool encodeSvg(const GlScene& scene, QSize size, QByteArray& bytes, std::string& error,
               const SceneOverlay& overlay) {
  const ByteSink sink = [&bytes](const char* data, size_t n) {
    bytes.append(data, int(n));
    return true;
  };
  return writeSceneSvg(scene, size, sink, error, overlay);
}

bool encodePdf(const GlScene& scene, QSize size, QByteArray& bytes, std::string& error,
               const SceneOverlay& overlay) {
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  pdf.setResolution(72); // one point per pixel
  pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
  // ExactMatch keeps the page at the picture's own size instead of a nearby standard one: 800x600
  // pixels make a page of 800x600 points.
  pdf.setPageSize(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch));
  QPainter painter;
  if (!painter.begin(&pdf)) {
    error = "cannot draw the PDF picture";
    return false;
  }
  paintScene(scene, painter, size);
  if (overlay) overlay(painter, size);
  painter.end();
  return true;
}

} // namespace

// Clears `bytes` first, so nothing of an earlier picture remains after a failure. The format is
// compared in lower case, so "PNG" and "png" are the same. The back end matters for raster formats
// only; SVG and PDF return before it is used.
bool encodeSceneImage(const GlScene& scene, const std::string& format, QSize size,
                      QByteArray& bytes, std::string& error, RenderBackend backend,
                      const SceneOverlay& overlay) {
  bytes.clear();
  const QByteArray suffix = QByteArray::fromStdString(format).toLower();
  if (size.width() < 1 || size.height() < 1 || size.width() > 32768 || size.height() > 32768) {
    error = "image size out of range (1 to 32768 pixels per side)";
    return false;
  }
  if (suffix == "svg") return encodeSvg(scene, size, bytes, error, overlay);
  if (suffix == "pdf") return encodePdf(scene, size, bytes, error, overlay);
  if (!QImageWriter::supportedImageFormats().contains(suffix)) {
    error = "unknown image format \"" + format + "\" (use .png, .svg or .pdf)";
    return false;
  }
  QImage image = renderSceneImage(scene, size, backend, &error);
  if (image.isNull()) {
    // The painter path gives no reason for a null image, so an empty message here stands for a
    // failed allocation.
    if (error.empty())
      error = "not enough memory for a picture of " + std::to_string(size.width()) + "x" +
              std::to_string(size.height()) + " pixels";
    return false;
  }
  // The overlay is painted on the finished image, so it lies on top whichever back end drew the
  // scene. Its painter must end before the image is encoded, hence the block.
  if (overlay) {
    QPainter painter(&image);
    overlay(painter, size);
  }
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, suffix);
  // A light deflate level: a dense picture encodes several times faster at the default
  // level's cost of a tenth more bytes (the pixels are the same).
  if (suffix == "png") writer.setCompression(FastPngCompression);
  if (!writer.write(image)) {
    error = "cannot encode the picture: " + writer.errorString().toStdString();
    return false;
  }
  return true;
}

// Formats other than SVG reach the sink in one call, after encoding has succeeded, so a failed
// encoding sends nothing. An SVG is sent in pieces, and the sink may already hold some of them
// when an error is found.
bool writeSceneImage(const GlScene& scene, const std::string& format, QSize size,
                     const ByteSink& sink, std::string& error, RenderBackend backend,
                     const SceneOverlay& overlay) {
  if (QByteArray::fromStdString(format).toLower() != "svg") {
    QByteArray bytes;
    if (!encodeSceneImage(scene, format, size, bytes, error, backend, overlay)) return false;
    if (sink(bytes.constData(), size_t(bytes.size()))) return true;
    error = "cannot write the picture";
    return false;
  }
  // The SVG path does not pass through encodeSceneImage, so it needs the range check itself.
  if (size.width() < 1 || size.height() < 1 || size.width() > 32768 || size.height() > 32768) {
    error = "image size out of range (1 to 32768 pixels per side)";
    return false;
  }
  return writeSceneSvg(scene, size, sink, error, overlay);
}

// The && keeps the order: the file is not touched until the bytes are complete. An SVG is produced
// while the file is open, and its error goes into `why`, which writeFileSafely reports unless the
// file's own stream failed.
bool saveSceneImage(const GlScene& scene, const std::string& path, const std::string& format,
                    QSize size, std::string& error, RenderBackend backend,
                    const SceneOverlay& overlay) {
  if (QByteArray::fromStdString(format).toLower() != "svg") {
    QByteArray bytes;
    return encodeSceneImage(scene, format, size, bytes, error, backend, overlay) &&
           writeFileSafely(path, bytes, error);
  }
  return writeFileSafely(
      path,
      [&](const ByteSink& sink, std::string& why) {
        return writeSceneImage(scene, format, size, sink, why, backend, overlay);
      },
      error);
}

bool saveSceneImage(const GlScene& scene, const std::string& path, QSize size, std::string& error,
                    RenderBackend backend, const SceneOverlay& overlay) {
  // The QString serves only to find the suffix, the text after the last dot; the path is passed on
  // with its bytes unchanged. "plot.v2.svg" gives "svg", and a name without a dot gives an empty
  // format, which is refused as unknown.
  const std::string suffix = QFileInfo(QString::fromStdString(path)).suffix().toStdString();
  return saveSceneImage(scene, path, suffix, size, error, backend, overlay);
}

} // namespace kst
