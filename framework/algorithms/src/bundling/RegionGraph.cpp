/*
 * Groups the free cells of a routing grid into regions around hubs and links neighbouring regions,
 * which gives a smaller graph to search. The constructor picks hubs, grows regions from them along
 * shortest ways, then joins the regions; each step reads what the one before it stored. The append
 * methods turn a way over hubs back into cells by following towards_, which leads from a cell step
 * by step to its hub.
 */
#include "bundling/RegionGraph.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <tuple>

namespace kst::bundling {

RegionGraph::RegionGraph(const RoutingGrid& grid, uint32_t cellsPerHub) : grid_(grid) {
  growRegions(spreadHubs(cellsPerHub));
  linkRegions();
}

std::vector<uint32_t> RegionGraph::spreadHubs(uint32_t cellsPerHub) const {
  const uint32_t cells = grid_.freeCount();
  std::vector<uint32_t> hubs;
  // Returning here also keeps zero out of the division below and leaves squares above 1, so the
  // clamps get valid bounds.
  if (cellsPerHub <= 1 || cells <= cellsPerHub) {
    hubs.resize(cells);
    for (uint32_t c = 0; c < cells; ++c)
      hubs[c] = c;
    return hubs;
  }
  double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
  for (uint32_t c = 0; c < cells; ++c) {
    const Point p = grid_.centre(c);
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  }
  const double squares = double(cells) / cellsPerHub;
  // Centres all on one line would give a zero extent, hence a zero side to divide by.
  const double tiny = 1e-9 * std::max({x1 - x0, y1 - y0, 1.0});
  const double w = std::max(x1 - x0, tiny), h = std::max(y1 - y0, tiny);
  // With w = 200, h = 100 and 8 squares the side is 50, giving 4 by 2 squares.
  const double side = std::sqrt(w * h / squares);
  const auto nx = uint32_t(std::clamp(std::ceil(w / side), 1.0, squares));
  const auto ny = uint32_t(std::clamp(std::ceil(h / side), 1.0, squares));
  std::vector<std::pair<double, uint32_t>> best(size_t(nx) * ny,
                                                {std::numeric_limits<double>::infinity(), 0});
  for (uint32_t c = 0; c < cells; ++c) {
    const Point p = grid_.centre(c);
    // A centre on the far edge can land one past the last column, so it is pulled back in.
    const auto ix = std::min(nx - 1, uint32_t((p.x - x0) / side));
    const auto iy = std::min(ny - 1, uint32_t((p.y - y0) / side));
    const Point middle{x0 + (ix + 0.5) * side, y0 + (iy + 0.5) * side};
    // Pairs compare by distance first, so equally near cells resolve to the lower index.
    best[size_t(iy) * nx + ix] = std::min(best[size_t(iy) * nx + ix], {distance(p, middle), c});
  }
  for (const auto& [d, c] : best)
    if (std::isfinite(d)) hubs.push_back(c);
  return hubs;
}

// Dijkstra from all seeds at once: a cell joins the hub with the shortest way to it.
void RegionGraph::growRegions(std::vector<uint32_t> seeds) {
  const uint32_t cells = grid_.freeCount();
  region_.assign(cells, UINT32_MAX);
  towards_.resize(cells);
  toHub_.assign(cells, std::numeric_limits<double>::infinity());
  using Entry = std::pair<double, uint32_t>; // (length so far, cell): ties go by cell
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  auto seed = [&](uint32_t c) {
    region_[c] = uint32_t(hubs_.size());
    towards_[c] = c;
    toHub_[c] = 0;
    hubs_.push_back(c);
    queue.push({0.0, c});
  };
  auto spread = [&] {
    while (!queue.empty()) {
      const auto [d, c] = queue.top();
      queue.pop();
      // A shorter way was found after this entry was queued.
      if (d > toHub_[c]) continue;
      for (uint32_t i = grid_.linkBegin(c); i < grid_.linkBegin(c + 1); ++i) {
        const uint32_t to = grid_.linkTarget(i);
        const double next = d + grid_.linkLength(grid_.linkId(i));
        if (next < toHub_[to]) {
          toHub_[to] = next;
          region_[to] = region_[c];
          towards_[to] = c;
          queue.push({next, to});
        }
      }
    }
  };
  for (uint32_t c : seeds)
    seed(c);
  spread();
  // Free space that no hub reaches (cut off by boxes) gets hubs of its own.
  for (uint32_t c = 0; c < cells; ++c)
    if (region_[c] == UINT32_MAX) {
      seed(c);
      // Spreading before the next cell is looked at lets one hub claim the whole pocket.
      spread();
    }
  reach_.assign(hubs_.size(), 0);
  for (uint32_t c = 0; c < cells; ++c) {
    // Half the cell's diagonal is added so that reach covers its corners, not just its centre.
    const double r =
        distance(grid_.centre(c), hubCentre(region_[c])) + std::sqrt(2.0) * grid_.halfSide(c);
    reach_[region_[c]] = std::max(reach_[region_[c]], r);
  }
}

void RegionGraph::linkRegions() {
  struct Candidate {
    uint64_t hubs; // lower << 32 | higher
    double length;
    uint32_t lowSide, highSide;
  };
  std::vector<Candidate> candidates;
  const uint32_t cells = grid_.freeCount();
  for (uint32_t u = 0; u < cells; ++u)
    for (uint32_t i = grid_.linkBegin(u); i < grid_.linkBegin(u + 1); ++i) {
      const uint32_t v = grid_.linkTarget(i);
      const uint32_t a = region_[u], b = region_[v];
      // A link is listed at both of its ends; this keeps one of the two.
      if (u > v || a == b) continue;
      const double length = toHub_[u] + grid_.linkLength(grid_.linkId(i)) + toHub_[v];
      candidates.push_back(a < b ? Candidate{uint64_t(a) << 32 | b, length, u, v}
                                 : Candidate{uint64_t(b) << 32 | a, length, v, u});
    }
  // The shortest crossing of each hub pair comes first; the side cells settle equal lengths, so
  // link numbers are reproducible.
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& p, const Candidate& q) {
    return std::tie(p.hubs, p.length, p.lowSide, p.highSide) <
           std::tie(q.hubs, q.length, q.lowSide, q.highSide);
  });
  adjBegin_.assign(hubs_.size() + 1, 0);
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k > 0 && candidates[k].hubs == candidates[k - 1].hubs) continue; // a longer crossing
    crossing_.push_back({candidates[k].lowSide, candidates[k].highSide});
    length_.push_back(candidates[k].length);
    // Counts sit one slot late so that the running sum yields start offsets: degrees 2, 1, 1
    // become 0, 2, 3, 4.
    ++adjBegin_[(candidates[k].hubs >> 32) + 1];
    ++adjBegin_[uint32_t(candidates[k].hubs) + 1];
  }
  for (size_t h = 0; h < hubs_.size(); ++h)
    adjBegin_[h + 1] += adjBegin_[h];
  adjTarget_.resize(adjBegin_.back());
  adjLink_.resize(adjBegin_.back());
  std::vector<uint32_t> fill(adjBegin_.begin(), adjBegin_.end() - 1);
  for (uint32_t l = 0; l < crossing_.size(); ++l) {
    const uint32_t a = region_[crossing_[l].first], b = region_[crossing_[l].second];
    adjTarget_[fill[a]] = b;
    adjLink_[fill[a]++] = l;
    adjTarget_[fill[b]] = a;
    adjLink_[fill[b]++] = l;
  }
}

void RegionGraph::appendUp(uint32_t cell, std::vector<uint32_t>& out) const {
  for (uint32_t c = cell;; c = towards_[c]) {
    out.push_back(c);
    if (towards_[c] == c) return;
  }
}

// Leaves out the hub, which the caller already has at the end of out. The pointers run towards the
// hub, so the steps are counted first and the cells written from the back.
void RegionGraph::appendDown(uint32_t cell, std::vector<uint32_t>& out) const {
  size_t steps = 0;
  for (uint32_t c = cell; towards_[c] != c; c = towards_[c])
    ++steps;
  size_t at = out.size() + steps;
  out.resize(at);
  for (uint32_t c = cell; towards_[c] != c; c = towards_[c])
    out[--at] = c;
}

// The hub given as from must be one of the link's two, and out should already end with its cell.
// The result runs down to the crossing, over it and up to the other hub.
void RegionGraph::appendLink(uint32_t link, uint32_t from, std::vector<uint32_t>& out) const {
  const auto [low, high] = crossing_[link];
  const bool fromLow = region_[low] == from;
  appendDown(fromLow ? low : high, out);
  appendUp(fromLow ? high : low, out);
}

} // namespace kst::bundling
