// kestrin render: a graph shown through the "Hierarchy explorer" view, without a desktop,
// into a PNG (or other raster format), SVG file, or an interactive HTML page.
//
// The command drives the view as the workspace does: it creates the view through the plug-in
// registry and gives it its graph together with the settings (a saved state when given one,
// the options in place of the state's), so the view's whole pipeline runs once. Standard output
// carries the view's trace lines and nothing else; the command's own messages go to standard error.
// An error box that the view raises is answered at once and reported; no picture is written then.
//
// State files are DataSets as JSON (see DataSetJson.h), as `--save-state` writes them.
#include "../Command.h"
#include "../ImageOutput.h"
#include "../ImageSize.h"
#include "../InputOutput.h"
#include "../Suggest.h"
#include "ColorChoice.h"

#include <kestrin/DataSetJson.h>
#include <kestrin/GlMainView.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/HierarchySettings.h>
#include <kestrin/HtmlExport.h>
#include <kestrin/Legend.h>
#include <kestrin/MessageBoxAnswerer.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/SceneImage.h>
#include <kestrin/Style.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/View.h>
#include <kestrin/VisualProperties.h>

#include <CLI/CLI.hpp>
#include <QApplication>

#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

namespace {

using namespace kst;

const char* const viewName = "Hierarchy explorer";

std::vector<std::string> layoutNames() {
  app::loadApplicationPlugins();
  return treeLayoutNames();
}

struct Options {
  std::string input, output, format, layout, hierarchy, measure, statePath, saveStatePath, colorBy;
  std::vector<std::string> properties;
  bool bundle = false, legend = false;
  int width = 1280, height = 800;
};

std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& n : names)
    text += (text.empty() ? "" : ", ") + ("\"" + n + "\"");
  return text;
}

void checkChoices(const Options& o, const Graph& graph) {
  std::vector<std::string> doubles{"none"};
  for (const std::string& name : graph.propertyNames())
    if (dynamic_cast<DoubleProperty*>(graph.getProperty(name))) doubles.push_back(name);
  if (!o.measure.empty() && std::find(doubles.begin(), doubles.end(), o.measure) == doubles.end())
    throw app::UsageError("no numeric property \"" + o.measure +
                          "\" to measure by; valid: " + joined(doubles));
  for (const std::string& p : o.properties)
    if (!graph.existProperty(p))
      throw app::UsageError("no property \"" + p + "\"; valid: " + joined(graph.propertyNames()));
}

DataSet readState(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw app::UsageError("cannot read the state file \"" + path + "\"");
  std::ostringstream text;
  text << in.rdbuf();
  try {
    return dataSetFromJsonText(text.str());
  } catch (const DataSetJsonError& e) {
    throw app::UsageError("the state file \"" + path + "\" is no view state: " + e.what());
  }
}

// A state naming a layout that is not a tree layout leaves the view's layout as it was.
void warnOfUnknownLayout(const DataSet& state, const View& view) {
  const std::optional<std::string> named = HierarchySettings::fromState(state).layout;
  const std::vector<std::string> layouts = layoutNames();
  if (!named || std::find(layouts.begin(), layouts.end(), *named) != layouts.end()) return;
  const std::optional<std::string> kept = HierarchySettings::fromState(view.state()).layout;
  std::cerr << "kestrin render: warning: the state names the layout \"" << *named
            << "\", which is not a tree layout (valid: " << joined(layouts) << "); drawn with \""
            << kept.value_or("") << "\"\n";
}

// Writes the view's state beside the file and renames it over the file, so that a failure
// leaves the old state.
bool saveState(const View& view, const std::string& path) {
  std::string text, error;
  try {
    text = dataSetToJsonText(view.state());
  } catch (const DataSetJsonError& e) {
    error = "cannot write the state file \"" + path + "\": " + e.what();
  }
  if (error.empty() && writeFileSafely(path, QByteArray::fromStdString(text), error)) return true;
  std::cerr << "kestrin render: " << error << "\n";
  return false;
}

// The view's state with the options' settings in place of the state's.
DataSet withOptions(const Options& o, DataSet state) {
  HierarchySettings settings;
  if (!o.layout.empty()) settings.layout = o.layout;
  if (!o.hierarchy.empty()) settings.hierarchy = hierarchyFromName(o.hierarchy);
  if (!o.properties.empty()) settings.properties = o.properties;
  if (!o.measure.empty()) settings.measure = o.measure;
  if (o.bundle) settings.bundling = true;
  settings.writeState(state);
  return state;
}

