// The OpenGL 3.3 core back end. Node glyphs are one instanced draw of a quad per node
// (shape, border, texture and anti-aliasing computed per fragment); edges and polygon
// outlines are instanced quads per line segment; polygon fills are triangles. Buffers are
// rebuilt only when the composite's data version of that part changed; a frame otherwise
// sets a handful of uniforms. Depth follows "viewLayout" z (higher z nearer), tested with
// LEQUAL so that, at equal z, what is drawn later covers what is drawn earlier.
#include "GlRenderer.h"

#include "LabelPainter.h"
#include "SceneData.h"
#include "TextureCache.h"
#include "ViewTransform.h"

#include <kestrin/GlScene.h>

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QPainter>
#include <algorithm>
#include <cstddef>
#include <limits>

namespace kst {

namespace {

constexpr int kTextureSize = 256;

struct NodeInstance {
  float cx, cy, w, h;
  float z, borderWidth, shape, layer;
  uint8_t fill[4];
  uint8_t border[4];
};

struct SegmentInstance {
  float x0, y0, z0, x1, y1, z1;
  float width; // scene units when positive, pixels when negative
  uint8_t color[4];
};

struct PolygonVertex {
  float x, y, z;
  uint8_t color[4];
};

const char* kCommonHeader = R"(#version 330 core
uniform vec2 u_center;    // camera centre, scene units
uniform float u_zoom;     // pixels per scene unit
uniform vec2 u_viewport;  // pixels
uniform vec2 u_depth;     // z of the farthest and of the nearest element
vec4 toClip(vec2 scene, float z) {
  vec2 px = (scene - u_center) * u_zoom;
  float span = u_depth.y - u_depth.x;
  float depth = span > 0.0 ? 0.8 - 1.6 * (z - u_depth.x) / span : 0.0;
  return vec4(px * 2.0 / u_viewport, depth, 1.0);
}
)";

const char* kNodeVertex = R"(
layout(location = 0) in vec4 a_rect;
layout(location = 1) in vec4 a_misc;   // z, border width, shape, texture layer
layout(location = 2) in vec4 a_fill;
layout(location = 3) in vec4 a_border;
out vec2 v_local;      // pixels from the centre, y up
flat out vec2 v_half;  // half size in pixels
flat out vec4 v_fill;
flat out vec4 v_border;
flat out vec3 v_style; // border width, shape, layer
void main() {
  vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, (gl_VertexID & 2) == 0 ? -1.0 : 1.0);
  v_half = abs(a_rect.zw) * 0.5 * u_zoom;
  // Half a pixel beyond the outline is where the coverage ramps reach zero.
  v_local = corner * (v_half + 0.5);
  vec2 scene = a_rect.xy + v_local / u_zoom;
  gl_Position = toClip(scene, a_misc.x);
  v_fill = a_fill;
  v_border = a_border;
  v_style = a_misc.yzw;
}
)";

