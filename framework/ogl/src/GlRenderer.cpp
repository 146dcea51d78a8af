// The OpenGL 3.3 core back end. Node glyphs are quads (shape, border, texture and
// anti-aliasing computed per fragment); edges and polygon outlines are quads per line
// segment, or one-pixel line strips for dense views; polygon fills are triangles;
// point-sized nodes are one-pixel quads in the glyphs' stream. Quads are four vertices carrying the
// same attributes, drawn through a shared index buffer, rather than instances: Mesa's software
// renderer runs its whole geometry pipeline once per instance, which made instanced quads
// cost far more than their vertices. What a view draws and how (LevelOfDetail.h)
// is selected on the CPU: again only when the data or the view changed, and uploaded only
// when the selection differs from the last one. Curves are sampled once per change of the
// edges and kept in a vertex buffer. Depth follows "viewLayout" z (higher z nearer), tested
// with LEQUAL so that, at equal z, what is drawn later covers what is drawn earlier.
#include "GlRenderer.h"

#include "LabelPainter.h"
#include "LevelOfDetail.h"
#include "SceneData.h"
#include "StyleOutlines.h"
#include "TextureCache.h"
#include "ViewTransform.h"

#include <kestrin/GlScene.h>
#include <kestrin/Style.h>

#include <QOpenGLBuffer>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLShaderProgram>
#include <QOpenGLVertexArrayObject>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace kst {

namespace {

// The layers of an array texture share one size, so each image is scaled to this square. One RGBA
// layer takes 256 * 256 * 4 = 262144 bytes.
constexpr int TextureSize = 256;

// One vertex of the node program; nodeLayout maps its four groups to attributes 0 to 3, so the
// order here and there must agree. Eight floats and eight bytes make 40 bytes without padding,
// which the byte comparison in uploadIfChanged relies on. A negative layer means untextured.
struct NodeInstance {
  float cx, cy, w, h;
  float z, borderWidth, shape, layer;
  uint8_t fill[4];
  uint8_t border[4];
};

// One vertex of the segment program, used for edges and polygon outlines alike: seven floats and
// four bytes, 32 in all, again without padding.
struct SegmentInstance {
  float x0, y0, z0, x1, y1, z1;
  float width; // scene units when positive, pixels when negative
  uint8_t color[4];
};

// Shared by the polygon fills and by the edge points behind the one-pixel lines, which is why both
// are drawn with polygonProgram.
struct PolygonVertex {
  float x, y, z;
  uint8_t color[4];
};

// Put before both stages of each program by link(), so the version directive stays on the first
// line. toClip sends the lowest z to depth 0.8 and the highest to -0.8, inside the clip range, so
// that no element is cut off by its z: with z from 0 to 10, z = 5 lands on 0. When all z are equal
// the depth is 0, which avoids a division by zero.
const char* CommonShaderHeader = R"(#version 330 core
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

// gl_VertexID is the index read from the quad index buffer, 4 * k + corner, so its two low bits
// name the corner: 0 lower left, 1 lower right, 2 upper left, 3 upper right. This holds only while
// each quad starts at a multiple of four in the vertex buffer.
const char* NodeVertexShader = R"(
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
  v_half = abs(a_rect.zw) * 0.5 * u_zoom;
  // Half a pixel beyond the outline is where the coverage ramps reach zero.
  vec2 corner = vec2((gl_VertexID & 1) == 0 ? -1.0 : 1.0, (gl_VertexID & 2) == 0 ? -1.0 : 1.0);
  v_local = corner * (v_half + 0.5);
  vec2 scene = a_rect.xy + v_local / u_zoom;
  gl_Position = toClip(scene, a_misc.x);
  v_fill = a_fill;
  v_border = a_border;
  v_style = a_misc.yzw;
}
)";

// The shape arrives as a float and is matched by range: around 1 an ellipse, around 2 a window,
// anything else a box. overlap() gives the part of a one-pixel interval lying inside the glyph: x
// = 3 with half size 3.2 gives 3.2 - 2.5 = 0.7. Borders are capped at half the smaller half size,
// so 6 by 4 pixels of half size allow 2 pixels at most. Fragments without coverage are discarded
// so that they leave no depth behind, and the result is premultiplied, as the blend function in
// render() expects.
const char* NodeFragmentShader = R"(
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

