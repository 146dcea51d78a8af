// Outlines that show a drawing's nesting where its nodes or cells alone do not, drawn by both
// renderers over the drawing and under its labels:
//  - a free node-link drawing (the layout recorded "drawingKind" "free", as Bubble Tree
//    does) whose tree is known (DrawnTree): a circle around each inner node's subtree, in
//    the group's colour, faint;
//  - a nested drawing of polygon cells (the Geo Treemap): each container's outline over the
//    cells it holds, heavier the higher the container lies in the tree.
// Outlines smaller than a few pixels on screen are left out.
#pragma once

#include <kestrin/Types.h>

#include <vector>

class QPainter;

namespace kst {

class GlGraphComposite;
struct DrawnTree;
struct SceneData;
struct ViewTransform;

struct GroupCircle {
  Coord center;
  double radius = 0; // scene units
  int depth = 1;     // of the group's top node, 1 below the tree's top
  Color color;       // the top node's fill
};

// The circle around each inner node's subtree (its own box and its children's circles),
// bottom up, for every inner node below the tree's top nodes. O(n), no recursion.
std::vector<GroupCircle> groupCircles(const SceneData& data, const DrawnTree& tree);

// Draws the outlines the composite's drawing calls for (see above); returns how many.
int paintOutlines(const GlGraphComposite& composite, const ViewTransform& view, QPainter& painter);

// What the style draws over a rendered drawing, for every back end: the outlines, then the
// labels (LabelPainter.h) on the `background`. Returns the number of labels drawn.
int paintStyleLayer(const GlGraphComposite& composite, const ViewTransform& view,
                    const Color& background, QPainter& painter);

} // namespace kst