const char* kNodeFragment = R"(
uniform sampler2DArray u_textures;
uniform bool u_antialiased;
uniform float u_windowFrame;
uniform float u_windowTitle;
in vec2 v_local;
flat in vec2 v_half;
flat in vec4 v_fill;
flat in vec4 v_border;
flat in vec3 v_style;
out vec4 fragColor;
float overlap(float x, float h) { return max(0.0, min(x + 0.5, h) - max(x - 0.5, -h)); }
void main() {
  float shape = v_style.y;
  vec2 q = v_local / max(v_half, vec2(1e-6));
  float coverage;
  float inner;  // distance from the outline inwards, pixels
  if (shape > 0.5 && shape < 1.5) {
    float r = length(q);
    float d = (r - 1.0) * min(v_half.x, v_half.y);
    coverage = clamp(0.5 - d, 0.0, 1.0);
    if (min(v_half.x, v_half.y) < 0.5) coverage = overlap(v_local.x, v_half.x) * overlap(v_local.y, v_half.y);
    inner = -d;
  } else {
    coverage = overlap(v_local.x, v_half.x) * overlap(v_local.y, v_half.y);
    inner = min(v_half.x - abs(v_local.x), v_half.y - abs(v_local.y));
  }
  if (!u_antialiased) coverage = coverage >= 0.5 ? 1.0 : 0.0;
  if (coverage <= 0.0) discard;
  vec4 color = v_fill;
  if (v_style.z >= 0.0) {
    vec2 uv = vec2(0.5 + 0.5 * q.x, 0.5 - 0.5 * q.y);
    vec4 t = texture(u_textures, vec3(clamp(uv, 0.0, 1.0), v_style.z));
    color = vec4(color.rgb * t.rgb, color.a * t.a);
  }
  float borderWidth = min(v_style.x, 0.5 * min(v_half.x, v_half.y));
  float border = 0.0;
  if (shape > 1.5 && shape < 2.5) {
    float frame = u_windowFrame * 2.0 * min(v_half.x, v_half.y);
    float title = max(u_windowTitle * 2.0 * v_half.y, frame);
    border = clamp(max(frame, borderWidth) - inner + 0.5, 0.0, 1.0);
    border = max(border, clamp(v_local.y - (v_half.y - title) + 0.5, 0.0, 1.0));
  } else if (borderWidth > 0.0) {
    border = clamp(borderWidth - inner + 0.5, 0.0, 1.0);
  }
  color = mix(color, v_border, border);
  fragColor = vec4(color.rgb * color.a * coverage, color.a * coverage);
}
)";

const char* kSegmentVertex = R"(
layout(location = 0) in vec3 a_p0;
layout(location = 1) in vec3 a_p1;
layout(location = 2) in float a_width;
layout(location = 3) in vec4 a_color;
out float v_across;
flat out float v_halfWidth;
flat out vec4 v_color;
void main() {
  float width = a_width < 0.0 ? -a_width : max(1.0, a_width * u_zoom);
  v_halfWidth = width * 0.5;
  vec2 d = (a_p1.xy - a_p0.xy) * u_zoom;
  float len = length(d);
  vec2 dir = len > 0.0 ? d / len : vec2(1.0, 0.0);
  vec2 nrm = vec2(-dir.y, dir.x);
  float side = (gl_VertexID & 1) == 0 ? -1.0 : 1.0;
  bool end = (gl_VertexID & 2) != 0;
  float extent = v_halfWidth + 0.5;
  vec2 px = (end ? d + dir * v_halfWidth : -dir * v_halfWidth) + nrm * side * extent;
  v_across = side * extent;
  vec3 base = a_p0;
  gl_Position = toClip(base.xy + px / u_zoom, end ? a_p1.z : a_p0.z);
  v_color = a_color;
}
)";

const char* kSegmentFragment = R"(
uniform bool u_antialiased;
in float v_across;
flat in float v_halfWidth;
flat in vec4 v_color;
out vec4 fragColor;
void main() {
  float coverage = clamp(v_halfWidth + 0.5 - abs(v_across), 0.0, 1.0);
  if (v_halfWidth < 0.5) coverage *= 2.0 * v_halfWidth;
  if (!u_antialiased) coverage = abs(v_across) <= max(v_halfWidth, 0.5) ? 1.0 : 0.0;
  if (coverage <= 0.0) discard;
  fragColor = vec4(v_color.rgb * v_color.a * coverage, v_color.a * coverage);
}
)";

const char* kPolygonVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
flat out vec4 v_color;
void main() {
  gl_Position = toClip(a_position.xy, a_position.z);
  v_color = a_color;
}
)";

const char* kPolygonFragment = R"(
flat in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = vec4(v_color.rgb * v_color.a, v_color.a); }
)";

void copyColor(uint8_t* out, const Color& c) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

} // namespace

