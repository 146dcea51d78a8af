// kestrin draw: draws a graph file as it is (positions, sizes, shapes, colours, borders,
// textures, labels, bends, polygons) through the node-link diagram, fitted to the picture,
// into a PNG (or other raster format), SVG or PDF file, written beside the target and renamed
// over it once complete.
//
// With a display, raster pictures are drawn with OpenGL; without one (no DISPLAY, no
// WAYLAND_DISPLAY), the program runs Qt on its "offscreen" platform (the command works
// without a display) and the painter back end draws the same scene model. SVG and PDF are
// always painted. `--backend` forces one back end.
//
// What the graph does not say of its look (borders, labels, label colours) is the renderer's
// style (kestrin/Style.h): a graph without labels is labelled by its "name", "label" or "id"
// values; a tree without node colours of its own is coloured by top-level group. A layered tree's
// depth axis (as its layout recorded it) is fitted to the picture unless --keep-aspect; nodes of
// the default size are sized from the room around them (kestrin/StyleDrawing.h). The file is
// not changed.
#include "../Command.h"
#include "../ImageOutput.h"
#include "../ImageSize.h"
#include "../InputOutput.h"

#include <kestrin/ColorMapping.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/GraphvizDrawing.h>
#include <kestrin/GraphvizLayout.h>
#include <kestrin/Property.h>
#include <kestrin/QtColor.h>
#include <kestrin/SceneImage.h>
#include <kestrin/Style.h>
#include <kestrin/StyleDrawing.h>
#include <kestrin/TreeTest.h>
#include <kestrin/VisualProperties.h>

#include <CLI/CLI.hpp>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QString>
#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

using namespace kst;
using namespace kst::app;

struct Options {
  std::string input, output, format, engine;
  int width = 1280, height = 800;
  bool autoSize = false, keepAspect = false;
  bool hideEdges = false, hideLabels = false;
  Color background{255, 255, 255, 255};
  RenderBackend backend = RenderBackend::Auto;
};

// Node glyphs drawn from the room around them: at most this many pixels.
constexpr double NodePixels = 12;

// "WIDTHxHEIGHT" (see parseImageSize) or "auto".
std::string parseSize(const std::string& text, int& w, int& h, bool& automatic) {
  automatic = text == "auto";
  if (automatic) return {};
  const std::string error = kst::app::parseImageSize(text, w, h);
  return error.empty() ? error : error + " (or auto)";
}

std::string parseColor(const std::string& text, Color& color) {
  QColor c(QString::fromStdString(text));
  if (!c.isValid()) return "needs a colour name or #rrggbb, not \"" + text + "\"";
  color = fromQColor(c);
  return {};
}

int draw(const Options& o) {
  const std::string format = kst::app::imageFormatFor(o.output, o.format, "png");
  std::string error;
  ImportResult imported = kst::app::importInput(o.input);
  if (!imported) return kst::app::commandFailed("draw", imported.error);
  for (const std::string& w : imported.warnings)
    std::cerr << "kestrin draw: warning: " << w << "\n";
  Graph& graph = *imported.graph;
  if (const std::string why = unplacedReason(graph); !why.empty()) {
    // A tree gets the tidy tree drawing unless an engine is named; any other graph one of
    // Graphviz's engines.
    const Placement placement =
        o.engine.empty() ? defaultPlacement(graph) : Placement{o.engine, true};
    const bool tidy = !placement.graphviz;
    const std::string& by = placement.layout;
    std::string error;
    if (!(tidy ? graph.applyPropertyAlgorithm(by, graph.getProperty(ViewLayout), error)
               : graphvizLayout(graph, by, *graph.getProperty(ViewLayout), error))) {
      std::cerr << "kestrin draw: " << o.input << ": " << why << "; " << by << ": " << error
                << "\n";
      return 1;
    }
    std::cerr << "kestrin draw: warning: " << why << ": drawn as laid out by \"" << by << "\"\n";
  }
  QSize size(o.width, o.height);
  const GraphvizBox graphviz = graphvizBoundingBox(graph);
  if (!graphviz.empty()) {
    // Graphviz's own scale, a pixel per point, for an automatic size.
    if (o.autoSize)
      size = QSize(automaticPictureSide(graphviz.width() * 1.04),
                   automaticPictureSide(graphviz.height() * 1.04));
    dressGraphvizDrawing(graph, graphvizZoom(graphviz, size.width(), size.height()), o.background,
                         [](const std::string& text, int pixels) {
                           QFont font = QGuiApplication::font();
                           font.setPixelSize(pixels);
                           return QFontMetricsF(font).horizontalAdvance(
                               QString::fromStdString(text));
                         });
  } else {
    const style::DrawingShape shape = style::drawingShape(graph);
    // A tree without fills of its own shows its branches.
    if (shape.tree && !carriesOwnColors(graph)) colorByBranch(graph, BranchSource::Relation);
    if (o.autoSize)
      size = style::naturalPictureSize(graph, NodePixels);
    else if (!o.keepAspect)
      style::fitDepthAxis(graph, shape, size);
    style::sizeNodesFromRoom(graph, shape, size, style::MinNodePixels, NodePixels);
  }

  GlScene scene;
  scene.setViewport(Viewport{0, 0, size.width(), size.height()});
  scene.setBackgroundColor(o.background);
  auto composite = std::make_unique<GlGraphComposite>(&graph);
  GlGraphRenderingParameters* p = composite->getRenderingParametersPointer();
  p->setDisplayEdges(!o.hideEdges);
  p->setDisplayLabels(!o.hideLabels);
  scene.setGlGraphComposite(std::move(composite));
  scene.centerScene();
  if (!graphviz.empty()) { // framed as Graphviz framed it, labels inside their nodes
    scene.getCamera().setCenter(
        Coord(float((graphviz.x0 + graphviz.x1) / 2), float((graphviz.y0 + graphviz.y1) / 2), 0));
    scene.getCamera().setZoom(graphvizZoom(graphviz, size.width(), size.height()));
  }
  if (!kst::app::writeImage(scene, o.output, format, size, error, o.backend))
    return kst::app::commandFailed("draw", error);
  return 0;
}

