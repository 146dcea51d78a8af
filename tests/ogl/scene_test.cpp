// Camera transforms, fitting and picking.
#include "TestScenes.h"

#include <kestrin/VisualProperties.h>

namespace kst::test {
namespace {

TEST(Camera, ScreenAndSceneTransformsAreInverseAndZoomKeepsTheAnchor) {
  SceneFixture f(640, 480);
  // An off-origin centre and a zoom other than 1 make both parts of the transform count, so
  // dropping either from one direction breaks the round trip. The points are a corner, the middle
  // of the 640x480 viewport and an uneven spot, compared in pixels.
  f.scene.getCamera().setCenter(Coord(3, -2));
  f.scene.getCamera().setZoom(7.5);
  for (QPointF p : {QPointF(0, 0), QPointF(320, 240), QPointF(13.5, 470)}) {
    QPointF back = f.scene.sceneToScreen(f.scene.screenToScene(p));
    EXPECT_NEAR(back.x(), p.x(), 1e-3);
    EXPECT_NEAR(back.y(), p.y(), 1e-3);
  }
  // Scene y points up, screen y down.
  EXPECT_GT(f.scene.screenToScene(QPointF(320, 0)).y, f.scene.screenToScene(QPointF(320, 480)).y);
  QPointF anchor(100, 50);
  Coord before = f.scene.screenToScene(anchor);
  // Zooming about a point off the middle has to move the camera centre too, or the scene point
  // under pixel (100, 50) would drift. The factor multiplies the current zoom, giving 18.75.
  f.scene.zoomBy(2.5, anchor);
  Coord after = f.scene.screenToScene(anchor);
  EXPECT_NEAR(before.x, after.x, 1e-4);
  EXPECT_NEAR(before.y, after.y, 1e-4);
  EXPECT_DOUBLE_EQ(f.scene.getCamera().getZoom(), 7.5 * 2.5);
  f.scene.getCamera().setZoom(-1); // ignored
  f.scene.getCamera().setZoom(0);
  EXPECT_DOUBLE_EQ(f.scene.getCamera().getZoom(), 7.5 * 2.5);
  Coord c = f.scene.getCamera().getCenter();
  f.scene.translateBy(30, 0); // the picture moves right: the centre moves left
  EXPECT_LT(f.scene.getCamera().getCenter().x, c.x);
}

TEST(Camera, CenterSceneFitsTheBoundingBox) {
  SceneFixture f(400, 200);
  // Sizes are full widths, so the boxes span x from -1 to 101 and y from -1 to 11. That is 102 by
  // 12 in a 2:1 viewport, so the width limits the zoom and the height has room to spare.
  f.addBox(Coord(0, 0), Size(2, 2), Color());
  f.addBox(Coord(100, 10), Size(2, 2), Color());
  f.scene.centerScene();
  Coord min, max;
  f.scene.visibleSceneRect(min, max);
  EXPECT_LE(min.x, -1);
  EXPECT_GE(max.x, 101);
  EXPECT_LE(min.y, -1);
  EXPECT_GE(max.y, 11);
  // Tight in the limiting direction.
  EXPECT_LT(max.x - min.x, 102 * 1.1);
  // An empty scene centres on the origin.
  SceneFixture empty;
  empty.scene.getCamera().setCenter(Coord(5, 5));
  empty.scene.centerScene();
  EXPECT_EQ(empty.scene.getCamera().getCenter(), Coord(0, 0, 0));
}

TEST(Camera, ZoomToSceneRectShowsTheRectangle) {
  SceneFixture f(400, 400);
  f.scene.zoomToSceneRect(Coord(10, 10), Coord(30, 20));
  Coord min, max;
  f.scene.visibleSceneRect(min, max);
  // The rectangle is 20 by 10 in a square viewport, so x fits exactly while y shows more than was
  // asked for and can only be checked for containment.
  EXPECT_NEAR(min.x, 10, 1e-3);
  EXPECT_NEAR(max.x, 30, 1e-3);
  EXPECT_LE(min.y, 10);
  EXPECT_GE(max.y, 20);
}

TEST(Picking, TopmostNodeUnderThePointWins) {
  SceneFixture f(200, 200);
  // The parent covers -10 to 10 on both axes, the child 3 to 7, and the disc has radius 3 around
  // (-5, -5). The two later nodes lie on top of the parent.
  node parent = f.addBox(Coord(0, 0), Size(20, 20), Color());
  node child = f.addBox(Coord(5, 5), Size(4, 4), Color());
  node disc = f.addBox(Coord(-5, -5), Size(6, 6), Color(), CircleGlyphId);
  f.scene.centerScene();
  auto at = [&](float x, float y) { return f.scene.pickNode(f.scene.sceneToScreen(Coord(x, y))); };
  EXPECT_EQ(at(5, 5), child);
  EXPECT_EQ(at(-5, 5), parent);
  EXPECT_EQ(at(-5, -5), disc);
  // The point is 2.8 from the disc's centre on each axis, a distance of about 3.96, which exceeds
  // the radius.
  EXPECT_EQ(at(-7.8f, -7.8f), parent); // inside the disc's box, outside the disc
  EXPECT_FALSE(at(50, 50).isValid());
  // Scene y points up, so (3, 8) is the top left corner on screen and the rectangle gets a
  // positive width and height. The parent counts although it is only partly inside.
  std::vector<node> inRect = f.scene.pickNodes(
      QRectF(f.scene.sceneToScreen(Coord(3, 8)), f.scene.sceneToScreen(Coord(8, 3))));
  EXPECT_EQ(inRect, (std::vector<node>{parent, child}));
  f.params().setDisplayNodes(false);
  EXPECT_FALSE(at(5, 5).isValid());
}

TEST(Picking, EdgesArePickedNearTheirLineOnlyWhenShown) {
  SceneFixture f(200, 200);
  node a = f.addBox(Coord(-10, 0), Size(1, 1), Color());
  node b = f.addBox(Coord(10, 0), Size(1, 1), Color());
  edge e = f.graph->addEdge(a, b);
  f.scene.centerScene();
  // The origin lies midway between the two boxes, so only the edge can be hit there.
  EXPECT_EQ(f.scene.pickEdge(f.scene.sceneToScreen(Coord(0, 0))), e);
  EXPECT_FALSE(f.scene.pickEdge(f.scene.sceneToScreen(Coord(0, 5))).isValid());
  f.params().setDisplayEdges(false);
  EXPECT_FALSE(f.scene.pickEdge(f.scene.sceneToScreen(Coord(0, 0))).isValid());
}

} // namespace
} // namespace kst::test