// Bit 0 of the vertex id picks the side of the line and bit 1 its end. The quad reaches half a
// width past both ends, so that consecutive segments of a curve overlap at their joint, and half a
// pixel further sideways for the coverage ramp. Scene widths never fall below one pixel: 0.2 at
// zoom 2 would be 0.4 and becomes 1. A segment of zero length takes the direction (1, 0) instead
// of dividing by zero.
const char* SegmentVertexShader = R"(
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

// Coverage falls from 1 to 0 over the pixel around the line's border: with a half width of 2 it is
// full up to 1.5 pixels from the axis and zero from 2.5 on. Lines thinner than a pixel, possible
// only with widths given in pixels, are dimmed in proportion. Without anti-aliasing they still get
// a full pixel.
const char* SegmentFragmentShader = R"(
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

// The colour is flat, so one vertex decides it for the whole primitive; the vertices of a triangle
// or of an edge's line carry the same colour, so it does not matter which.
const char* PolygonVertexShader = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec4 a_color;
flat out vec4 v_color;
void main() {
  gl_Position = toClip(a_position.xy, a_position.z);
  v_color = a_color;
}
)";

// Declares no u_antialiased, which is why setCommonUniforms looks for that uniform before setting
// it.
const char* PolygonFragmentShader = R"(
flat in vec4 v_color;
out vec4 fragColor;
void main() { fragColor = vec4(v_color.rgb * v_color.a, v_color.a); }
)";

void copyColor(uint8_t* out, const Color& c) {
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

} // namespace

// Holds the OpenGL objects together with the CPU copies that tell when they are out of date. Data
// passes through two stages: uploadNodes and uploadEdges run when the scene data changes and
// invalidate the selection, then select() fills the staging vectors and their buffers for one
// view. The draw methods take their counts from those staging vectors, so they must come after
// select().
struct GlRenderer::Impl {
  // Null until build() has obtained the functions; render() and the destructor test it before any
  // call.
  QOpenGLFunctions_3_3_Core* gl = nullptr;
  QOpenGLShaderProgram nodeProgram, segmentProgram, polygonProgram;
  QOpenGLVertexArrayObject nodeVao, edgeVao, outlineVao, polygonVao, lineVao;
  QOpenGLBuffer nodeBuffer{QOpenGLBuffer::VertexBuffer}, edgeBuffer{QOpenGLBuffer::VertexBuffer},
      outlineBuffer{QOpenGLBuffer::VertexBuffer}, polygonBuffer{QOpenGLBuffer::VertexBuffer},
      lineBuffer{QOpenGLBuffer::VertexBuffer}, lineIndexBuffer{QOpenGLBuffer::IndexBuffer},
      quadIndexBuffer{QOpenGLBuffer::IndexBuffer};
  // Counted in quads, not in indices; it only grows.
  size_t quadIndexCapacity = 0;
  GLuint textures = 0;
  // outlineSegments counts quads, while polygonVertices counts single vertices.
  int outlineSegments = 0, polygonVertices = 0;
  // The composite of the last frame, only compared with the current one and not followed.
  const GlGraphComposite* composite = nullptr;
  unsigned long long nodesVersion = 0, edgesVersion = 0;
  // The list the texture array was last filled from; textureLayerOfPath runs parallel to it.
  std::vector<std::string> texturePaths;
  std::vector<int> textureLayerOfPath; // -1: untextured
  // Range of z over the whole scene, handed to the shaders as u_depth.
  float zMin = 0, zMax = 0;
  // Lowest node z; lowest and highest edge point z.
  float nodeZMin = 0, edgeZMin = 0, edgeZMax = 0;

  // Every glyph instance, by position in SceneData::nodes (polygons: unused entries).
  std::vector<NodeInstance> allNodes;
  // The view the current selections were made for.
  bool selectionValid = false;
  ViewTransform selectedView;
  NodeSelection nodeSelection;
  EdgeSelection edgeSelection;
  std::vector<uint32_t> pixelOwner;
  // What the buffers hold now; a new selection equal to it is not uploaded again.
  std::vector<NodeInstance> nodeStaging;
  std::vector<SegmentInstance> edgeStaging;
  std::vector<uint32_t> lineIndexStaging;
  // False forces the next upload, even if the new content equals the staging vector.
  bool nodeUploaded = false, edgeUploaded = false, lineUploaded = false;