struct GlRenderer::Impl {
  QOpenGLFunctions_3_3_Core* gl = nullptr;
  QOpenGLShaderProgram nodeProgram, segmentProgram, polygonProgram;
  QOpenGLVertexArrayObject nodeVao, edgeVao, outlineVao, polygonVao;
  QOpenGLBuffer nodeBuffer{QOpenGLBuffer::VertexBuffer}, edgeBuffer{QOpenGLBuffer::VertexBuffer},
      outlineBuffer{QOpenGLBuffer::VertexBuffer}, polygonBuffer{QOpenGLBuffer::VertexBuffer};
  GLuint textures = 0;
  int nodeCount = 0, edgeSegments = 0, outlineSegments = 0, polygonVertices = 0;
  const GlGraphComposite* composite = nullptr;
  unsigned long long nodesVersion = 0, edgesVersion = 0;
  std::vector<std::string> texturePaths;
  float zMin = 0, zMax = 0;

  bool build(std::string& error);
  void uploadNodes(const SceneData& d);
  void uploadEdges(const SceneData& d);
  void uploadTextures(const SceneData& d);
  void setCommonUniforms(QOpenGLShaderProgram& p, const ViewTransform& v, bool antialiased);
};

namespace {

bool link(QOpenGLShaderProgram& program, const char* vertex, const char* fragment,
          std::string& error) {
  QByteArray header(kCommonHeader);
  if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, header + vertex) ||
      !program.addShaderFromSourceCode(QOpenGLShader::Fragment, header + fragment) ||
      !program.link()) {
    error = program.log().toStdString();
    return false;
  }
  return true;
}

void segmentLayout(QOpenGLFunctions_3_3_Core* gl) {
  const GLsizei stride = sizeof(SegmentInstance);
  gl->glEnableVertexAttribArray(0);
  gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl->glEnableVertexAttribArray(1);
  gl->glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(SegmentInstance, x1)));
  gl->glEnableVertexAttribArray(2);
  gl->glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(SegmentInstance, width)));
  gl->glEnableVertexAttribArray(3);
  gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(SegmentInstance, color)));
  for (GLuint i = 0; i < 4; ++i)
    gl->glVertexAttribDivisor(i, 1);
}

} // namespace

bool GlRenderer::Impl::build(std::string& error) {
  QOpenGLContext* context = QOpenGLContext::currentContext();
  if (!context) {
    error = "no current OpenGL context";
    return false;
  }
  gl = context->versionFunctions<QOpenGLFunctions_3_3_Core>();
  if (!gl || !gl->initializeOpenGLFunctions()) {
    error = "OpenGL 3.3 core functions are not available";
    return false;
  }
  if (!link(nodeProgram, kNodeVertex, kNodeFragment, error) ||
      !link(segmentProgram, kSegmentVertex, kSegmentFragment, error) ||
      !link(polygonProgram, kPolygonVertex, kPolygonFragment, error))
    return false;

  nodeVao.create();
  nodeVao.bind();
  nodeBuffer.create();
  nodeBuffer.bind();
  const GLsizei stride = sizeof(NodeInstance);
  gl->glEnableVertexAttribArray(0);
  gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl->glEnableVertexAttribArray(1);
  gl->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(NodeInstance, z)));
  gl->glEnableVertexAttribArray(2);
  gl->glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(NodeInstance, fill)));
  gl->glEnableVertexAttribArray(3);
  gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(NodeInstance, border)));
  for (GLuint i = 0; i < 4; ++i)
    gl->glVertexAttribDivisor(i, 1);
  nodeVao.release();

  for (auto [vao, buffer] :
       {std::pair{&edgeVao, &edgeBuffer}, std::pair{&outlineVao, &outlineBuffer}}) {
    vao->create();
    vao->bind();
    buffer->create();
    buffer->bind();
    segmentLayout(gl);
    vao->release();
  }

  polygonVao.create();
  polygonVao.bind();
  polygonBuffer.create();
  polygonBuffer.bind();
  gl->glEnableVertexAttribArray(0);
  gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PolygonVertex), nullptr);
  gl->glEnableVertexAttribArray(1);
  gl->glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PolygonVertex),
                            reinterpret_cast<void*>(offsetof(PolygonVertex, color)));
  polygonVao.release();

  gl->glGenTextures(1, &textures);
  gl->glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  const uint8_t white[4] = {255, 255, 255, 255};
  gl->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  return true;
}

