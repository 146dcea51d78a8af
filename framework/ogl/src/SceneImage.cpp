#include "kestrin/SceneImage.h"

#include "GlRenderer.h"

#include <kestrin/GlScene.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLPaintDevice>
#include <QPainter>
#include <QSvgGenerator>

namespace kst {

namespace {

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

const GlProbe& probe() {
  static GlProbe result = [] {
    GlProbe p;
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return p;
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
    p.available = context.format().majorVersion() * 10 + context.format().minorVersion() >= 33;
    context.doneCurrent();
    return p;
  }();
  return result;
}

QImage renderWithPainter(const GlScene& scene, QSize size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  paintScene(scene, painter, size);
  painter.end();
  return image;
}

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

bool saveSceneImage(const GlScene& scene, const std::string& path, QSize size, std::string& error,
                    RenderBackend backend) {
  QString file = QString::fromStdString(path);
  QString suffix = QFileInfo(file).suffix().toLower();
  if (suffix == "svg") {
    if (size.width() < 1 || size.height() < 1) {
      error = "image size out of range";
      return false;
    }
    QSvgGenerator svg;
    svg.setFileName(file);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    QPainter painter;
    if (!painter.begin(&svg)) {
      error = "cannot write \"" + path + "\"";
      return false;
    }
    paintScene(scene, painter, size);
    painter.end();
    if (!QFileInfo(file).exists()) {
      error = "cannot write \"" + path + "\"";
      return false;
    }
    return true;
  }
  if (!QImageWriter::supportedImageFormats().contains(suffix.toLatin1())) {
    error = "unknown image format \"" + suffix.toStdString() + "\" (use .png or .svg)";
    return false;
  }
  QImage image = renderSceneImage(scene, size, backend, &error);
  if (image.isNull()) return false;
  QImageWriter writer(file);
  if (!writer.write(image)) {
    error = "cannot write \"" + path + "\": " + writer.errorString().toStdString();
    return false;
  }
  return true;
}

} // namespace kst