  bool build(std::string& error);
  // Polygon outlines take the style's width and colour at `zoom`; they are uploaded again
  // when the zoom has moved by more than a factor of two since.
  void uploadNodes(const SceneData& d, double zoom);
  double outlineZoom = 0;
  void uploadEdges(const SceneData& d);
  void uploadTextures(const SceneData& d);
  void select(const SceneData& d, const ViewTransform& v);
  void reserveQuadIndices(size_t quads);
  // Draws `count` quads of the bound vertex array from quad `first` on.
  void drawQuads(size_t first, size_t count) {
    // The last argument is an offset in bytes into the index buffer: first = 10 starts at 10 * 6 *
    // 4 = 240.
    gl->glDrawElements(GL_TRIANGLES, GLsizei(count * 6), GL_UNSIGNED_INT,
                       reinterpret_cast<void*>(first * 6 * sizeof(uint32_t)));
  }
  void setCommonUniforms(QOpenGLShaderProgram& p, const ViewTransform& v, bool antialiased);
  // Draws the edges' lines and quads, and the nodes' glyphs, polygons and outlines, of the
  // last selection.
  void drawEdges(const ViewTransform& v, bool antialiased);
  void drawNodes(const ViewTransform& v, bool antialiased);
};

namespace {

// Stops at the first step that fails and hands back the program's log; on success error is left
// alone.
bool link(QOpenGLShaderProgram& program, const char* vertex, const char* fragment,
          std::string& error) {
  QByteArray header(CommonShaderHeader);
  if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, header + vertex) ||
      !program.addShaderFromSourceCode(QOpenGLShader::Fragment, header + fragment) ||
      !program.link()) {
    error = program.log().toStdString();
    return false;
  }
  return true;
}

// The node vertex array and nodeBuffer must both be bound, since each pointer call records the
// buffer bound at that moment. The colour bytes are normalised, so 255 reads as 1.0 in the shader.
void nodeLayout(QOpenGLFunctions_3_3_Core* gl) {
  const GLsizei stride = sizeof(NodeInstance);
  for (GLuint i = 0; i < 4; ++i)
    gl->glEnableVertexAttribArray(i);
  gl->glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, nullptr);
  gl->glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride,
                            reinterpret_cast<void*>(offsetof(NodeInstance, z)));
  gl->glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(NodeInstance, fill)));
  gl->glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                            reinterpret_cast<void*>(offsetof(NodeInstance, border)));
}

// Four copies of each quad's attributes: one per corner, the corner being the vertex id.
template <typename T> void appendQuad(std::vector<T>& out, const T& quad) {
  out.insert(out.end(), 4, quad);
}

// Needs the vertex array and its buffer bound, like nodeLayout. Attribute 0 starts at offset 0 and
// covers x0, y0 and z0.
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
}

} // namespace

// Needs a current context. Programs come first, then the vertex arrays with their buffers and
// attribute layouts, then the texture array; the buffers stay empty until the first upload. A
// failure returns false with the reason in error.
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
  if (!link(nodeProgram, NodeVertexShader, NodeFragmentShader, error) ||
      !link(segmentProgram, SegmentVertexShader, SegmentFragmentShader, error) ||
      !link(polygonProgram, PolygonVertexShader, PolygonFragmentShader, error))
    return false;

  nodeVao.create();
  nodeVao.bind();
  nodeBuffer.create();
  nodeBuffer.bind();
  nodeLayout(gl);
  quadIndexBuffer.create();
  quadIndexBuffer.bind(); // recorded in the vertex array object
  nodeVao.release();

  for (auto [vao, buffer] :
       {std::pair{&edgeVao, &edgeBuffer}, std::pair{&outlineVao, &outlineBuffer}}) {
    vao->create();
    vao->bind();
    buffer->create();
    buffer->bind();
    segmentLayout(gl);
    // The node, edge and outline vertex arrays all refer to this one buffer object, so when
    // reserveQuadIndices refills it, all three see the longer list.
    quadIndexBuffer.bind();
    vao->release();
  }

  for (auto [vao, buffer] :
       {std::pair{&polygonVao, &polygonBuffer}, std::pair{&lineVao, &lineBuffer}}) {
    vao->create();
    vao->bind();
    buffer->create();
    buffer->bind();
    gl->glEnableVertexAttribArray(0);
    gl->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(PolygonVertex), nullptr);
    gl->glEnableVertexAttribArray(1);
    gl->glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(PolygonVertex),
                              reinterpret_cast<void*>(offsetof(PolygonVertex, color)));
    // Only the lines are drawn by index; the polygon triangles use glDrawArrays and need no index
    // buffer.
    if (vao == &lineVao) {
      lineIndexBuffer.create();
      lineIndexBuffer.bind(); // recorded in the vertex array object
    }
    vao->release();
  }

  gl->glGenTextures(1, &textures);
  gl->glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
  // The default minifying filter reads mipmaps. None are uploaded here, and the texture would
  // count as incomplete with it.
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl->glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // A single white texel gives the sampler a complete texture as long as no image has been
  // uploaded.
  const uint8_t white[4] = {255, 255, 255, 255};
  gl->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, 1, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  return true;
}