void GlRenderer::Impl::uploadTextures(const SceneData& d) {
  if (d.texturePaths == texturePaths) return;
  texturePaths = d.texturePaths;
  int layers = std::max<int>(1, int(texturePaths.size()));
  std::vector<uint8_t> pixels(size_t(kTextureSize) * kTextureSize * 4 * size_t(layers), 255);
  for (size_t i = 0; i < texturePaths.size(); ++i) {
    const QImage& source = textureImage(texturePaths[i]);
    if (source.isNull()) continue; // stays white: untextured
    QImage image =
        source.scaled(kTextureSize, kTextureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGBA8888);
    std::copy(image.constBits(), image.constBits() + size_t(kTextureSize) * kTextureSize * 4,
              pixels.begin() + long(i * size_t(kTextureSize) * kTextureSize * 4));
  }
  gl->glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
  gl->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kTextureSize, kTextureSize, layers, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels.data());
}

void GlRenderer::Impl::uploadNodes(const SceneData& d) {
  uploadTextures(d);
  std::vector<NodeInstance> instances;
  std::vector<SegmentInstance> outlines;
  std::vector<PolygonVertex> triangles;
  instances.reserve(d.nodes.size());
  for (const NodeItem& item : d.nodes) {
    if (item.shape == GlyphShape::Polygon) {
      const PolygonItem& poly = d.polygons[size_t(item.polygon)];
      for (const Coord& c : poly.triangles) {
        PolygonVertex v{c.x, c.y, item.center.z, {}};
        copyColor(v.color, item.fill);
        triangles.push_back(v);
      }
      if (item.borderWidth > 0) {
        for (size_t i = 0; i < poly.outline.size(); ++i) {
          const Coord &a = poly.outline[i], &b = poly.outline[(i + 1) % poly.outline.size()];
          SegmentInstance s{a.x, a.y,           item.center.z,     b.x,
                            b.y, item.center.z, -item.borderWidth, {}};
          copyColor(s.color, item.border);
          outlines.push_back(s);
        }
      }
      continue;
    }
    NodeInstance n{item.center.x,
                   item.center.y,
                   item.w,
                   item.h,
                   item.center.z,
                   item.borderWidth,
                   float(int(item.shape)),
                   float(item.texture),
                   {},
                   {}};
    if (item.texture >= 0 && textureImage(d.texturePaths[size_t(item.texture)]).isNull())
      n.layer = -1;
    copyColor(n.fill, item.fill);
    copyColor(n.border, item.border);
    instances.push_back(n);
  }
  nodeBuffer.bind();
  nodeBuffer.allocate(instances.data(), int(instances.size() * sizeof(NodeInstance)));
  nodeCount = int(instances.size());
  polygonBuffer.bind();
  polygonBuffer.allocate(triangles.data(), int(triangles.size() * sizeof(PolygonVertex)));
  polygonVertices = int(triangles.size());
  outlineBuffer.bind();
  outlineBuffer.allocate(outlines.data(), int(outlines.size() * sizeof(SegmentInstance)));
  outlineSegments = int(outlines.size());
}

void GlRenderer::Impl::uploadEdges(const SceneData& d) {
  std::vector<SegmentInstance> segments;
  segments.reserve(d.edgePoints.size());
  for (const EdgeItem& e : d.edges) {
    for (uint32_t i = 1; i < e.pointCount; ++i) {
      const Coord &a = d.edgePoints[e.firstPoint + i - 1], &b = d.edgePoints[e.firstPoint + i];
      SegmentInstance s{a.x, a.y, a.z, b.x, b.y, b.z, e.width, {}};
      copyColor(s.color, e.color);
      segments.push_back(s);
    }
  }
  edgeBuffer.bind();
  edgeBuffer.allocate(segments.data(), int(segments.size() * sizeof(SegmentInstance)));
  edgeSegments = int(segments.size());
}

