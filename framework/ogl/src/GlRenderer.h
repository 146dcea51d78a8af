// The OpenGL back end: draws a scene's nodes and edges into the current context's bound
// framebuffer. Labels are painted afterwards with a QPainter (`paintSceneLabels`).
#pragma once

#include <QSize>
#include <memory>
#include <string>

class QPainter;

namespace kst {

class GlScene;

class GlRenderer {
public:
  GlRenderer();
  ~GlRenderer();
  GlRenderer(const GlRenderer&) = delete;
  GlRenderer& operator=(const GlRenderer&) = delete;

  // Compiles the shaders in the current context; false with `error()` on failure.
  bool initialize();
  const std::string& error() const { return error_; }
  // Clears to the background and draws edges and nodes at `size` device pixels.
  void render(const GlScene& scene, QSize size);

  // What the last frame drew, for benchmarks and tests.
  struct FrameStats {
    size_t glyphs = 0, points = 0, edgeQuads = 0, edgeLineVertices = 0;
    size_t nodeDrawCalls = 0; // runs of glyphs or points, one draw call each
  };
  FrameStats lastFrame() const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::string error_;
};

// Paints the scene's labels over a picture of `size` pixels.
void paintSceneLabels(const GlScene& scene, QPainter& painter, QSize size);

} // namespace kst
