// The routing graph of the edge bundling: a quadtree subdivision of the drawing area,
// refined near the node boxes, whose free cells (cells that overlap no node box) are the
// vertices and whose free cells that touch along a side or at a corner are linked.
//
// Contract:
//  - Obstacles are the node boxes with positive area that hold no other box; a box that
//    holds others (a treemap's inner cell) is crossed by routes between its children.
//  - Every free cell overlaps no obstacle and is centred inside the drawing's box (the
//    smallest box holding every node box), so a free cell's centre is never strictly inside
//    an obstacle and routes stay within the drawing.
//  - A cell that overlaps an obstacle is blocked and remembers every obstacle it overlaps
//    (its owners).
//    The free cells next to a node's blocked cells are the node's portals: where routes of
//    that node's edges start or end. A node that is no obstacle gets the free cell holding
//    its centre, if any, as its only portal.
//  - Refinement: a cell is split while it partly overlaps a box and is larger than that
//    box's smaller side or reaches out of the box by more than about half the gap to the
//    nearest box on that side (so a gap between two boxes keeps free cells along its middle),
//    while it partly overlaps two boxes and is larger than a quarter of the smaller one's
//    side, and while it holds two distinct node centres; never beyond `MaxDepth` levels.
//    Free space away from the boxes is left in large cells, so the routing graph stays
//    small: a few cells per node.
//  - Built without recursion (explicit stack); deterministic.
#pragma once

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace kst::bundling {

struct Point {
  double x = 0, y = 0;
};

inline double distance(Point a, Point b) {
  const double dx = a.x - b.x, dy = a.y - b.y;
  return __builtin_sqrt(dx * dx + dy * dy);
}

// An axis-parallel node box: centre and half extents (never negative).
struct NodeBox {
  Point centre;
  double halfW = 0, halfH = 0;
  bool hasArea() const { return halfW > 0 && halfH > 0; }
  // Strictly inside; the same arithmetic as the intrusion count of measureBundling.
  bool contains(Point p) const {
    return std::abs(p.x - centre.x) < halfW && std::abs(p.y - centre.y) < halfH;
  }
};

// By box: 1 for the boxes that block routes, those with area that hold no other box.
std::vector<char> obstacleBoxes(const std::vector<NodeBox>& boxes);

class RoutingGrid {
public:
  static constexpr unsigned MaxDepth = 20;

  explicit RoutingGrid(const std::vector<NodeBox>& boxes);

  unsigned cellCount() const { return unsigned(cells_.size()); }
  Point centre(uint32_t cell) const { return cells_[cell].centre; }
  double halfSide(uint32_t cell) const { return cells_[cell].half; }
  bool isFree(uint32_t cell) const {
    return ownerBegin_[cell] == ownerBegin_[cell + 1] && !outside_[cell];
  }
  // Free cells are numbered first: [0, freeCount()).
  uint32_t freeCount() const { return freeCount_; }

  // Links between free cells, in CSR form: the links of free cell c are [linkBegin(c),
  // linkBegin(c + 1)); each has a target cell and an undirected link id.
  uint32_t linkBegin(uint32_t cell) const { return adjBegin_[cell]; }
  uint32_t linkTarget(uint32_t i) const { return adjTarget_[i]; }
  uint32_t linkId(uint32_t i) const { return adjLink_[i]; }
  unsigned linkCount() const { return unsigned(linkLength_.size()); }
  double linkLength(uint32_t link) const { return linkLength_[link]; }

  // Portals of node n: [portalBegin(n), portalBegin(n + 1)) into portal().
  uint32_t portalBegin(uint32_t n) const { return portalBegin_[n]; }
  uint32_t portal(uint32_t i) const { return portals_[i]; }

  // True when p is strictly inside some obstacle, or, for a positive margin, within
  // `margin` of one (at most a millionth of the drawing's size or of its distance from the
  // origin).
  bool insideAnyBox(Point p, double margin = 0) const;
  // True when the segment from a to b runs through the inside of no obstacle.
  bool segmentClear(Point a, Point b) const;

private:
  struct Cell {
    Point centre;
    double half = 0;
    uint32_t level = 0, ix = 0, iy = 0; // integer position at its level
  };
  uint32_t locate(Point p) const;
  uint32_t locate(uint32_t x, uint32_t y) const; // finest-level integer coordinates
  void build();
  void putFreeCellsFirst();
  void linkCells(); // also gathers the portals
  // Cells that touch along a side, and cells that touch at a corner only.
  void facePairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) const;
  void cornerPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) const;
  void indexObstacles();

  const std::vector<NodeBox>& boxes_;
  Point origin_;
  double size_ = 1;
  uint32_t freeCount_ = 0;
  std::vector<Cell> cells_;
  std::vector<char> outside_;  // by cell: centred outside the drawing's box
  std::vector<char> obstacle_; // by box: blocks routes
  std::vector<uint32_t> ownerBegin_, owners_;
  // Quadtree for point location: for each tree node, its first child index or a leaf cell.
  struct TreeNode {
    uint32_t child = UINT32_MAX; // index of the first of 4 children in tree_
    uint32_t cell = UINT32_MAX;  // leaf cell
  };
  std::vector<TreeNode> tree_;
  std::vector<uint32_t> adjBegin_, adjTarget_, adjLink_;
  std::vector<double> linkLength_;
  std::vector<uint32_t> portalBegin_, portals_;
  // Obstacles by square of a uniform grid over the root cell (each grown by `pad_`), so a
  // point finds the few boxes near it without walking the quadtree.
  double bucketSide_ = 1, pad_ = 0;
  uint32_t buckets_ = 1; // along each axis
  std::vector<uint32_t> bucketBegin_, bucketBoxes_;
};

} // namespace kst::bundling
