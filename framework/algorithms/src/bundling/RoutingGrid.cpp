#include "bundling/RoutingGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>

namespace kst::bundling {

namespace {

constexpr double coverFraction = 1.0;       // a cell next to a box: at most this share of its side
constexpr double gapFraction = 0.25;        // a cell between two boxes: at most this share
constexpr double reachFraction = 0.49;      // a blocked cell reaches at most this share of the gap
                                            // to the box's nearest neighbour beyond the box
constexpr double marginFraction = 0.1;      // ring around the drawing inside the root cell
constexpr size_t maxBucketsPerBox = 256;    // larger boxes are left out of the gap estimate
constexpr double borderFraction = 1.0 / 16; // of the drawing's smaller side: cells across its
                                            // border
constexpr double touchingFraction = 1.0 / 4096; // of the drawing: narrower gaps are no gaps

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

// Free space next to a box on each side (left, right, below, above): the distance to the
// nearest box that lies on that side (separated more along that axis than along the other).
using Gaps = std::array<double, 4>;

// True when `cell` reaches out of `box` on some side by more than `share` of that side's gap.
bool reachesFar(const Rect& box, const Rect& cell, const Gaps& gaps, double share) {
  return box.x0 - cell.x0 > share * gaps[0] || cell.x1 - box.x1 > share * gaps[1] ||
         box.y0 - cell.y0 > share * gaps[2] || cell.y1 - box.y1 > share * gaps[3];
}

// Gaps of every box with area among the boxes up to one bucket away on a uniform grid;
// infinity where there is none. Boxes that span very many buckets are left out.
std::vector<Gaps> nearestGaps(const std::vector<NodeBox>& boxes, double x0, double y0,
                              double extent) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  std::vector<Gaps> gaps(boxes.size(), Gaps{inf, inf, inf, inf});
  const size_t side = std::max<size_t>(1, size_t(std::sqrt(double(boxes.size()))));
  const double bucket = extent / double(side);
  const double touching = extent * touchingFraction;
  auto index = [&](double v, double origin) {
    return size_t(std::clamp((v - origin) / bucket, 0.0, double(side - 1)));
  };
  std::vector<uint32_t> begin(side * side + 1, 0), members;
  std::vector<std::pair<uint32_t, uint32_t>> entries; // (bucket, box)
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    if (!boxes[i].hasArea()) continue;
    const Rect r = boxRect(boxes[i]);
    const size_t bx0 = index(r.x0, x0), bx1 = index(r.x1, x0);
    const size_t by0 = index(r.y0, y0), by1 = index(r.y1, y0);
    if ((bx1 - bx0 + 1) * (by1 - by0 + 1) > maxBucketsPerBox) continue;
    for (size_t by = by0; by <= by1; ++by)
      for (size_t bx = bx0; bx <= bx1; ++bx)
        entries.push_back({uint32_t(by * side + bx), i});
  }
  std::sort(entries.begin(), entries.end());
  for (auto [b, i] : entries) {
    ++begin[b + 1];
    members.push_back(i);
  }
  for (size_t b = 0; b < side * side; ++b)
    begin[b + 1] += begin[b];
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    if (!boxes[i].hasArea()) continue;
    const Rect r = boxRect(boxes[i]);
    const size_t bx0 = index(r.x0 - bucket, x0), bx1 = index(r.x1 + bucket, x0);
    const size_t by0 = index(r.y0 - bucket, y0), by1 = index(r.y1 + bucket, y0);
    if ((bx1 - bx0 + 1) * (by1 - by0 + 1) > maxBucketsPerBox) continue;
    for (size_t by = by0; by <= by1; ++by)
      for (size_t bx = bx0; bx <= bx1; ++bx)
        for (uint32_t m = begin[by * side + bx]; m < begin[by * side + bx + 1]; ++m) {
          const Rect o = boxRect(boxes[members[m]]);
          const double sx = std::max(o.x0 - r.x1, r.x0 - o.x1);
          const double sy = std::max(o.y0 - r.y1, r.y0 - o.y1);
          // Overlapping boxes leave no gap to keep, nor do boxes that touch but for rounding
          // (a treemap's siblings): refining down to such a gap would cost millions of cells.
          if (std::max(sx, sy) <= touching) continue;
          const size_t dir = sx >= sy ? (o.x0 >= r.x1 ? 1 : 0) : (o.y0 >= r.y1 ? 3 : 2);
          gaps[i][dir] = std::min(gaps[i][dir], std::max(sx, sy));
        }
  }
  return gaps;
}

