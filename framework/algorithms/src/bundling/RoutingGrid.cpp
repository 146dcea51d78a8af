#include "bundling/RoutingGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace kst::bundling {

namespace {

constexpr double coverFraction = 0.5;  // a cell next to a box: at most this share of its side
constexpr double gapFraction = 0.25;   // a cell between two boxes: at most this share
constexpr double marginFraction = 0.1; // free ring around the drawing, for routes around it

struct Rect {
  double x0, y0, x1, y1;
};

Rect boxRect(const NodeBox& b) {
  return {b.centre.x - b.halfW, b.centre.y - b.halfH, b.centre.x + b.halfW, b.centre.y + b.halfH};
}

bool overlaps(const Rect& a, const Rect& b) {
  return std::min(a.x1, b.x1) - std::max(a.x0, b.x0) > 0 &&
         std::min(a.y1, b.y1) - std::max(a.y0, b.y0) > 0;
}

bool covers(const Rect& box, const Rect& cell) {
  return box.x0 <= cell.x0 && box.y0 <= cell.y0 && box.x1 >= cell.x1 && box.y1 >= cell.y1;
}

struct Side {
  uint32_t line, from, to, cell;
  bool starts; // the cell starts at the line (lies after it)
};

} // namespace

RoutingGrid::RoutingGrid(const std::vector<NodeBox>& boxes) : boxes_(boxes) {
  build();
  putFreeCellsFirst();
  linkCells();
}

void RoutingGrid::build() {
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const NodeBox& b : boxes_) {
    const Rect r = boxRect(b);
    x0 = std::min(x0, r.x0);
    y0 = std::min(y0, r.y0);
    x1 = std::max(x1, r.x1);
    y1 = std::max(y1, r.y1);
  }
  if (boxes_.empty()) x0 = y0 = x1 = y1 = 0;
  double extent = std::max(x1 - x0, y1 - y0);
  // All nodes on one point, or far from the origin with a tiny spread: keep a usable square.
  const double magnitude = std::max({std::abs(x0), std::abs(y0), std::abs(x1), std::abs(y1)});
  extent = std::max({extent, magnitude * 1e-5, 1e-3});
  size_ = extent * (1 + 2 * marginFraction);
  origin_ = {(x0 + x1 - size_) / 2, (y0 + y1 - size_) / 2};

  struct Item {
    uint32_t treeNode, level, ix, iy, begin, mid, end;
  };
  std::vector<uint32_t> pool; // box indices then centre indices of each pending cell
  for (uint32_t i = 0; i < boxes_.size(); ++i)
    if (boxes_[i].hasArea()) pool.push_back(i);
  const uint32_t rootMid = uint32_t(pool.size());
  for (uint32_t i = 0; i < boxes_.size(); ++i)
    pool.push_back(i);
  tree_.push_back({});
  std::vector<Item> stack{{0, 0, 0, 0, 0, rootMid, uint32_t(pool.size())}};
  ownerBegin_.push_back(0);

  while (!stack.empty()) {
    const Item it = stack.back();
    stack.pop_back();
    // Everything above this item's lists belongs to cells already done.
    pool.resize(it.end);
    const double cs = size_ / double(1u << it.level);
    const Rect cell{origin_.x + it.ix * cs, origin_.y + it.iy * cs, origin_.x + (it.ix + 1) * cs,
                    origin_.y + (it.iy + 1) * cs};
    bool covered = false;
    unsigned partial = 0;
    double minSide = std::numeric_limits<double>::infinity();
    for (uint32_t i = it.begin; i < it.mid; ++i) {
      const NodeBox& b = boxes_[pool[i]];
      if (covers(boxRect(b), cell)) {
        covered = true;
        break;
      }
      ++partial;
      minSide = std::min(minSide, 2 * std::min(b.halfW, b.halfH));
    }
    bool distinctCentres = false;
    for (uint32_t i = it.mid + 1; i < it.end && !distinctCentres; ++i) {
      const Point a = boxes_[pool[it.mid]].centre, b = boxes_[pool[i]].centre;
      distinctCentres = a.x != b.x || a.y != b.y;
    }
    const bool split = it.level < maxDepth && !covered &&
                       ((partial >= 1 && cs > coverFraction * minSide) ||
                        (partial >= 2 && cs > gapFraction * minSide) || distinctCentres);
    if (!split) {
      const uint32_t c = uint32_t(cells_.size());
      cells_.push_back(
          {{(cell.x0 + cell.x1) / 2, (cell.y0 + cell.y1) / 2}, cs / 2, it.level, it.ix, it.iy});
      owners_.insert(owners_.end(), pool.begin() + it.begin, pool.begin() + it.mid);
      ownerBegin_.push_back(uint32_t(owners_.size()));
      tree_[it.treeNode].cell = c;
      continue;
    }
    const uint32_t firstChild = uint32_t(tree_.size());
    tree_[it.treeNode].child = firstChild;
    tree_.resize(tree_.size() + 4);
    const double half = cs / 2;
    const double midX = cell.x0 + half, midY = cell.y0 + half;
    for (int q = 3; q >= 0; --q) {
      const uint32_t cx = it.ix * 2 + (q & 1), cy = it.iy * 2 + (q >> 1);
      const Rect child{origin_.x + cx * half, origin_.y + cy * half, origin_.x + (cx + 1) * half,
                       origin_.y + (cy + 1) * half};
      const uint32_t begin = uint32_t(pool.size());
      for (uint32_t i = it.begin; i < it.mid; ++i)
        if (overlaps(boxRect(boxes_[pool[i]]), child)) pool.push_back(pool[i]);
      const uint32_t mid = uint32_t(pool.size());
      for (uint32_t i = it.mid; i < it.end; ++i) {
        const Point p = boxes_[pool[i]].centre;
        if ((p.x >= midX) == bool(q & 1) && (p.y >= midY) == bool(q >> 1)) pool.push_back(pool[i]);
      }
      stack.push_back(
          {firstChild + uint32_t(q), it.level + 1, cx, cy, begin, mid, uint32_t(pool.size())});
    }
  }
}