// Equal path lists mean equal layers, so images are loaded and scaled again only when the list
// differs. Must run before the node instances are built, because they look up their layer in
// textureLayerOfPath.
void GlRenderer::Impl::uploadTextures(const SceneData& d) {
  if (d.texturePaths == texturePaths) return;
  texturePaths = d.texturePaths;
  GLint maxLayers = 256;
  gl->glGetIntegerv(GL_MAX_ARRAY_TEXTURE_LAYERS, &maxLayers);
  const size_t layerBytes = size_t(TextureSize) * TextureSize * 4;
  const TextureLayers loaded = textureLayers(texturePaths, layerBytes, size_t(maxLayers));
  textureLayerOfPath = loaded.layerOfPath;
  // At least one layer, so that the texture stays valid when no image could be used; the white
  // fill below then shows.
  int layers = std::max<int>(1, int(loaded.images.size()));
  std::vector<uint8_t> pixels(layerBytes * size_t(layers), 255);
  for (size_t i = 0; i < loaded.images.size(); ++i) {
    QImage image =
        loaded.images[i]
            ->scaled(TextureSize, TextureSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGBA8888);
    // One copy per image works because a row of 256 RGBA pixels is 1024 bytes, a multiple of four,
    // so QImage adds no padding between rows.
    std::copy(image.constBits(), image.constBits() + layerBytes,
              pixels.begin() + long(i * layerBytes));
  }
  gl->glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
  gl->glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, TextureSize, TextureSize, layers, 0, GL_RGBA,
                   GL_UNSIGNED_BYTE, pixels.data());
}

// Prepares what does not depend on the exact view: one instance per glyph, the polygon triangles
// and the polygon outlines. allNodes keeps the indices of d.nodes, so that select() can use a
// selected index in both.
void GlRenderer::Impl::uploadNodes(const SceneData& d, double zoom) {
  outlineZoom = zoom;
  uploadTextures(d);
  std::vector<SegmentInstance> outlines;
  std::vector<PolygonVertex> triangles;
  std::vector<Coord> corners;
  allNodes.resize(d.nodes.size());
  // Stays infinite when there are no nodes, so that no edge then counts as lying above one.
  nodeZMin = std::numeric_limits<float>::infinity();
  for (size_t k = 0; k < d.nodes.size(); ++k) {
    const NodeItem& item = d.nodes[k];
    nodeZMin = std::min(nodeZMin, item.center.z);
    if (item.shape == PolygonGlyphId) {
      const PolygonItem& poly = d.polygons[size_t(item.polygon)];
      // triangulatePolygon appends, so the corners of the previous polygon must go first.
      corners.clear();
      triangulatePolygon(poly.outline, corners);
      for (const Coord& c : corners) {
        PolygonVertex v{c.x, c.y, item.center.z, {}};
        copyColor(v.color, item.fill);
        triangles.push_back(v);
      }
      float borderWidth = 0;
      Color borderColor;
      nodeBorder(item, d, zoom, borderWidth, borderColor);
      if (borderWidth > 0) {
        for (size_t i = 0; i < poly.outline.size(); ++i) {
          // The modulo closes the outline: with four corners the last segment runs from corner 3
          // back to corner 0.
          const Coord &a = poly.outline[i], &b = poly.outline[(i + 1) % poly.outline.size()];
          // nodeBorder was asked for this zoom and gives a width in pixels here, hence the minus
          // sign.
          SegmentInstance s{a.x, a.y, item.center.z, b.x, b.y, item.center.z, -borderWidth, {}};
          copyColor(s.color, borderColor);
          appendQuad(outlines, s);
        }
      }
      continue;
    }
    NodeInstance& n = allNodes[k];
    n = NodeInstance{item.center.x,
                     item.center.y,
                     item.w,
                     item.h,
                     item.center.z,
                     item.borderWidth,
                     float(int(item.shape)),
                     item.texture >= 0 ? float(textureLayerOfPath[size_t(item.texture)]) : -1.f,
                     {},
                     {}};
    copyColor(n.fill, item.fill);
    copyColor(n.border, item.border);
  }
  polygonBuffer.bind();
  polygonBuffer.allocate(triangles.data(), int(triangles.size() * sizeof(PolygonVertex)));
  polygonVertices = int(triangles.size());
  outlineBuffer.bind();
  outlineBuffer.allocate(outlines.data(), int(outlines.size() * sizeof(SegmentInstance)));
  outlineSegments = int(outlines.size() / 4);
  // The outlines share the quad indices and may need more of them than the glyphs or edges do.
  reserveQuadIndices(size_t(outlineSegments));
  // The node selection holds indices into the old d.nodes, so it must be made again before the
  // next draw.
  selectionValid = nodeUploaded = false;
}