int render(const Options& o) {
  const bool html = o.format.empty() && isHtmlPath(o.output);
  const std::string format = html ? "html" : app::imageFormatFor(o.output, o.format);
  if (!o.layout.empty()) {
    const std::vector<std::string> layouts = layoutNames();
    if (std::find(layouts.begin(), layouts.end(), o.layout) == layouts.end())
      throw app::UsageError(app::unknownChoiceMessage("layout", o.layout, layouts));
  }
  ImportResult imported = app::importInput(o.input);
  if (!imported) { // an input that cannot be read is a failure, as for the other commands
    std::cerr << "kestrin render: " << imported.error << "\n";
    return 1;
  }
  for (const std::string& w : imported.warnings)
    std::cerr << "kestrin render: warning: " << w << "\n";
  Graph& graph = *imported.graph;
  checkChoices(o, graph);
  const DataSet state = o.statePath.empty() ? DataSet() : readState(o.statePath);
  // The view copies its input's labels: a graph without them is named by the style's rule.
  style::labelUnlabelledGraph(graph);
  const ColorLegend legend = app::applyColorChoice(graph, o.colorBy, o.hierarchy, o.properties);

  app::loadApplicationPlugins();
  std::unique_ptr<View, decltype(&deleteViewAndPanels)> view(
      PluginLister::instance()->getPluginObject<View>(viewName, nullptr), deleteViewAndPanels);
  auto* glView = dynamic_cast<GlMainView*>(view.get());
  if (!glView) {
    std::cerr << "kestrin render: the view \"" << viewName << "\" is not installed\n";
    return 1;
  }
  glView->getScene()->setViewport(Viewport{0, 0, o.width, o.height});

  MessageBoxAnswerer answerer;
  // With the picture on standard output, the view's trace lines go to standard error.
  std::streambuf* const standardOutput = std::cout.rdbuf();
  if (o.output == "-") std::cout.rdbuf(std::cerr.rdbuf());
  struct Restore {
    std::streambuf* buffer;
    ~Restore() { std::cout.rdbuf(buffer); }
  } restore{standardOutput};
  view->setGraphWithState(&graph, withOptions(o, state));
  if (o.layout.empty()) warnOfUnknownLayout(state, *view);
  const std::vector<MessageBoxAnswerer::Box> boxes = answerer.answered();
  for (const MessageBoxAnswerer::Box& box : boxes)
    std::cerr << "kestrin render: " << box.title << ": " << box.text << "\n";

  if (!o.saveStatePath.empty() && !saveState(*view, o.saveStatePath)) return 1;
  if (!boxes.empty()) return 1;

  // A bundled drawing is not re-centred by the view; the picture shows the whole drawing.
  glView->centerView(false);
  std::string error;
  SceneOverlay overlay;
  if (o.legend) overlay = [&legend](QPainter& p, QSize size) { paintLegend(p, size, legend); };
  const QSize size(o.width, o.height);
  if (html ? !saveSceneHtml(*glView->getScene(), o.output, size, {graph.getName(), &legend}, error)
           : !app::writeImage(*glView->getScene(), o.output, format, size, error,
                              RenderBackend::Auto, overlay)) {
    std::cerr << "kestrin render: " << error << "\n";
    return 1;
  }
  if (o.output == "-") return 0;
  std::cerr << "kestrin render: wrote " << o.output << "\n";
  return 0;
}

app::CommandRun declare(CLI::App& command) {
  auto o = std::make_shared<Options>();
  command.add_option("INPUT", o->input, "graph file to show; - reads standard input")
      ->required()
      ->type_name("FILE");
  command
      .add_option("-o,--output", o->output,
                  "OUT.png, OUT.svg, OUT.html (interactive page), ...; - for standard output")
      ->required()
      ->type_name("FILE");
  command.add_option("--format", o->format, "png, svg or pdf, whatever the output's name says")
      ->type_name("FORMAT");
  command.add_option("--layout", o->layout, "the tree layout (see `kestrin layout --help`)")
      ->type_name("NAME");
  command
      .add_option("--hierarchy", o->hierarchy,
                  "how the tree is built: from the selected properties' values, the subgraphs, "
                  "or the graph itself")
      ->check(CLI::IsMember(hierarchyNames()))
      ->type_name("HOW");
  command.add_option("--properties", o->properties, "properties to group by, one level each")
      ->delimiter(',')
      ->type_name("P1,P2,...");
  command.add_option("--measure", o->measure, "numeric node property that sizes the cells")
      ->type_name("NAME");
  command.add_flag("--bundle", o->bundle, "bundle the edges over the layout");
  command
      .add_option("--color-by", o->colorBy,
                  "fill colours: \"branch\" (the top-level group, lighter with depth), a node "
                  "property (categories or a numeric scale), or \"none\"; default: branch unless "
                  "the file has fills of its own")
      ->type_name("PROPERTY|branch|none");
  command.add_flag("--legend", o->legend, "draw the colours' legend in the picture");
  command.add_option("--state", o->statePath, "a view state to restore first (JSON)")
      ->type_name("STATE.json");
  command.add_option("--save-state", o->saveStatePath, "write the view's state (JSON)")
      ->type_name("STATE.json");
  command
      .add_option_function<std::string>(
          "--size",
          [o](const std::string& v) {
            const std::string error = app::parseImageSize(v, o->width, o->height);
            if (!error.empty()) throw CLI::ValidationError("--size", error);
          },
          "image size in pixels")
      ->type_name("WxH")
      ->default_str("1280x800");
  return [o] { return render(*o); };
}

app::KestrinCommand command(
    {.name = "render",
     .usage = "a graph shown as a hierarchy by the Hierarchy explorer view, to PNG, SVG or HTML",
     .needsGui = true,
     .worksWithoutDisplay = true,
     .declare = declare,
     .examples = {"render tree.csv -o tree.png --layout \"Squarified Tree Map\" --hierarchy "
                  "relation",
                  "render clusters.gv -o clusters.png --hierarchy subgraphs --layout SunBurst",
                  "render /var/lib/dpkg/status -o packages.png --properties Section,Priority "
                  "--measure Installed-Size",
                  "render tree.csv -o tree.svg --state view.json --save-state view2.json",
                  "render tree.csv -o sizes.png --hierarchy relation --color-by value --legend"}});

} // namespace