struct Side {
  uint32_t line, from, to, cell;
  bool starts; // the cell starts at the line (lies after it)
};

} // namespace

// A box holds another when that box's centre lies in one of the buckets of a uniform grid
// that the box covers (near its centre only, for a box that covers very many buckets).
std::vector<char> obstacleBoxes(const std::vector<NodeBox>& boxes) {
  std::vector<char> out(boxes.size(), 0);
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (const NodeBox& b : boxes) {
    const Rect r = boxRect(b);
    x0 = std::min(x0, r.x0), y0 = std::min(y0, r.y0), x1 = std::max(x1, r.x1),
    y1 = std::max(y1, r.y1);
  }
  const double extent = std::max({x1 - x0, y1 - y0, 1e-12});
  const size_t side = std::max<size_t>(1, size_t(std::sqrt(double(boxes.size()))));
  const double bucket = extent / double(side);
  auto index = [&](double v, double origin) {
    return size_t(std::clamp((v - origin) / bucket, 0.0, double(side - 1)));
  };
  std::vector<uint32_t> begin(side * side + 1, 0), members(boxes.size());
  for (const NodeBox& b : boxes)
    ++begin[index(b.centre.y, y0) * side + index(b.centre.x, x0) + 1];
  for (size_t k = 0; k < side * side; ++k)
    begin[k + 1] += begin[k];
  std::vector<uint32_t> fill(begin.begin(), begin.end() - 1);
  for (uint32_t i = 0; i < boxes.size(); ++i)
    members[fill[index(boxes[i].centre.y, y0) * side + index(boxes[i].centre.x, x0)]++] = i;
  const size_t window = size_t(std::sqrt(double(maxBucketsPerBox)));
  for (uint32_t i = 0; i < boxes.size(); ++i) {
    const NodeBox& b = boxes[i];
    if (!b.hasArea()) continue;
    const Rect r = boxRect(b);
    size_t bx0 = index(r.x0, x0), bx1 = index(r.x1, x0), by0 = index(r.y0, y0),
           by1 = index(r.y1, y0);
    if ((bx1 - bx0 + 1) * (by1 - by0 + 1) > maxBucketsPerBox) {
      const size_t cx = index(b.centre.x, x0), cy = index(b.centre.y, y0);
      bx0 = std::max(bx0, cx - std::min(cx, window / 2)), bx1 = std::min(bx1, bx0 + window - 1);
      by0 = std::max(by0, cy - std::min(cy, window / 2)), by1 = std::min(by1, by0 + window - 1);
    }
    const double area = b.halfW * b.halfH;
    bool holds = false;
    for (size_t y = by0; y <= by1 && !holds; ++y)
      for (size_t x = bx0; x <= bx1 && !holds; ++x)
        for (uint32_t m = begin[y * side + x]; m < begin[y * side + x + 1] && !holds; ++m) {
          const NodeBox& o = boxes[members[m]];
          const Rect q = boxRect(o);
          holds = members[m] != i && o.halfW * o.halfH < area && q.x0 >= r.x0 && q.x1 <= r.x1 &&
                  q.y0 >= r.y0 && q.y1 <= r.y1;
        }
    out[i] = !holds;
  }
  return out;
}

RoutingGrid::RoutingGrid(const std::vector<NodeBox>& boxes) : boxes_(boxes) {
  build();
  putFreeCellsFirst();
  linkCells();
  indexObstacles();
}