void GlRenderer::Impl::uploadEdges(const SceneData& d) {
  // Every sampled point once, for line strips; the quads are made per view.
  std::vector<PolygonVertex> points(d.edgePoints.size());
  edgeZMin = std::numeric_limits<float>::infinity();
  // Minimum and maximum start the wrong way round. Without any points they stay unequal, and
  // render() does not take the edges for flat.
  edgeZMax = -edgeZMin;
  for (const Coord& c : d.edgePoints) {
    edgeZMin = std::min(edgeZMin, c.z);
    edgeZMax = std::max(edgeZMax, c.z);
  }
  for (const EdgeItem& e : d.edges) {
    for (uint32_t i = 0; i < e.pointCount; ++i) {
      const Coord& c = d.edgePoints[e.firstPoint + i];
      PolygonVertex& v = points[e.firstPoint + i];
      v = PolygonVertex{c.x, c.y, c.z, {}};
      copyColor(v.color, e.color);
    }
  }
  lineBuffer.bind();
  lineBuffer.allocate(points.data(), int(points.size() * sizeof(PolygonVertex)));
  selectionValid = edgeUploaded = lineUploaded = false;
}

namespace {

// Compares exactly: the smallest pan or zoom makes a new selection, as point-sized nodes are
// snapped to the pixels of one particular view.
bool sameView(const ViewTransform& a, const ViewTransform& b) {
  return a.cx == b.cx && a.cy == b.cy && a.zoom == b.zoom && a.width == b.width &&
         a.height == b.height;
}

// Uploads `data` unless the buffer already holds exactly it.
template <typename T>
void uploadIfChanged(QOpenGLBuffer& buffer, std::vector<T>& held, std::vector<T>& data,
                     bool& uploaded) {
  // Comparing bytes is valid because the element types have no padding, whose content would be
  // undefined.
  if (uploaded && held.size() == data.size() &&
      (data.empty() || std::memcmp(held.data(), data.data(), data.size() * sizeof(T)) == 0))
    return;
  buffer.bind();
  buffer.allocate(data.data(), int(data.size() * sizeof(T)));
  // The swap saves a copy but leaves the old content in the caller's vector, so from here on
  // callers must read the held one.
  held.swap(data);
  uploaded = true;
}

} // namespace