void RoutingGrid::putFreeCellsFirst() {
  std::vector<uint32_t> order;
  order.reserve(cells_.size());
  for (uint32_t c = 0; c < cells_.size(); ++c)
    if (isFree(c)) order.push_back(c);
  freeCount_ = uint32_t(order.size());
  for (uint32_t c = 0; c < cells_.size(); ++c)
    if (!isFree(c)) order.push_back(c);
  std::vector<uint32_t> renumbered(cells_.size());
  std::vector<Cell> cells(cells_.size());
  std::vector<uint32_t> ownerBegin{0}, owners;
  owners.reserve(owners_.size());
  for (uint32_t i = 0; i < order.size(); ++i) {
    renumbered[order[i]] = i;
    cells[i] = cells_[order[i]];
    owners.insert(owners.end(), owners_.begin() + ownerBegin_[order[i]],
                  owners_.begin() + ownerBegin_[order[i] + 1]);
    ownerBegin.push_back(uint32_t(owners.size()));
  }
  for (TreeNode& t : tree_)
    if (t.cell != UINT32_MAX) t.cell = renumbered[t.cell];
  cells_.swap(cells);
  ownerBegin_.swap(ownerBegin);
  owners_.swap(owners);
}

void RoutingGrid::linkCells() {
  // Face neighbours: for every vertical (then horizontal) grid line, sweep the cells that end
  // on it against the cells that start on it, both sorted along the line.
  std::vector<Side> sides;
  sides.reserve(cells_.size() * 2);
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<std::pair<uint32_t, uint32_t>> portalPairs; // (node, free cell)
  std::vector<uint32_t> linkA, linkB;
  for (int axis = 0; axis < 2; ++axis) {
    sides.clear();
    for (uint32_t c = 0; c < cells_.size(); ++c) {
      const Cell& cell = cells_[c];
      const uint32_t shift = maxDepth - cell.level;
      const uint32_t along = (axis == 0 ? cell.ix : cell.iy) << shift;
      const uint32_t across = (axis == 0 ? cell.iy : cell.ix) << shift;
      const uint32_t len = 1u << shift;
      sides.push_back({along, across, across + len, c, true});
      sides.push_back({along + len, across, across + len, c, false});
    }
    std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) {
      if (a.line != b.line) return a.line < b.line;
      if (a.starts != b.starts) return a.starts < b.starts;
      return a.from < b.from;
    });
    size_t i = 0;
    while (i < sides.size()) {
      size_t j = i;
      while (j < sides.size() && sides[j].line == sides[i].line && !sides[j].starts)
        ++j;
      size_t k = j;
      while (k < sides.size() && sides[k].line == sides[i].line)
        ++k;
      size_t a = i, b = j;
      while (a < j && b < k) {
        const Side &sa = sides[a], &sb = sides[b];
        if (std::max(sa.from, sb.from) < std::min(sa.to, sb.to))
          pairs.push_back({sa.cell, sb.cell});
        if (sa.to < sb.to)
          ++a;
        else if (sb.to < sa.to)
          ++b;
        else {
          ++a;
          ++b;
        }
      }
      i = k;
    }
  }
  // Corner neighbours, found from the left cell of each pair, so that diagonal routes need
  // no staircase.
  const uint32_t limit = 1u << maxDepth;
  for (uint32_t c = 0; c < cells_.size(); ++c) {
    const Cell& cell = cells_[c];
    const uint32_t shift = maxDepth - cell.level;
    const uint32_t x0 = cell.ix << shift, y0 = cell.iy << shift, len = 1u << shift;
    const uint32_t x1 = x0 + len, y1 = y0 + len;
    if (x1 >= limit) continue;
    auto corner = [&](uint32_t y, bool up) {
      const uint32_t d = locate(x1, up ? y : y - 1);
      const Cell& other = cells_[d];
      const uint32_t os = maxDepth - other.level;
      const uint32_t ox0 = other.ix << os, oy0 = other.iy << os;
      const bool diagonal = ox0 == x1 && (up ? oy0 == y : oy0 + (1u << os) == y);
      if (diagonal) pairs.push_back({c, d});
    };
    if (y1 < limit) corner(y1, true);
    if (y0 > 0) corner(y0, false);
  }
  for (auto [a, b] : pairs) {
    const bool fa = isFree(a), fb = isFree(b);
    if (fa && fb) {
      linkA.push_back(a);
      linkB.push_back(b);
      linkLength_.push_back(distance(cells_[a].centre, cells_[b].centre));
    } else if (fa != fb) {
      const uint32_t blocked = fa ? b : a, open = fa ? a : b;
      for (uint32_t o = ownerBegin_[blocked]; o < ownerBegin_[blocked + 1]; ++o)
        portalPairs.push_back({owners_[o], open});
    }
  }
  adjBegin_.assign(freeCount_ + 1, 0);
  for (size_t l = 0; l < linkA.size(); ++l) {
    ++adjBegin_[linkA[l] + 1];
    ++adjBegin_[linkB[l] + 1];
  }
  for (size_t c = 0; c < freeCount_; ++c)
    adjBegin_[c + 1] += adjBegin_[c];
  adjTarget_.resize(adjBegin_.back());
  adjLink_.resize(adjBegin_.back());
  std::vector<uint32_t> fill(adjBegin_.begin(), adjBegin_.end() - 1);
  for (uint32_t l = 0; l < linkA.size(); ++l) {
    adjTarget_[fill[linkA[l]]] = linkB[l];
    adjLink_[fill[linkA[l]]++] = l;
    adjTarget_[fill[linkB[l]]] = linkA[l];
    adjLink_[fill[linkB[l]]++] = l;
  }
  // Nodes without area have no blocked cells: their portal is the free cell of their centre.
  for (uint32_t n = 0; n < boxes_.size(); ++n) {
    if (boxes_[n].hasArea()) continue;
    const uint32_t c = locate(boxes_[n].centre);
    if (c != UINT32_MAX && isFree(c)) portalPairs.push_back({n, c});
  }
  std::sort(portalPairs.begin(), portalPairs.end());
  portalPairs.erase(std::unique(portalPairs.begin(), portalPairs.end()), portalPairs.end());
  portalBegin_.assign(boxes_.size() + 1, 0);
  for (auto [n, c] : portalPairs) {
    ++portalBegin_[n + 1];
    portals_.push_back(c);
  }
  for (size_t n = 0; n < boxes_.size(); ++n)
    portalBegin_[n + 1] += portalBegin_[n];
}

uint32_t RoutingGrid::locate(Point p) const {
  const double scale = double(1u << maxDepth) / size_;
  const double fx = (p.x - origin_.x) * scale, fy = (p.y - origin_.y) * scale;
  const double limit = double(1u << maxDepth);
  if (!(fx >= 0 && fy >= 0 && fx < limit && fy < limit)) return UINT32_MAX;
  return locate(uint32_t(fx), uint32_t(fy));
}

uint32_t RoutingGrid::locate(uint32_t x, uint32_t y) const {
  uint32_t t = 0;
  for (unsigned level = 0; tree_[t].child != UINT32_MAX; ++level) {
    const unsigned shift = maxDepth - level - 1;
    t = tree_[t].child + ((x >> shift) & 1) + 2 * ((y >> shift) & 1);
  }
  return tree_[t].cell;
}

bool RoutingGrid::insideAnyBox(Point p) const {
  const uint32_t c = locate(p);
  if (c == UINT32_MAX) return false;
  for (uint32_t o = ownerBegin_[c]; o < ownerBegin_[c + 1]; ++o)
    if (boxes_[owners_[o]].contains(p)) return true;
  return false;
}

} // namespace kst::bundling