void RoutingGrid::indexObstacles() {
  double magnitude = 1;
  uint32_t count = 0;
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    const Rect r = boxRect(boxes_[i]);
    magnitude =
        std::max({magnitude, std::abs(r.x0), std::abs(r.y0), std::abs(r.x1), std::abs(r.y1)});
    count += obstacle_[i] != 0;
  }
  pad_ = 1e-5 * std::max(magnitude, size_);
  // About four squares per obstacle, so a short segment meets few boxes; fewer when large
  // obstacles would fill too many squares.
  buckets_ = uint32_t(std::clamp(std::ceil(2 * std::sqrt(double(count))), 1.0, 8192.0));
  // The squares a box's side covers, from its ends relative to the root cell's corner.
  auto span = [&](double lo, double hi) {
    const double scale = double(buckets_) / size_, last = double(buckets_ - 1);
    return std::pair{uint32_t(std::clamp(lo * scale, 0.0, last)),
                     uint32_t(std::clamp(hi * scale, 0.0, last))};
  };
  for (;;) {
    bucketSide_ = size_ / buckets_;
    size_t entries = 0;
    for (uint32_t i = 0; i < boxes_.size(); ++i) {
      if (!obstacle_[i]) continue;
      const Rect r = boxRect(boxes_[i]);
      const auto [bx0, bx1] = span(r.x0 - pad_ - origin_.x, r.x1 + pad_ - origin_.x);
      const auto [by0, by1] = span(r.y0 - pad_ - origin_.y, r.y1 + pad_ - origin_.y);
      entries += size_t(bx1 - bx0 + 1) * (by1 - by0 + 1);
    }
    if (entries <= 32 * size_t(count) + 1024 || buckets_ == 1) break;
    buckets_ = std::max(1u, buckets_ / 2);
  }
  std::vector<std::pair<uint32_t, uint32_t>> entries; // (square, box)
  for (uint32_t i = 0; i < boxes_.size(); ++i) {
    if (!obstacle_[i]) continue;
    const Rect r = boxRect(boxes_[i]);
    const auto [bx0, bx1] = span(r.x0 - pad_ - origin_.x, r.x1 + pad_ - origin_.x);
    const auto [by0, by1] = span(r.y0 - pad_ - origin_.y, r.y1 + pad_ - origin_.y);
    for (uint32_t y = by0; y <= by1; ++y)
      for (uint32_t x = bx0; x <= bx1; ++x)
        entries.push_back({y * buckets_ + x, i});
  }
  std::sort(entries.begin(), entries.end());
  bucketBegin_.assign(size_t(buckets_) * buckets_ + 1, 0);
  bucketBoxes_.resize(entries.size());
  for (size_t k = 0; k < entries.size(); ++k) {
    ++bucketBegin_[entries[k].first + 1];
    bucketBoxes_[k] = entries[k].second;
  }
  for (size_t b = 0; b + 1 < bucketBegin_.size(); ++b)
    bucketBegin_[b + 1] += bucketBegin_[b];
}