// Turns the scene data into the vertex and index streams for one view. uploadNodes and uploadEdges
// must already have run for the same data, since allNodes and the line buffer are addressed by its
// indices.
void GlRenderer::Impl::select(const SceneData& d, const ViewTransform& v) {
  if (selectionValid && sameView(v, selectedView)) return;
  selectNodes(d, v, nodeSelection, pixelOwner);
  selectEdges(d, v, edgeSelection);
  selectedView = v;
  selectionValid = true;

  // Glyphs and point-sized nodes in one stream, in drawing order, so that a frame costs one
  // draw call however the two alternate: a point is a one-pixel square centred on its pixel,
  // unbordered and untextured, which covers that pixel and no other.
  std::vector<NodeInstance> quads;
  quads.reserve((nodeSelection.quads.size() + nodeSelection.points.size()) * 4);
  // A run is a stretch of nodes of one kind; its first and count refer to nodeSelection.points or
  // nodeSelection.quads, depending on that kind.
  for (const NodeRun& run : nodeSelection.runs) {
    for (uint32_t k = run.first; k < run.first + run.count; ++k) {
      if (run.kind == NodeRun::Point) {
        const NodeItem& item = d.nodes[nodeSelection.points[k]];
        // Goes to window pixels, snaps to the pixel's centre and converts back below. With a width
        // of 400, cx = 0 and zoom 2, a node at x = 10.3 falls on 220.6, snaps to 220.5 and returns
        // as 10.25, with a side of 1 / 2 scene unit. y changes sign because window rows count
        // downwards.
        const double x = std::floor(v.width / 2.0 + (item.center.x - v.cx) * v.zoom) + 0.5;
        const double y = std::floor(v.height / 2.0 - (item.center.y - v.cy) * v.zoom) + 0.5;
        NodeInstance q{float(v.cx + (x - v.width / 2.0) / v.zoom),
                       float(v.cy - (y - v.height / 2.0) / v.zoom),
                       float(1 / v.zoom),
                       float(1 / v.zoom),
                       item.center.z,
                       0,
                       float(int(SquareGlyphId)),
                       -1,
                       {},
                       {}};
        copyColor(q.fill, item.fill);
        appendQuad(quads, q);
        continue;
      }
      // Borders and the least size of node-link nodes follow the cell's size on screen.
      const uint32_t i = nodeSelection.quads[k];
      const NodeItem& item = d.nodes[i];
      // A copy, so that the adjustments for this view do not pile up in allNodes.
      NodeInstance q = allNodes[i];
      Color borderColor;
      nodeBorder(item, d, v.zoom, q.borderWidth, borderColor);
      copyColor(q.border, borderColor);
      if (!item.nested) {
        // A size in pixels divided by the zoom gives scene units: at zoom 0.5 the least side is
        // twice MinNodePixels.
        const float least = float(style::MinNodePixels / v.zoom);
        q.w = std::max(q.w, least), q.h = std::max(q.h, least);
      } else if (std::min(item.w, item.h) * v.zoom < FlatNodePixels) {
        // Nested cells are not enlarged; below FlatNodePixels they become plain squares, without
        // texture or border.
        q.shape = float(int(SquareGlyphId)), q.layer = -1, q.borderWidth = 0;
      }
      appendQuad(quads, q);
    }
  }
  uploadIfChanged(nodeBuffer, nodeStaging, quads, nodeUploaded);

  std::vector<SegmentInstance> segments;
  for (uint32_t k : edgeSelection.quads) {
    const EdgeItem& e = d.edges[k];
    // Starts at the second point, so an edge of n points gives n - 1 quads and an edge with fewer
    // than two gives none.
    for (uint32_t i = 1; i < e.pointCount; ++i) {
      const Coord &a = d.edgePoints[e.firstPoint + i - 1], &b = d.edgePoints[e.firstPoint + i];
      SegmentInstance s{a.x, a.y, a.z, b.x, b.y, b.z, e.width, {}};
      copyColor(s.color, e.color);
      appendQuad(segments, s);
    }
  }
  uploadIfChanged(edgeBuffer, edgeStaging, segments, edgeUploaded);
  // Sizes come from the staging vectors, because the local ones may hold swapped-out content by
  // now. They count vertices, hence the division by four.
  reserveQuadIndices(std::max({nodeStaging.size(), edgeStaging.size(), size_t(1)}) / 4);

  // A copy, because uploadIfChanged may swap its argument away and edgeSelection must stay whole.
  std::vector<uint32_t> indices = edgeSelection.lineSegments;
  lineVao.bind(); // the index buffer binding belongs to the vertex array object
  uploadIfChanged(lineIndexBuffer, lineIndexStaging, indices, lineUploaded);
  lineVao.release();
}

// Makes sure the shared index buffer covers at least this many quads. Capacity at least doubles,
// so slow growth does not refill the buffer each time: needing 101 with room for 100 makes room
// for 200.
void GlRenderer::Impl::reserveQuadIndices(size_t quads) {
  if (quads <= quadIndexCapacity) return;
  size_t capacity = std::max(quads, 2 * quadIndexCapacity);
  std::vector<uint32_t> indices;
  indices.reserve(capacity * 6);
  // Two triangles per quad, sharing the diagonal between corners 1 and 2. Quad 1 gives 4, 5, 6 and
  // 6, 5, 7.
  for (uint32_t k = 0; k < capacity; ++k)
    for (uint32_t corner : {0u, 1u, 2u, 2u, 1u, 3u})
      indices.push_back(4 * k + corner);
  nodeVao.bind(); // element buffer bindings belong to a vertex array object
  quadIndexBuffer.bind();
  quadIndexBuffer.allocate(indices.data(), int(indices.size() * sizeof(uint32_t)));
  nodeVao.release();
  quadIndexCapacity = capacity;
}

