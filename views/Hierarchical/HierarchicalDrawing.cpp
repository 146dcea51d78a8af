// Laying the tree out, carrying the layout onto the displayed graph, bundling the copied
// edges over it, and the visual properties that the displayed graph takes from the input.
#include "Hierarchical.h"

#include "HierarchicalConfigWidget.h"
#include "Trace.h"

#include <kestrin/BitmapDir.h>
#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlGraphRenderingParameters.h>
#include <kestrin/GlScene.h>
#include <kestrin/Graph.h>
#include <kestrin/Parallel.h>
#include <kestrin/PluginLister.h>
#include <kestrin/Property.h>
#include <kestrin/VisualProperties.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <limits>

namespace kst {

namespace {

// Both signatures are literals, so the opening line and the "[END]" line of an operation carry the
// same text.
constexpr std::string_view drawTreeSignature = "void kst::Hierarchical::drawTree()";
constexpr std::string_view loadPropertiesSignature = "void kst::Hierarchical::loadProperties()";

// Names that drawTree runs through applyPropertyAlgorithm, with the displayed layout passed in as
// the result property; other names go through applyAlgorithm, which is given no result property.
// The strings must equal the combo box texts exactly.
bool isPropertyAlgorithm(const std::string& name) {
  return name == "Squarified Tree Map" || name == "Bubble Tree" || name == "Improved Walker" ||
         name == "Tree Radial";
}

// Independent of the list above: "SunBurst" and "Geo Treemap" hide the edges without being
// property algorithms, so a new layout name has to be considered for both.
bool hidesEdges(const std::string& name) {
  return name == "Squarified Tree Map" || name == "SunBurst" || name == "Geo Treemap";
}

// Sets `to` at every node of `tree` to valueOf(node), in one batch.
template <typename P, typename ValueOf> void setTreeValues(P* to, Graph* tree, ValueOf&& valueOf) {
  const std::vector<node>& nodes = tree->nodes();
  to->setNodeValues(nodes.data(), nodes.size(), [&](size_t k) { return valueOf(nodes[k]); });
}

// Copies the tree nodes' values of `name` as the tree sees them into the displayed graph's.
template <typename P> void copyTreeValues(Graph* displayed, Graph* tree, VisualProperty<P> name) {
  P* shown = displayed->getProperty(name);
  const P* laidOut = tree->getProperty(name);
  if (!shown || !laidOut || shown == laidOut) return; // the same property: nothing to carry
  setTreeValues(shown, tree, [laidOut](node n) { return laidOut->getNodeValue(n); });
}

// The chosen measure's property name, byte for byte (its text may not be: see refillMeasures).
std::string measureOf(const QComboBox& measure) {
  const QVariant bytes = measure.currentData();
  if (bytes.type() == QVariant::ByteArray) return bytes.toByteArray().toStdString();
  return measure.currentText().toStdString();
}

// The input's values at from[k] onto to[k], in one batch.
template <typename P>
void copyValues(P* shown, const P* input, const std::vector<node>& to,
                const std::vector<node>& from) {
  if (input)
    shown->setNodeValues(to.data(), to.size(),
                         [&](size_t k) { return input->getNodeValue(from[k]); });
}

} // namespace

void Hierarchical::drawTree() {
  traceLine(drawTreeSignature);
  LayoutProperty* layout = _treemap->getProperty(ViewLayout);
  layout->setAllEdgeValue({});

  const std::string measureName = measureOf(*configWidget->measure);
  DataSet datas;
  DoubleProperty tmpP(_tree, "");
  if (auto* measure = dynamic_cast<DoubleProperty*>(_input->getProperty(measureName))) {
    const std::vector<node>& inputNodes = _input->nodes();
    std::vector<node> copies(inputNodes.size());
    for (size_t k = 0; k < inputNodes.size(); ++k)
      copies[k] = nkst2trm.get(inputNodes[k].id);
    tmpP.setNodeValues(copies.data(), copies.size(),
                       [&](size_t k) { return measure->getNodeValue(inputNodes[k]); });
    datas.set("metric", &tmpP);
  }
  // The drawing takes the shape of the picture it is shown in, where its layout can.
  const Viewport viewport = getScene()->getViewport();
  datas.set("aspect_ratio", double(viewport.width) / double(std::max(1, viewport.height)));
  traceLine("Squari");
  const auto t1 = std::chrono::steady_clock::now();

  const std::string layoutAlgorithm = configWidget->layoutComboBox->currentText().toStdString();
  std::string msg;
  if (isPropertyAlgorithm(layoutAlgorithm)) {
    _tree->applyPropertyAlgorithm(layoutAlgorithm, layout, msg, nullptr, &datas);
  } else {
    if (layoutAlgorithm == "Geo Treemap") datas.set("cleanup", true);
    _tree->applyAlgorithm(layoutAlgorithm, msg, &datas, nullptr);
  }
  if (GlGraphComposite* composite = getScene()->getGlGraphComposite())
    composite->getRenderingParametersPointer()->setDisplayEdges(!hidesEdges(layoutAlgorithm));

  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - t1;
  std::cout << "Squari [END] :: " << elapsed.count() << "s" << std::endl;

  copyLayoutResults();

  if (!configWidget->bundling->isChecked()) {
    // Centred on the tree as laid out, its root and edges included; the scene then stops
    // following the graph again while the rebuild removes them and sets the looks.
    showDisplayedGraph();
    centerView(false);
    getScene()->getGlGraphComposite()->setGraph(nullptr);
    traceEnd(drawTreeSignature);
    return;
  }

  bundleEdges(layout);
  traceLine(msg);
  traceEnd(drawTreeSignature);
}

void Hierarchical::copyLayoutResults() {
  copyTreeValues(_treemap, _tree, ViewSize);
  if (_tree->existProperty(std::string(ViewPolygonCoords.name)))
    copyTreeValues(_treemap, _tree, ViewPolygonCoords);
  copyTreeValues(_treemap, _tree, ViewShape);
  copyTreeValues(_treemap, _tree, ViewLayout);
  StringProperty* label = _treemap->getProperty(ViewLabel);
  StringProperty* labelPolygon = _treemap->getLocalProperty(ViewLabelPolygon);
  CoordVectorProperty* labelPaths = _treemap->getProperty(ViewLabelPaths);
  CoordVectorProperty* treeLabelPaths = _tree->getProperty(ViewLabelPaths);
  DoubleVectorProperty* labelPathsSize = _treemap->getProperty(ViewLabelPathsSize);
  DoubleVectorProperty* treeLabelPathsSize = _tree->getProperty(ViewLabelPathsSize);
  setTreeValues(labelPolygon, _tree, [label](node n) { return label->getNodeValue(n); });
  if (labelPaths != treeLabelPaths)
    setTreeValues(labelPaths, _tree, [=](node n) { return treeLabelPaths->getNodeValue(n); });
  if (labelPathsSize != treeLabelPathsSize)
    setTreeValues(labelPathsSize, _tree,
                  [=](node n) { return treeLabelPathsSize->getNodeValue(n); });
}

void Hierarchical::bundleEdges(LayoutProperty* layout) {
  // The bundler works on the clone subgraph's own copies: flat positions, half sizes.
  LayoutProperty* layout1 = _original->getLocalProperty(ViewLayout);
  for (node n : _treemap->nodes()) {
    const Coord p = layout->getNodeValue(n);
    layout->setNodeValue(n, Coord(p.x, p.y, 0));
  }
  for (node n : _original->nodes())
    layout1->setNodeValue(n, layout->getNodeValue(n));
  SizeProperty* size0 = _treemap->getProperty(ViewSize);
  SizeProperty* size1 = _original->getLocalProperty(ViewSize);
  for (node n : _original->nodes()) {
    const Size s = size0->getNodeValue(n);
    size1->setNodeValue(n, Size(s.w * 0.5f, s.h * 0.5f, s.d * 0.5f));
  }
  IntegerProperty* shape0 = _treemap->getProperty(ViewShape);
  IntegerProperty* shape1 = _original->getLocalProperty(ViewShape);
  for (node n : _original->nodes())
    shape1->setNodeValue(n, shape0->getNodeValue(n));

  std::string err;
  DataSet param;
  param.set("max_thread", 1u);
  _original->applyAlgorithm("Edge bundling", err, &param, nullptr);

  layout1->translate(Coord(0, 0, 1), nullptr);
  for (edge e : _original->edges())
    layout->setEdgeValue(e, layout1->getEdgeValue(e));
  for (node n : _original->nodes())
    layout->setNodeValue(n, layout1->getNodeValue(n));
}

std::shared_ptr<const DrawnTree> Hierarchical::makeDrawnTree() const {
  auto tree = std::make_shared<DrawnTree>();
  tree->nodes = _tree->nodes();
  tree->parents.assign(tree->nodes.size(), node());
  for (edge e : _tree->edges())
    tree->parents[_tree->nodePos(_tree->target(e))] = _tree->source(e);
  tree->measureName = measureOf(*configWidget->measure);
  const auto* measure = dynamic_cast<const DoubleProperty*>(_input->getProperty(tree->measureName));
  if (!measure) tree->measureName.clear();
  tree->measures.resize(tree->nodes.size());
  // Reads only, each index written once: shared among threads.
  parallelFor(tree->nodes.size(), 1 << 14, 0, [&](size_t begin, size_t end) {
    for (size_t i = begin; i < end; ++i) {
      const node in = measure ? ntrm2kst.get(tree->nodes[i].id) : node();
      tree->measures[i] = in.isValid() && _tree->outdeg(tree->nodes[i]) == 0
                              ? measure->getNodeValue(in)
                              : std::numeric_limits<double>::quiet_NaN();
    }
  });
  const node root = _tree->findSourceNode();
  if (const StringProperty* label = _treemap->getProperty(ViewLabel); root.isValid() && label)
    tree->rootLabel = label->getNodeValue(root);
  return tree;
}

void Hierarchical::loadProperties() {
  traceLine(loadPropertiesSignature);
  stopObserving();

  IntegerProperty* fontSize = _treemap->getProperty(ViewFontSize);
  // An input property of the name but of another type (read from some file) is neither
  // observed nor copied.
  auto observe = [this](auto visual, auto*& shown, auto*& input) {
    shown = _treemap->getProperty(visual);
    input = _input->getProperty(visual);
    if (!input) return;
    input->addObserver(this);
    objObserved.insert(input);
  };
  ColorProperty *color, *gcolor, *lcolor, *glcolor, *bcolor, *gbcolor;
  IntegerProperty *shape, *gshape;
  StringProperty *texture, *gtexture, *label, *glabel;
  DoubleProperty *bWidth, *gbWidth;
  observe(ViewColor, color, gcolor);
  observe(ViewLabelColor, lcolor, glcolor);
  observe(ViewBorderColor, bcolor, gbcolor);
  observe(ViewShape, shape, gshape);
  observe(ViewTexture, texture, gtexture);
  observe(ViewLabel, label, glabel);
  observe(ViewBorderWidth, bWidth, gbWidth);

  fontSize->setAllNodeValue(18);
  if (configWidget->layoutComboBox->currentText() == QLatin1String("Squarified Tree Map")) {
    color->setAllNodeValue(Color(255, 255, 255, 150));
    texture->setAllNodeValue(KestrinBitmapDir + "cylinderTexture.png");
    shape->setAllNodeValue(PluginLister::instance()->pluginInformation(WindowGlyphName).id());
  }
  const bool fromRelation = configWidget->hierarchyType->currentIndex() == 2;
  // The input nodes whose copies are shown, and the ones among them that take the input's
  // border colour (all but the inner nodes of a tree shown as itself, coloured by depth).
  std::vector<node> from, to, borderFrom, borderTo;
  from.reserve(_input->numberOfNodes());
  to.reserve(_input->numberOfNodes());
  for (node n : _input->nodes()) {
    const node m = nkst2trm.get(n.id);
    if (!_treemap->isElement(m)) continue;
    from.push_back(n);
    to.push_back(m);
    if (fromRelation && _input->outdeg(n) != 0) continue;
    borderFrom.push_back(n);
    borderTo.push_back(m);
  }
  copyValues(lcolor, glcolor, to, from);
  copyValues(color, gcolor, to, from);
  copyValues(bcolor, gbcolor, fromRelation ? borderTo : to, fromRelation ? borderFrom : from);
  copyValues(label, glabel, to, from);
  copyValues(texture, gtexture, to, from);
  copyValues(bWidth, gbWidth, to, from);
  shape->setAllEdgeValue(CurveEdgeShape);
  traceEnd(loadPropertiesSignature);
  drawNeeded();
}

} // namespace kst