// One pass over an explicit stack: the split test, the leaf and the children share each
// pending cell's lists of boxes and centres, so the body is clearest whole.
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
  const std::vector<Gaps> gaps = nearestGaps(boxes_, x0, y0, extent);
  obstacle_ = obstacleBoxes(boxes_);
  // Routes stay within the drawing: cells centred outside its box are not free.
  const Rect drawing{x0, y0, x1, y1};
  const double drawingSide = std::max(std::min(x1 - x0, y1 - y0), extent / 64);

  struct Item {
    uint32_t treeNode, level, ix, iy, begin, mid, end;
  };
  std::vector<uint32_t> pool; // box indices then centre indices of each pending cell
  for (uint32_t i = 0; i < boxes_.size(); ++i)
    if (obstacle_[i]) pool.push_back(i);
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
    bool covered = false, farReach = false;
    unsigned partial = 0;
    double minSide = std::numeric_limits<double>::infinity();
    for (uint32_t i = it.begin; i < it.mid; ++i) {
      const NodeBox& b = boxes_[pool[i]];
      const Rect r = boxRect(b);
      if (covers(r, cell)) {
        covered = true;
        break;
      }
      ++partial;
      minSide = std::min(minSide, 2 * std::min(b.halfW, b.halfH));
      farReach = farReach || reachesFar(r, cell, gaps[pool[i]], reachFraction);
    }
    bool distinctCentres = false;
    for (uint32_t i = it.mid + 1; i < it.end && !distinctCentres; ++i) {
      const Point a = boxes_[pool[it.mid]].centre, b = boxes_[pool[i]].centre;
      distinctCentres = a.x != b.x || a.y != b.y;
    }
    // A cell across the drawing's border is split down to a share of the drawing's smaller
    // side, so that the free space inside reaches the border.
    const bool acrossBorder =
        overlaps(drawing, cell) && !covers(drawing, cell) && cs > borderFraction * drawingSide;
    const bool split =
        it.level < MaxDepth && !covered &&
        ((partial >= 1 && (cs > coverFraction * minSide || farReach)) ||
         (partial >= 2 && cs > gapFraction * minSide) || distinctCentres || acrossBorder);
    if (!split) {
      const uint32_t c = uint32_t(cells_.size());
      const Point centre{(cell.x0 + cell.x1) / 2, (cell.y0 + cell.y1) / 2};
      cells_.push_back({centre, cs / 2, it.level, it.ix, it.iy});
      outside_.push_back(centre.x < drawing.x0 || centre.x > drawing.x1 || centre.y < drawing.y0 ||
                         centre.y > drawing.y1);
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
  std::vector<char> outside(cells_.size());
  std::vector<uint32_t> ownerBegin{0}, owners;
  owners.reserve(owners_.size());
  for (uint32_t i = 0; i < order.size(); ++i) {
    renumbered[order[i]] = i;
    cells[i] = cells_[order[i]];
    outside[i] = outside_[order[i]];
    owners.insert(owners.end(), owners_.begin() + ownerBegin_[order[i]],
                  owners_.begin() + ownerBegin_[order[i] + 1]);
    ownerBegin.push_back(uint32_t(owners.size()));
  }
  for (TreeNode& t : tree_)
    if (t.cell != UINT32_MAX) t.cell = renumbered[t.cell];
  cells_.swap(cells);
  outside_.swap(outside);
  ownerBegin_.swap(ownerBegin);
  owners_.swap(owners);
}