// The program must be bound, as uniforms are set on the current one.
void GlRenderer::Impl::setCommonUniforms(QOpenGLShaderProgram& p, const ViewTransform& v,
                                         bool antialiased) {
  p.setUniformValue("u_center", QVector2D(float(v.cx), float(v.cy)));
  p.setUniformValue("u_zoom", float(v.zoom));
  p.setUniformValue("u_viewport", QVector2D(float(v.width), float(v.height)));
  p.setUniformValue("u_depth", QVector2D(zMin, zMax));
  if (p.uniformLocation("u_antialiased") >= 0) p.setUniformValue("u_antialiased", antialiased);
}

// Lines go first and quads second, so at equal depth the quads cover the lines. Both read what the
// last select() left in the buffers.
void GlRenderer::Impl::drawEdges(const ViewTransform& v, bool antialiased) {
  if (!lineIndexStaging.empty()) {
    polygonProgram.bind();
    setCommonUniforms(polygonProgram, v, antialiased);
    lineVao.bind();
    gl->glDrawElements(GL_LINES, GLsizei(lineIndexStaging.size()), GL_UNSIGNED_INT, nullptr);
    lineVao.release();
  }
  if (!edgeStaging.empty()) {
    segmentProgram.bind();
    setCommonUniforms(segmentProgram, v, antialiased);
    edgeVao.bind();
    drawQuads(0, edgeStaging.size() / 4);
    edgeVao.release();
  }
}

// Glyphs first, then polygon fills, then their outlines. An outline has the same z as its fill and
// shows on top only because it is drawn after it.
void GlRenderer::Impl::drawNodes(const ViewTransform& v, bool antialiased) {
  if (!nodeStaging.empty()) {
    QOpenGLShaderProgram& program = nodeProgram;
    program.bind();
    setCommonUniforms(program, v, antialiased);
    program.setUniformValue("u_windowFrame", WindowFrame);
    program.setUniformValue("u_windowTitle", WindowTitle);
    // A sampler uniform takes the number of a texture unit, here the unit 0 made active below.
    program.setUniformValue("u_textures", 0);
    gl->glActiveTexture(GL_TEXTURE0);
    gl->glBindTexture(GL_TEXTURE_2D_ARRAY, textures);
    nodeVao.bind();
    drawQuads(0, nodeStaging.size() / 4);
    nodeVao.release();
  }
  if (polygonVertices > 0) {
    polygonProgram.bind();
    setCommonUniforms(polygonProgram, v, antialiased);
    polygonVao.bind();
    gl->glDrawArrays(GL_TRIANGLES, 0, polygonVertices);
    polygonVao.release();
  }
  if (outlineSegments > 0) {
    segmentProgram.bind();
    setCommonUniforms(segmentProgram, v, antialiased);
    outlineVao.bind();
    drawQuads(0, size_t(outlineSegments));
    outlineVao.release();
  }
}

// Creates no program, buffer or texture yet; that waits for initialize().
GlRenderer::GlRenderer() : impl_(std::make_unique<Impl>()) {}

// The texture is a bare OpenGL name, unlike the Qt members that have destructors of their own, and
// it can only be deleted while a context is current.
GlRenderer::~GlRenderer() {
  if (impl_->gl && impl_->textures && QOpenGLContext::currentContext())
    impl_->gl->glDeleteTextures(1, &impl_->textures);
}

// Points and glyphs share one stream of four vertices each, so the glyphs are what remains: 400
// vertices and 30 points make 70 glyphs. Polygon fills and outlines are not counted.
GlRenderer::FrameStats GlRenderer::lastFrame() const {
  FrameStats s;
  s.points = impl_->nodeSelection.points.size();
  s.glyphs = impl_->nodeStaging.size() / 4 - s.points;
  s.edgeQuads = impl_->edgeStaging.size() / 4;
  s.edgeLineVertices = impl_->lineIndexStaging.size();
  s.nodeDrawCalls = impl_->nodeStaging.empty() ? 0 : 1;
  return s;
}

// Must be called with the target context current and before render(), which draws nothing until
// the OpenGL functions are there.
bool GlRenderer::initialize() {
  error_.clear();
  return impl_->build(error_);
}

