#include "GlRenderer.h"

#include "LabelPainter.h"
#include "SceneData.h"
#include "ViewTransform.h"

#include <kestrin/GlScene.h>
#include <kestrin/SceneImage.h>

#include <QOpenGLPaintDevice>
#include <QPainter>

namespace kst {

struct GlRenderer::Impl {};

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}
GlRenderer::~GlRenderer() = default;

bool GlRenderer::initialize() { return true; }

void GlRenderer::render(const GlScene& scene, QSize size) {
  QOpenGLPaintDevice device(size);
  QPainter painter(&device);
  paintScene(scene, painter, size);
}

void paintSceneLabels(const GlScene&, QPainter&, QSize) {}

} // namespace kst