void RoutingGrid::facePairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) const {
  // For every vertical (then horizontal) grid line, sweep the cells that end on it against
  // the cells that start on it, both sorted along the line.
  std::vector<Side> sides;
  sides.reserve(cells_.size() * 2);
  for (int axis = 0; axis < 2; ++axis) {
    sides.clear();
    for (uint32_t c = 0; c < cells_.size(); ++c) {
      const Cell& cell = cells_[c];
      const uint32_t shift = MaxDepth - cell.level;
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
}

void RoutingGrid::cornerPairs(std::vector<std::pair<uint32_t, uint32_t>>& pairs) const {
  // Found from the left cell of each pair, so that diagonal routes need no staircase.
  const uint32_t limit = 1u << MaxDepth;
  for (uint32_t c = 0; c < cells_.size(); ++c) {
    const Cell& cell = cells_[c];
    const uint32_t shift = MaxDepth - cell.level;
    const uint32_t x0 = cell.ix << shift, y0 = cell.iy << shift, len = 1u << shift;
    const uint32_t x1 = x0 + len, y1 = y0 + len;
    if (x1 >= limit) continue;
    auto corner = [&](uint32_t y, bool up) {
      const uint32_t d = locate(x1, up ? y : y - 1);
      const Cell& other = cells_[d];
      const uint32_t os = MaxDepth - other.level;
      const uint32_t ox0 = other.ix << os, oy0 = other.iy << os;
      const bool diagonal = ox0 == x1 && (up ? oy0 == y : oy0 + (1u << os) == y);
      if (diagonal) pairs.push_back({c, d});
    };
    if (y1 < limit) corner(y1, true);
    if (y0 > 0) corner(y0, false);
  }
}

void RoutingGrid::linkCells() {
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  std::vector<std::pair<uint32_t, uint32_t>> portalPairs; // (node, free cell)
  std::vector<uint32_t> linkA, linkB;
  facePairs(pairs);
  cornerPairs(pairs);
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
  // Nodes that block nothing have no blocked cells: their portal is the free cell of their
  // centre.
  for (uint32_t n = 0; n < boxes_.size(); ++n) {
    if (obstacle_[n]) continue;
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

bool RoutingGrid::segmentClear(Point a, Point b) const {
  const double last = double(buckets_ - 1);
  auto index = [&](double v, double origin) {
    return uint32_t(std::clamp((v - origin) / bucketSide_, 0.0, last));
  };
  const double lx = std::min(a.x, b.x), hx = std::max(a.x, b.x);
  const double ly = std::min(a.y, b.y), hy = std::max(a.y, b.y);
  const uint32_t x0 = index(lx, origin_.x), x1 = index(hx, origin_.x);
  const uint32_t y0 = index(ly, origin_.y), y1 = index(hy, origin_.y);
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double ix = dx != 0 ? 1 / dx : 0, iy = dy != 0 ? 1 / dy : 0;
  // The parameters along the segment where it is strictly inside [lo, hi] on one axis.
  auto slab = [](double origin, double step, double inverse, double lo, double hi, double& enter,
                 double& leave) {
    if (step == 0) {
      if (!(origin > lo && origin < hi)) leave = -1;
      return;
    }
    double t0 = (lo - origin) * inverse, t1 = (hi - origin) * inverse;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
  };
  for (uint32_t y = y0; y <= y1; ++y)
    for (uint32_t x = x0; x <= x1; ++x) {
      const size_t square = size_t(y) * buckets_ + x;
      for (uint32_t k = bucketBegin_[square]; k < bucketBegin_[square + 1]; ++k) {
        const NodeBox& box = boxes_[bucketBoxes_[k]];
        const double bx0 = box.centre.x - box.halfW, bx1 = box.centre.x + box.halfW;
        const double by0 = box.centre.y - box.halfH, by1 = box.centre.y + box.halfH;
        if (bx0 >= hx || bx1 <= lx || by0 >= hy || by1 <= ly) continue; // apart
        double enter = 0, leave = 1;
        slab(a.x, dx, ix, bx0, bx1, enter, leave);
        slab(a.y, dy, iy, by0, by1, enter, leave);
        if (enter < leave) return false;
      }
    }
  return true;
}

uint32_t RoutingGrid::locate(Point p) const {
  const double scale = double(1u << MaxDepth) / size_;
  const double fx = (p.x - origin_.x) * scale, fy = (p.y - origin_.y) * scale;
  const double limit = double(1u << MaxDepth);
  if (!(fx >= 0 && fy >= 0 && fx < limit && fy < limit)) return UINT32_MAX;
  return locate(uint32_t(fx), uint32_t(fy));
}

uint32_t RoutingGrid::locate(uint32_t x, uint32_t y) const {
  uint32_t t = 0;
  for (unsigned level = 0; tree_[t].child != UINT32_MAX; ++level) {
    const unsigned shift = MaxDepth - level - 1;
    t = tree_[t].child + ((x >> shift) & 1) + 2 * ((y >> shift) & 1);
  }
  return tree_[t].cell;
}

bool RoutingGrid::insideAnyBox(Point p, double margin) const {
  const double fx = (p.x - origin_.x) / bucketSide_, fy = (p.y - origin_.y) / bucketSide_;
  if (!(fx >= -1 && fy >= -1 && fx <= buckets_ + 1 && fy <= buckets_ + 1)) return false;
  const auto x = uint32_t(std::clamp(fx, 0.0, double(buckets_ - 1)));
  const auto y = uint32_t(std::clamp(fy, 0.0, double(buckets_ - 1)));
  const size_t square = size_t(y) * buckets_ + x;
  for (uint32_t k = bucketBegin_[square]; k < bucketBegin_[square + 1]; ++k) {
    const NodeBox& b = boxes_[bucketBoxes_[k]];
    if (margin == 0 ? b.contains(p)
                    : std::abs(p.x - b.centre.x) < b.halfW + margin &&
                          std::abs(p.y - b.centre.y) < b.halfH + margin)
      return true;
  }
  return false;
}

} // namespace kst::bundling
