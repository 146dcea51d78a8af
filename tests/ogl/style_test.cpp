// The style stage on tiny graphs: which property names the nodes, label colours that stand
// out, labels culled rather than shrunk, borders that thin out on small cells, one framing.
#include "LabelPainter.h"
#include "SceneData.h"
#include "StyleOutlines.h"
#include "TestScenes.h"
#include "ViewTransform.h"

#include <kestrin/Property.h>
#include <kestrin/Style.h>
#include <kestrin/StyleDrawing.h>
#include <kestrin/TreeLayouts.h>
#include <kestrin/VisualProperties.h>

#include <QPainter>

namespace kst::test {
namespace {

TEST(Style, NodesAreNamedByNameThenLabelThenIdUnlessTheyHaveLabels) {
  struct Case {
    std::vector<std::string> properties;
    const char* expected; // the name of the source; null: none
  };
  const Case cases[] = {{{"id", "label", "name"}, "name"},
                        {{"id", "label"}, "label"},
                        {{"id"}, "id"},
                        {{"size"}, nullptr}};
  for (const Case& c : cases) {
    std::unique_ptr<Graph> g(newGraph());
    const node n = g->addNode();
    for (const std::string& p : c.properties)
      g->getProperty<StringProperty>(p)->setNodeValue(n, p + " of n");
    const PropertyInterface* source = style::labelSource(*g);
    EXPECT_EQ(source ? source->getName() : "", c.expected ? c.expected : "");
    EXPECT_EQ(style::labelUnlabelledGraph(*g), c.expected != nullptr);
    if (c.expected) {
      EXPECT_EQ(g->getProperty<StringProperty>("viewLabel")->getNodeValue(n),
                std::string(c.expected) + " of n");
    }
    // Labelled now (or never): a second call leaves the labels alone.
    EXPECT_FALSE(style::labelUnlabelledGraph(*g));
  }
}

TEST(Style, LabelColoursStandOutFromWhatIsUnder) {
  for (int level = 0; level < 256; level += 5) {
    const Color under{uint8_t(level), uint8_t(level), uint8_t(255 - level)};
    EXPECT_GE(style::contrastRatio(style::labelColorOn(under), under), style::MinLabelContrast)
        << level;
    // A colour of the input's own is kept where it stands out, replaced where it does not.
    const Color own(200, 30, 30);
    const Color shown = style::legibleOn(own, under);
    EXPECT_GE(style::contrastRatio(shown, under), style::MinLabelContrast) << level;
    if (style::contrastRatio(own, under) >= style::MinLabelContrast) {
      EXPECT_EQ(shown, own);
    }
  }
  EXPECT_NEAR(style::contrastRatio(style::Black, style::White), 21, 1e-9);
  EXPECT_EQ(style::over(Color(255, 255, 255, 150), Color(0, 0, 0)), Color(150, 150, 150));
}

TEST(Style, BordersThinOutAndLightenOnSmallCellsAndContainersAreHeavier) {
  const Color fill(120, 180, 220);
  EXPECT_EQ(style::cellBorder(fill, 2, false).width, 0);
  const style::Border small = style::cellBorder(fill, 8, false),
                      large = style::cellBorder(fill, 200, false),
                      outer = style::cellBorder(fill, 200, true);
  EXPECT_GT(small.width, 0);
  EXPECT_LT(small.width, large.width);
  EXPECT_LT(large.width, outer.width);
  EXPECT_GT(style::relativeLuminance(small.color), style::relativeLuminance(large.color));
  EXPECT_GT(style::relativeLuminance(large.color), style::relativeLuminance(outer.color));
  // Dense drawings get more transparent edges.
  EXPECT_GT(style::edgeColor(fill, fill, 10).a, style::edgeColor(fill, fill, 10000).a);
}

TEST(Style, FramingFitsTheBoxWithTheMargin) {
  const style::Framing f = style::frame(Coord(0, 0), Coord(100, 10), 200, 200);
  EXPECT_EQ(f.center, Coord(50, 5));
  EXPECT_NEAR(f.zoom, 2 * (1 - 2 * style::FramingMargin), 1e-9);
  EXPECT_EQ(style::frame(Coord(3, 3), Coord(3, 3), 200, 200).zoom, 1);
}

// The shape a picture is fitted by is the one the layout recorded, never one guessed from the
// positions: a chain laid out in levels without the record is drawn as it stands.
TEST(Style, DrawingsAreFittedByTheShapeTheirLayoutRecorded) {
  struct Case {
    const char *kind, *axis; // null: not recorded
    bool nested;
    char depthAxis;
  };
  const Case cases[] = {{"layered", "y", false, 'y'}, {"layered", "x", false, 'x'},
                        {"nested", "", true, 0},      {"rings", "", true, 0},
                        {"radial", "", false, 0},     {nullptr, nullptr, false, 0}};
  for (const Case& c : cases) {
    std::unique_ptr<Graph> g(newGraph());
    const node a = g->addNode(), b = g->addNode(), d = g->addNode();
    g->addEdge(a, b), g->addEdge(b, d);
    LayoutProperty* layout = g->getProperty<LayoutProperty>("viewLayout");
    layout->setNodeValue(a, Coord(0, 0)), layout->setNodeValue(b, Coord(10, -1));
    layout->setNodeValue(d, Coord(20, -2));
    if (c.kind) {
      g->setAttribute(DrawingKindKey, std::string(c.kind));
      g->setAttribute(DepthAxisKey, std::string(c.axis));
    }
    const style::DrawingShape shape = style::drawingShape(*g);
    const std::string what = c.kind ? c.kind : "none";
    EXPECT_TRUE(shape.tree) << what;
    EXPECT_EQ(shape.nested, c.nested) << what;
    EXPECT_EQ(shape.depthAxis, c.depthAxis) << what;
    // A layered drawing 20 wide and 2 deep takes a 2:1 picture's shape along its depth.
    style::fitDepthAxis(*g, shape, QSize(200, 100));
    const double depth = layout->getNodeValue(a).y - layout->getNodeValue(d).y;
    EXPECT_NEAR(depth, c.depthAxis == 'y' ? 10 : 2, 1e-4) << what;
  }
}

// Each group below the top gets the circle around its subtree (its own box and its
// children's circles, nested groups inside their parent's); leaves and the top get none.
TEST(Style, GroupCirclesHoldTheirSubtrees) {
  SceneFixture f(400, 400);
  const Color fill(78, 121, 167);
  const node top = f.addBox(Coord(0, 0), Size(2, 2), fill, CircleGlyphId);
  const node group = f.addBox(Coord(20, 0), Size(2, 2), fill, CircleGlyphId);
  const node inner = f.addBox(Coord(30, 0), Size(2, 2), fill, CircleGlyphId);
  const node leafA = f.addBox(Coord(20, 10), Size(2, 2), fill, CircleGlyphId);
  const node leafB = f.addBox(Coord(34, 0), Size(4, 4), fill, CircleGlyphId);
  DrawnTree tree;
  tree.nodes = {leafB, top, group, inner, leafA}; // any order
  tree.parents = {inner, node(), top, group, group};
  const SceneData& d = sceneDataOf(*f.scene.getGlGraphComposite());
  const std::vector<GroupCircle> circles = groupCircles(d, tree);
  ASSERT_EQ(circles.size(), 2u);
  auto holds = [](const GroupCircle& c, Coord at, double radius) {
    return std::hypot(at.x - c.center.x, at.y - c.center.y) + radius <= c.radius + 1e-4;
  };
  const GroupCircle& outer = circles[0].depth == 1 ? circles[0] : circles[1];
  const GroupCircle& nested = circles[0].depth == 1 ? circles[1] : circles[0];
  EXPECT_EQ(nested.depth, 2);
  for (auto [at, r] : {std::pair{Coord(20, 0), 1.0}, {Coord(20, 10), 1.0}, {Coord(36, 0), 0.0}})
    EXPECT_TRUE(holds(outer, at, r)) << at.x << "," << at.y;
  EXPECT_TRUE(holds(outer, nested.center, nested.radius));
  EXPECT_TRUE(holds(nested, Coord(34, 0), 2));
  EXPECT_FALSE(holds(nested, Coord(20, 0), 1));
  EXPECT_EQ(outer.color, fill);
}

int paint(SceneFixture& f) {
  f.scene.centerScene();
  QImage image(f.scene.getViewport().width, f.scene.getViewport().height,
               QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  const GlGraphComposite& c = *f.scene.getGlGraphComposite();
  LabelWidths widths;
  return paintLabels(sceneDataOf(c), widths, *c.getRenderingParametersPointer(),
                     ViewTransform::of(f.scene, image.size()), f.scene.getBackgroundColor(),
                     painter);
}

// Two cells side by side, one wide enough for its label at 8 pixels, one not: the narrow
// one's label is left out, not shrunk; with a "name" and no labels the names are shown.
TEST(Style, LabelsAreCulledNotShrunkAndNamesStandInForMissingLabels) {
  SceneFixture f(400, 100);
  f.params().setLabelScaled(true);
  const node wide = f.addBox(Coord(0, 0), Size(200, 40), Color(250, 250, 250), WindowGlyphId);
  const node narrow = f.addBox(Coord(150, 0), Size(4, 40), Color(250, 250, 250), WindowGlyphId);
  StringProperty* name = f.graph->getProperty<StringProperty>("name");
  name->setNodeValue(wide, "a label that fits");
  name->setNodeValue(narrow, "a label that does not");
  EXPECT_EQ(paint(f), 1);
  const SceneData& d = sceneDataOf(*f.scene.getGlGraphComposite());
  ASSERT_EQ(d.labels.size(), 2u);
  EXPECT_FALSE(d.labels[0].ownColor);
}

} // namespace
} // namespace kst::test