// Clears first, so that a scene without a composite still shows its background. Then come the
// scene data, the uploads that data calls for, the selection for this view, and last the edges
// followed by the nodes.
void GlRenderer::render(const GlScene& scene, QSize size) {
  Impl& r = *impl_;
  QOpenGLFunctions_3_3_Core* gl = r.gl;
  if (!gl) return;
  Color bg = scene.getBackgroundColor();
  gl->glViewport(0, 0, size.width(), size.height());
  gl->glClearColor(bg.r / 255.f, bg.g / 255.f, bg.b / 255.f, bg.a / 255.f);
  gl->glClearDepth(1.0);
  // glClear leaves the depth buffer alone while depth writes are off, so they are switched on
  // first.
  gl->glDepthMask(GL_TRUE);
  gl->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  if (!composite) return;
  // This brings the data up to date, so the version numbers compared below are current.
  const SceneData& d = sceneDataOf(*composite);
  const ViewTransform view = ViewTransform::of(scene, size);
  // Versions are counted per composite and may coincide between two of them, so a change of
  // composite counts by itself. The logarithm treats zooming in and out alike: after an upload at
  // zoom 1, both 2.1 and 0.45 trigger another.
  if (composite != r.composite || d.nodesVersion != r.nodesVersion ||
      (!d.polygons.empty() && std::abs(std::log(view.zoom / r.outlineZoom)) > std::log(2.0))) {
    r.uploadNodes(d, view.zoom);
    r.nodesVersion = d.nodesVersion;
  }
  if (composite != r.composite || d.edgesVersion != r.edgesVersion) {
    r.uploadEdges(d);
    r.edgesVersion = d.edgesVersion;
  }
  // Set only after both tests above, since the edge test needs the old value too.
  r.composite = composite;
  // Without bounds both ends are 0, and toClip then puts everything at depth 0.
  r.zMin = d.hasBounds ? d.min.z : 0;
  r.zMax = d.hasBounds ? d.max.z : 0;

  const GlGraphRenderingParameters& params = *composite->getRenderingParametersPointer();
  ViewTransform v = ViewTransform::of(scene, size);
  r.select(d, v);
  gl->glEnable(GL_DEPTH_TEST);
  gl->glDepthFunc(GL_LEQUAL);
  gl->glEnable(GL_BLEND);
  // Fits the shaders, which output colours already multiplied by alpha and coverage.
  gl->glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl->glDisable(GL_CULL_FACE);
  bool aa = params.isAntialiased();

  // Depth costs the software renderer a read and a write per fragment. Edges all in one
  // plane and none above a node need no depth test; nodes need none either when they are
  // drawn in z order and no edge lies above one (polygons are drawn after the glyphs, so
  // they still need it).
  const bool edgesShown =
      params.isDisplayEdges() && !(r.edgeStaging.empty() && r.lineIndexStaging.empty());
  // Example: edges all at z = 0 with the lowest node at 0 are flat, whereas one edge point at z =
  // 1 makes the two limits differ.
  const bool flatEdges = r.edgeZMin == r.edgeZMax && r.edgeZMax <= r.nodeZMin;
  const bool nodesNeedDepth =
      !params.isElementZOrdered() || r.polygonVertices > 0 || (edgesShown && !flatEdges);
  if (params.isDisplayEdges()) {
    // Switching the test off also stops depth writes, so flat edges leave no depth for the nodes
    // to be tested against.
    if (flatEdges) gl->glDisable(GL_DEPTH_TEST);
    r.drawEdges(v, aa);
    // Switched on again for the nodes, which decide for themselves below.
    gl->glEnable(GL_DEPTH_TEST);
  }
  if (params.isDisplayNodes()) {
    if (!nodesNeedDepth) gl->glDisable(GL_DEPTH_TEST);
    r.drawNodes(v, aa);
  }
  // Leaves no program bound and the depth test off for whatever draws next in this context.
  gl->glUseProgram(0);
  gl->glDisable(GL_DEPTH_TEST);
}

// Paints through QPainter instead of the OpenGL programs. The view comes from the same scene and
// size as in render(), so that both layers line up when given the same values.
void paintSceneLabels(const GlScene& scene, QPainter& painter, QSize size) {
  const GlGraphComposite* composite = scene.getGlGraphComposite();
  if (!composite) return;
  paintStyleLayer(*composite, ViewTransform::of(scene, size), scene.getBackgroundColor(), painter);
}

} // namespace kst
