// The composite follows its graph; rendering parameters; geometry helpers; labels.
#include "LabelPainter.h"
#include "SceneData.h"
#include "TestScenes.h"
#include "ViewTransform.h"

#include <QPainter>
#include <cmath>

namespace kst::test {
namespace {

TEST(RenderingParameters, RoundTripIgnoresUnknownAndKeepsMissingOrMistyped) {
  GlGraphRenderingParameters p;
  p.setDisplayEdges(false);
  p.setLabelScaled(true);
  p.setLabelsDensity(-40);
  DataSet saved = p.getParameters();
  for (const char* key :
       {"displayNodes", "displayEdges", "displayLabels", "labelScaled", "antialiased",
        "elementZOrdered", "labelsDensity", "minSizeOfLabel", "maxSizeOfLabel"})
    EXPECT_TRUE(saved.exist(key)) << key;
  GlGraphRenderingParameters q;
  q.setParameters(saved);
  EXPECT_EQ(q, p);

  DataSet odd;
  odd.set("displayEdges", std::string("no")); // mistyped: kept
  odd.set("labelsDensity", 500);              // clamped
  odd.set("someFutureKey", true);             // unknown: ignored
  GlGraphRenderingParameters r = p;
  r.setParameters(odd);
  EXPECT_FALSE(r.isDisplayEdges());
  EXPECT_TRUE(r.isLabelScaled()); // missing: kept
  EXPECT_EQ(r.getLabelsDensity(), 100);
}

TEST(Composite, FollowsGraphChangesPartByPart) {
  SceneFixture f;
  int changes = 0;
  f.scene.getGlGraphComposite()->setChangeHandler([&] { ++changes; });
  const GlGraphComposite& c = *f.scene.getGlGraphComposite();
  node a = f.addBox(Coord(0, 0), Size(1, 1), Color(255, 0, 0));
  EXPECT_GT(changes, 0);
  EXPECT_EQ(sceneDataOf(c).nodes.size(), 1u);
  node b = f.addBox(Coord(5, 0), Size(1, 1), Color());
  f.graph->addEdge(a, b);
  const SceneData& d = sceneDataOf(c);
  ASSERT_EQ(d.edges.size(), 1u);
  auto edgesVersion = d.edgesVersion, nodesVersion = d.nodesVersion;

  // A colour change rebuilds the nodes only; a move rebuilds the edges too.
  changes = 0;
  Observable::holdObservers();
  f.color->setNodeValue(a, Color(0, 255, 0));
  f.color->setNodeValue(b, Color(0, 0, 255));
  Observable::unholdObservers();
  EXPECT_EQ(changes, 1); // one batch, one redraw request
  EXPECT_EQ(sceneDataOf(c).nodes[0].fill, Color(0, 255, 0));
  EXPECT_EQ(sceneDataOf(c).edgesVersion, edgesVersion);
  EXPECT_GT(sceneDataOf(c).nodesVersion, nodesVersion);
  f.layout->setNodeValue(b, Coord(9, 0));
  EXPECT_GT(sceneDataOf(c).edgesVersion, edgesVersion);
  // The edge ends on the moved node's outline.
  EXPECT_NEAR(sceneDataOf(c).edgePoints.back().x, 8.5f, 1e-4);
  f.size->setNodeValue(b, Size(3, 3));
  EXPECT_NEAR(sceneDataOf(c).edgePoints.back().x, 7.5f, 1e-4);

  f.graph->delNode(a);
  EXPECT_EQ(sceneDataOf(c).nodes.size(), 1u);
  EXPECT_TRUE(sceneDataOf(c).edges.empty());

  // A property created after the composite is observed from then on.
  f.graph->getProperty<StringProperty>("viewLabel")->setNodeValue(b, "late");
  ASSERT_EQ(sceneDataOf(c).labels.size(), 1u);
  EXPECT_EQ(sceneDataOf(c).labels[0].text, "late");
  f.graph->getProperty<StringProperty>("viewLabel")->setNodeValue(b, "later");
  EXPECT_EQ(sceneDataOf(c).labels[0].text, "later");
  f.graph->delLocalProperty("viewLabel");
  EXPECT_TRUE(sceneDataOf(c).labels.empty());
}

TEST(Composite, SurvivesTheDeletionOfItsGraph) {
  Graph* g = newGraph();
  g->addNode();
  GlGraphComposite c(g);
  EXPECT_EQ(sceneDataOf(c).nodes.size(), 1u);
  delete g;
  EXPECT_EQ(c.getGraph(), nullptr);
  EXPECT_TRUE(sceneDataOf(c).nodes.empty());
  Coord min, max;
  EXPECT_FALSE(c.getBoundingBox(min, max));
}

TEST(Composite, ShownAnotherGraphFollowsThatOneOnly) {
  SceneFixture f;
  f.addBox(Coord(0, 0), Size(2, 2), Color());
  GlGraphComposite& c = *f.scene.getGlGraphComposite();
  int changes = 0;
  c.setChangeHandler([&] { ++changes; });

  std::unique_ptr<Graph> other(newGraph());
  const node far = other->addNode();
  other->getProperty<LayoutProperty>("viewLayout")->setNodeValue(far, Coord(10, 10));
  other->getProperty<StringProperty>("viewLabel")->setNodeValue(far, "far");
  c.setGraph(other.get());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(f.graph->countObservers(), 0u);
  EXPECT_EQ(f.layout->countObservers(), 0u);
  f.addBox(Coord(1, 1), Size(1, 1), Color());
  EXPECT_EQ(changes, 1) << "the graph shown before is no longer followed";

  // The bounds come without the labels; the labels are there when drawn.
  Coord min, max;
  ASSERT_TRUE(c.getBoundingBox(min, max));
  EXPECT_FLOAT_EQ(min.x, 9.5f);
  EXPECT_FLOAT_EQ(max.y, 10.5f);
  ASSERT_EQ(sceneDataOf(c).labels.size(), 1u);
  EXPECT_EQ(sceneDataOf(c).labels[0].text, "far");
  other->addNode();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(sceneDataOf(c).nodes.size(), 2u);

  c.setGraph(nullptr);
  EXPECT_TRUE(sceneDataOf(c).nodes.empty());
  EXPECT_EQ(other->countObservers(), 0u);
}

// The box is measured without building edges when none can reach out of the nodes' boxes.
TEST(Composite, BoundsHoldEdgesThatReachOutOfTheNodes) {
  struct Case {
    const char* what;
    bool bend, polygon;
    float maxX;
  };
  for (const Case& c : {Case{"straight edge", false, false, 5.5f},
                        Case{"bend beyond the nodes", true, false, 20.0f},
                        Case{"polygon whose outline misses its centre", false, true, 6.0f}}) {
    SceneFixture f;
    const node a = f.addBox(Coord(0, 0), Size(1, 1), Color());
    const node b = f.addBox(Coord(5, 0), Size(1, 1), Color());
    const edge e = f.graph->addEdge(a, b);
    if (c.bend) f.layout->setEdgeValue(e, {Coord(20, 0)});
    if (c.polygon) {
      f.shape->setNodeValue(b, PolygonGlyphId);
      f.graph->getProperty<CoordVectorProperty>("viewPolygonCoords")
          ->setNodeValue(b, {Coord(-3, 1), Coord(-2, 1), Coord(-2, 2)});
      f.layout->setNodeValue(b, Coord(6, 0));
    }
    Coord min, max;
    ASSERT_TRUE(f.scene.getGlGraphComposite()->getBoundingBox(min, max)) << c.what;
    EXPECT_FLOAT_EQ(max.x, c.maxX) << c.what;
  }
}

// A window's header band runs down to its highest child, whether the children are found by
// searching the drawing or through the drawn tree's parent links; a parent that does not hold
// its child (a node-link drawing) makes no band, and ids the drawing lacks are passed over.
TEST(Composite, WindowBandsFromTheDrawnTreeMatchTheDrawing) {
  SceneFixture f;
  const node outer = f.addBox(Coord(0, 0), Size(20, 20), Color(), WindowGlyphId);
  const node inner = f.addBox(Coord(-4, 1), Size(8, 16), Color(), WindowGlyphId);
  const node leaf = f.addBox(Coord(-4, 7), Size(3, 3), Color());
  const node apart = f.addBox(Coord(40, 0), Size(6, 6), Color(), WindowGlyphId);
  const node beside = f.addBox(Coord(60, 0), Size(2, 2), Color());
  auto bands = [&] {
    std::vector<float> out;
    const SceneData& d = sceneDataOf(*f.scene.getGlGraphComposite());
    for (node n : {outer, inner, apart})
      out.push_back(d.nodes[d.nodeIndexById[n.id]].band);
    return out;
  };
  const std::vector<float> searched = bands();
  EXPECT_FLOAT_EQ(searched[0], 1.0f); // top 10, the inner window's top 9
  EXPECT_FLOAT_EQ(searched[1], 0.5f); // top 9, the leaf's top 8.5
  EXPECT_FLOAT_EQ(searched[2], 0.0f);
  auto tree = std::make_shared<DrawnTree>();
  tree->nodes = {inner, leaf, beside, node(9999)};
  tree->parents = {outer, inner, apart, outer};
  f.scene.getGlGraphComposite()->setDrawnTree(tree);
  EXPECT_EQ(bands(), searched);
}

double area(const std::vector<Coord>& tri) {
  double a = 0;
  for (size_t i = 0; i + 2 < tri.size(); i += 3)
    a += std::abs((tri[i + 1].x - tri[i].x) * (tri[i + 2].y - tri[i].y) -
                  (tri[i + 2].x - tri[i].x) * (tri[i + 1].y - tri[i].y)) /
         2;
  return a;
}

TEST(Geometry, TriangulationCoversConcaveAndClockwiseOutlines) {
  struct Case {
    std::vector<Coord> outline;
    double area;
  };
  std::vector<Case> cases = {
      {{Coord(0, 0), Coord(4, 0), Coord(4, 4), Coord(0, 4)}, 16}, // convex
      {{Coord(0, 4), Coord(4, 4), Coord(4, 0), Coord(0, 0)}, 16}, // clockwise
      {{Coord(0, 0), Coord(3, 0), Coord(3, 1), Coord(1, 1), Coord(1, 3), Coord(0, 3)}, 5}, // L
      {{Coord(0, 0), Coord(2, 0), Coord(2, 0), Coord(4, 0), Coord(4, 2), Coord(0, 2), Coord(0, 0)},
       8}, // repeated and collinear points, closed
  };
  // An annulus sector, like a sunburst's: outer arc, then inner arc backwards.
  Case sector{{}, 0};
  for (int i = 0; i <= 20; ++i) {
    double t = M_PI / 2 * i / 20;
    sector.outline.push_back(Coord(float(2 * std::cos(t)), float(2 * std::sin(t))));
  }
  for (int i = 20; i >= 0; --i) {
    double t = M_PI / 2 * i / 20;
    sector.outline.push_back(Coord(float(std::cos(t)), float(std::sin(t))));
  }
  for (size_t i = 0; i < sector.outline.size(); ++i) {
    const Coord &p = sector.outline[i], &q = sector.outline[(i + 1) % sector.outline.size()];
    sector.area += (double(p.x) * q.y - double(q.x) * p.y) / 2;
  }
  sector.area = std::abs(sector.area);
  cases.push_back(sector);
  for (const Case& c : cases) {
    std::vector<Coord> tri;
    triangulatePolygon(c.outline, tri);
    EXPECT_EQ(tri.size() % 3, 0u);
    EXPECT_NEAR(area(tri), c.area, 1e-3 * c.area);
  }
}

TEST(Geometry, CurvesPassThroughEveryBend) {
  std::vector<Coord> controls = {Coord(0, 0), Coord(1, 3), Coord(4, 3), Coord(5, 0)};
  std::vector<Coord> curve;
  sampleEdgeLine(controls, true, curve);
  EXPECT_GT(curve.size(), controls.size());
  for (const Coord& c : controls)
    EXPECT_NE(std::find(curve.begin(), curve.end(), c), curve.end());
  std::vector<Coord> line;
  sampleEdgeLine(controls, false, line);
  EXPECT_EQ(line, controls);
  std::vector<Coord> degenerate;
  sampleEdgeLine({Coord(1, 1), Coord(1, 1)}, true, degenerate);
  EXPECT_EQ(degenerate.size(), 1u);
}

// Three labels stacked on one spot and one far away.
int labelsDrawn(int density) {
  SceneFixture f(400, 200);
  f.params().setLabelsDensity(density);
  StringProperty* label = f.graph->getProperty<StringProperty>("viewLabel");
  for (int i = 0; i < 3; ++i)
    label->setNodeValue(f.addBox(Coord(0, 0.2f * i), Size(1, 1), Color()), "same place");
  label->setNodeValue(f.addBox(Coord(30, 0), Size(1, 1), Color()), "alone");
  // Two labels one above the other, clear of each other by a few pixels at this zoom.
  label->setNodeValue(f.addBox(Coord(-30, 0), Size(1, 1), Color()), "left");
  label->setNodeValue(f.addBox(Coord(-30, -3), Size(1, 1), Color()), "left");
  f.scene.centerScene();
  QImage image(400, 200, QImage::Format_ARGB32_Premultiplied);
  QPainter painter(&image);
  const GlGraphComposite& c = *f.scene.getGlGraphComposite();
  LabelWidths widths;
  return paintLabels(sceneDataOf(c), widths, *c.getRenderingParametersPointer(),
                     ViewTransform::of(f.scene, image.size()), f.scene.getBackgroundColor(),
                     painter);
}

// Labels go beside their node, on the first free side; none overprints another, whatever
// the density, and a negative density keeps room around each.
TEST(Labels, NoneOverprintsAnotherAndANegativeDensityKeepsRoomAround) {
  EXPECT_EQ(labelsDrawn(100), labelsDrawn(0));
  EXPECT_EQ(labelsDrawn(0), 5);
  EXPECT_LT(labelsDrawn(-100), 5);
}

} // namespace
} // namespace kst::test
