// kestrin draw: draws a graph file as it is (positions, sizes, shapes, colours, borders,
// textures, labels, bends, polygons) through the node-link diagram, fitted to the picture,
// into a PNG (or other raster format) or SVG file.
//
// With a display, raster pictures are drawn with OpenGL; without one (no DISPLAY, no
// WAYLAND_DISPLAY), the program runs Qt on its "offscreen" platform (the command works
// without a display) and the painter back end draws the same scene model. SVG is always painted.
// `--backend` forces one back end.
//
// A graph that carries no border or label properties at all (a layout fresh from
// `kestrin layout`, say) is drawn with thin dark borders and with its "name" or "id" values
// as labels, so that nested cells stay apart and can be told by name; the file is not changed.
#include "../Command.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/GraphIO.h>
#include <kestrin/SceneImage.h>

#include <QColor>
#include <QString>
#include <iostream>
#include <sstream>

namespace {

using namespace kst;

struct Options {
  std::string input, output;
  int width = 1280, height = 800;
  bool hideEdges = false, hideLabels = false;
  Color background{255, 255, 255, 255};
  RenderBackend backend = RenderBackend::Auto;
};

const char* usageLine = "draw INPUT -o OUT.png|OUT.svg [--size WxH] [--hide-edges] "
                        "[--hide-labels] [--background COLOR] [--backend auto|opengl|painter]"
                        "   draw a graph file as it is";

bool parseSize(const std::string& text, int& w, int& h) {
  std::istringstream in(text);
  char x = 0;
  long a = 0, b = 0;
  if (!(in >> a >> x >> b) || (x != 'x' && x != 'X') || !in.eof()) return false;
  if (a < 1 || b < 1 || a > 16384 || b > 16384) return false;
  w = int(a);
  h = int(b);
  return true;
}

bool parse(const std::vector<std::string>& args, Options& o, std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& into) { return kst::app::takeOptionValue(args, i, into, error); };
    std::string v;
    if (a == "-o" || a == "--output") {
      if (!value(o.output)) return false;
    } else if (a == "--size") {
      if (!value(v)) return false;
      if (!parseSize(v, o.width, o.height)) {
        error = "--size needs WIDTHxHEIGHT, each from 1 to 16384, not \"" + v + "\"";
        return false;
      }
    } else if (a == "--hide-edges") {
      o.hideEdges = true;
    } else if (a == "--hide-labels") {
      o.hideLabels = true;
    } else if (a == "--background") {
      if (!value(v)) return false;
      QColor c(QString::fromStdString(v));
      if (!c.isValid()) {
        error = "--background needs a colour name or #rrggbb, not \"" + v + "\"";
        return false;
      }
      o.background =
          Color(uint8_t(c.red()), uint8_t(c.green()), uint8_t(c.blue()), uint8_t(c.alpha()));
    } else if (a == "--backend") {
      if (!value(v)) return false;
      if (v == "auto")
        o.backend = RenderBackend::Auto;
      else if (v == "opengl")
        o.backend = RenderBackend::OpenGL;
      else if (v == "painter")
        o.backend = RenderBackend::Painter;
      else {
        error = "--backend needs auto, opengl or painter, not \"" + v + "\"";
        return false;
      }
    } else if (!kst::app::takeInputArgument(a, o.input, error)) {
      return false;
    }
  }
  if (o.input.empty())
    error = "no input file";
  else if (o.output.empty())
    error = "no output file (-o OUT.png or OUT.svg)";
  return error.empty();
}

void styleUnstyledGraph(Graph& graph) {
  if (!graph.existProperty("viewBorderWidth") && !graph.existProperty("viewBorderColor")) {
    graph.getProperty<DoubleProperty>("viewBorderWidth")->setAllNodeValue(1);
    graph.getProperty<ColorProperty>("viewBorderColor")->setAllNodeValue(Color(60, 60, 60, 255));
  }
  if (graph.existProperty("viewLabel")) return;
  for (const char* name : {"name", "id"}) {
    PropertyInterface* source = graph.getProperty(name);
    if (!source) continue;
    StringProperty* label = graph.getProperty<StringProperty>("viewLabel");
    for (node n : graph.nodes())
      label->setNodeValue(n, source->getNodeStringValue(n));
    return;
  }
}

int draw(const std::vector<std::string>& args) {
  Options o;
  std::string error;
  if (!parse(args, o, error)) {
    std::cerr << "kestrin draw: " << error << "\nusage: kestrin " << usageLine << "\n";
    return 2;
  }
  ImportResult imported = importGraph(o.input);
  if (!imported) {
    std::cerr << "kestrin draw: " << imported.error << "\n";
    return 1;
  }
  for (const std::string& w : imported.warnings)
    std::cerr << "kestrin draw: warning: " << w << "\n";
  styleUnstyledGraph(*imported.graph);

  GlScene scene;
  scene.setViewport(Viewport{0, 0, o.width, o.height});
  scene.setBackgroundColor(o.background);
  auto composite = std::make_unique<GlGraphComposite>(imported.graph.get());
  GlGraphRenderingParameters* p = composite->getRenderingParametersPointer();
  p->setDisplayEdges(!o.hideEdges);
  p->setDisplayLabels(!o.hideLabels);
  scene.setGlGraphComposite(std::move(composite));
  scene.centerScene();
  if (!saveSceneImage(scene, o.output, QSize(o.width, o.height), error, o.backend)) {
    std::cerr << "kestrin draw: " << error << "\n";
    return 1;
  }
  return 0;
}

kst::app::KestrinCommand command({"draw", usageLine, draw, true, true});

} // namespace