kst::app::CommandRun declare(CLI::App& command) {
  auto o = std::make_shared<Options>();
  command.add_option("INPUT", o->input, "graph file to draw; - reads standard input")
      ->required()
      ->type_name("FILE");
  command
      .add_option("-o,--output", o->output,
                  "OUT.png, OUT.svg, OUT.pdf, ... (- for standard output, PNG unless --format)")
      ->required()
      ->type_name("FILE");
  command.add_option("--format", o->format, "png, svg or pdf, whatever the output's name says")
      ->type_name("FORMAT");
  command
      .add_option_function<std::string>(
          "--size",
          [o](const std::string& v) {
            const std::string error = parseSize(v, o->width, o->height, o->autoSize);
            if (!error.empty()) throw CLI::ValidationError("--size", error);
          },
          "image size in pixels; auto: from the drawing, at a scale where nodes can be seen")
      ->type_name("WxH|auto")
      ->default_str("1280x800");
  command.add_flag("--keep-aspect", o->keepAspect,
                   "keep a layered tree's proportions instead of fitting its depth to the image");
  command
      .add_option("--engine", o->engine,
                  "the Graphviz engine that lays out a graph without positions (default: "
                  "dot up to 1000 nodes, sfdp above; a tree without positions gets a tidy tree)")
      ->check(CLI::IsMember(graphvizEngines()))
      ->type_name("NAME");
  command.add_flag("--hide-edges", o->hideEdges, "leave the edges out");
  command.add_flag("--hide-labels", o->hideLabels, "leave the labels out");
  command
      .add_option_function<std::string>(
          "--background",
          [o](const std::string& v) {
            const std::string error = parseColor(v, o->background);
            if (!error.empty()) throw CLI::ValidationError("--background", error);
          },
          "background colour, a name or #rrggbb")
      ->type_name("COLOR")
      ->default_str("white");
  command
      .add_option_function<std::string>(
          "--backend",
          [o](const std::string& v) {
            o->backend = v == "opengl"    ? RenderBackend::OpenGL
                         : v == "painter" ? RenderBackend::Painter
                                          : RenderBackend::Auto;
          },
          "auto: OpenGL under a display, the painter without")
      ->check(CLI::IsMember({"auto", "opengl", "painter"}))
      ->default_str("auto");
  return [o] { return draw(*o); };
}

kst::app::KestrinCommand
    command({.name = "draw",
             .usage = "a graph drawn as it is, to PNG or SVG",
             .needsGui = true,
             .worksWithoutDisplay = true,
             .declare = declare,
             .examples = {"draw tree.kstp -o tree.png", "draw tree.kstp -o tree.svg --size 800x600",
                          "draw laid.gv -o laid.pdf --size auto",
                          "draw tree.kstp -o tree.png --hide-labels --background \"#202020\""}});

} // namespace