void GlRenderer::Impl::setCommonUniforms(QOpenGLShaderProgram& p, const ViewTransform& v,
                                         bool antialiased) {
  p.setUniformValue("u_center", QVector2D(float(v.cx), float(v.cy)));
  p.setUniformValue("u_zoom", float(v.zoom));
  p.setUniformValue("u_viewport", QVector2D(float(v.width), float(v.height)));
  p.setUniformValue("u_depth", QVector2D(zMin, zMax));
  if (p.uniformLocation("u_antialiased") >= 0) p.setUniformValue("u_antialiased", antialiased);
}

GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

GlRenderer::~GlRenderer() {
  if (impl_->gl && impl_->textures && QOpenGLContext::currentContext())
    impl_->gl->glDeleteTextures(1, &impl_->textures);
}

bool GlRenderer::initialize() {
  error_.clear();
  return impl_->build(error_);
}

void GlRenderer::render(const GlScene& scene, QSize size) {
  Impl& r = *impl_;
  QOpenGLFunctions_3_3_Core* gl = r.gl;
  if (!gl) return;
  Color bg = scene.getBackgroundColor();
  gl->glViewport(0, 0, size.width(), size.height());
  gl->glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
  gl->glClearDepth(1.0);
  gl->glDepthMask(GL_TRUE);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  if (!composite) return;
  const SceneData& d = composite->sceneData();
  if (composite != r.composite || d.nodesVersion != r.nodesVersion) {
    r.uploadNodes(d);
    r.nodesVersion = d.nodesVersion;
  }
  if (composite != r.composite || d.edgesVersion != r.edgesVersion) {
    r.uploadEdges(d);
    r.edgesVersion = d.edgesVersion;
  }
  r.composite = composite;
  r.zMin = d.hasBounds ? d.min.z : 0;
  r.zMax = d.hasBounds ? d.max.z : 0;

  const GlGraphRenderingParameters& params = *composite->getRenderingParametersPointer();
  ViewTransform v = ViewTransform::of(scene, size);
  gl->glEnable(GL_DEPTH_TEST);
  gl->glDepthFunc(GL_LEQUAL);
  gl->glEnable(GL_BLEND);
  gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl->glDisable(GL_CULL_FACE);
  bool aa = params.isAntialiased();

  if (params.isDisplayEdges() && r.edgeSegments > 0) {
    r.segmentProgram.bind();
    r.setCommonUniforms(r.segmentProgram, v, aa);
    r.edgeVao.bind();
    gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, r.edgeSegments);
    r.edgeVao.release();
  }
  if (params.isDisplayNodes()) {
    if (r.nodeCount > 0) {
      r.nodeProgram.bind();
      r.setCommonUniforms(r.nodeProgram, v, aa);
      r.nodeProgram.setUniformValue("u_windowFrame", kWindowFrame);
      r.nodeProgram.setUniformValue("u_windowTitle", kWindowTitle);
      r.nodeProgram.setUniformValue("u_textures", 0);
      gl->glActiveTexture(GL_TEXTURE0);
      gl->glBindTexture(GL_TEXTURE_2D_ARRAY, r.textures);
      r.nodeVao.bind();
      gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, r.nodeCount);
      r.nodeVao.release();
    }
    if (r.polygonVertices > 0) {
      r.polygonProgram.bind();
      r.setCommonUniforms(r.polygonProgram, v, aa);
      r.polygonVao.bind();
      gl->glDrawArrays(GL_TRIANGLES, 0, r.polygonVertices);
      r.polygonVao.release();
    }
    if (r.outlineSegments > 0) {
      r.segmentProgram.bind();
      r.setCommonUniforms(r.segmentProgram, v, aa);
      r.outlineVao.bind();
      gl->glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, r.outlineSegments);
      r.outlineVao.release();
    }
  }
  gl->glUseProgram(0);
  gl->glDisable(GL_DEPTH_TEST);
}

void paintSceneLabels(const GlScene& scene, QPainter& painter, QSize size) {
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  if (!composite) return;
  paintLabels(composite->sceneData(), *composite->getRenderingParametersPointer(),
              ViewTransform::of(scene, size), painter);
}

} // namespace kst
