// A coarse routing graph over the free cells of a RoutingGrid, so that a route's search
// visits a few hubs instead of every cell between its ends.
//
// Hubs are free cells spread evenly: the one nearest the centre of each square of a uniform
// grid over the free cells, with about `cellsPerHub` free cells per square. Every free cell
// belongs to the region of its nearest hub (by the length of the way through free cells, a
// multi-source shortest-path search as in "A faster approximation algorithm for the Steiner
// problem in graphs", 1988); a free cell that reaches no hub becomes one. Two hubs are linked
// when their regions touch, through the shortest way from one hub to the other that crosses
// once between the regions. A route over hubs turns back into free cells through each
// region's tree of shortest ways to its hub.
//
// With one free cell per hub (`cellsPerHub` 1, or few free cells) every free cell is a hub
// and the graph is the free cells' own: links and lengths are the grid's.
#pragma once

#include "bundling/RoutingGrid.h"

#include <cstdint>
#include <vector>

namespace kst::bundling {

class RegionGraph {
public:
  RegionGraph(const RoutingGrid& grid, uint32_t cellsPerHub);

  uint32_t cellCount() const { return grid_.freeCount(); }
  uint32_t hubCount() const { return uint32_t(hubs_.size()); }
  Point hubCentre(uint32_t hub) const { return grid_.centre(hubs_[hub]); }
  // How far the region of `hub` reaches from the hub's centre (its cells included whole).
  double reach(uint32_t hub) const { return reach_[hub]; }

  // The hub whose region holds free cell `cell`, and the length of the way there.
  uint32_t region(uint32_t cell) const { return region_[cell]; }
  double toHub(uint32_t cell) const { return toHub_[cell]; }

  // Links between hubs, in CSR form as the grid's: [linkBegin(h), linkBegin(h + 1)).
  uint32_t linkBegin(uint32_t hub) const { return adjBegin_[hub]; }
  uint32_t linkTarget(uint32_t i) const { return adjTarget_[i]; }
  uint32_t linkId(uint32_t i) const { return adjLink_[i]; }
  unsigned linkCount() const { return unsigned(crossing_.size()); }
  double linkLength(uint32_t link) const { return length_[link]; }

  // Appends the free cells from `cell` to its hub, both included.
  void appendUp(uint32_t cell, std::vector<uint32_t>& out) const;
  // Appends the free cells from the hub of `cell` (excluded) down to `cell` (included).
  void appendDown(uint32_t cell, std::vector<uint32_t>& out) const;
  // Appends the free cells of `link` after hub `from` (one of its ends) to the other hub.
  void appendLink(uint32_t link, uint32_t from, std::vector<uint32_t>& out) const;

private:
  std::vector<uint32_t> spreadHubs(uint32_t cellsPerHub) const;
  void growRegions(std::vector<uint32_t> seeds);
  void linkRegions();

  const RoutingGrid& grid_;
  std::vector<uint32_t> hubs_;    // by hub: its cell
  std::vector<double> reach_;     // by hub
  std::vector<uint32_t> region_;  // by free cell: its hub
  std::vector<uint32_t> towards_; // by free cell: the next cell on the way to its hub
  std::vector<double> toHub_;     // by free cell
  std::vector<uint32_t> adjBegin_, adjTarget_, adjLink_;
  // By link: the two free cells, in the regions of its lower and its higher hub, between
  // which it crosses, and its length.
  std::vector<std::pair<uint32_t, uint32_t>> crossing_;
  std::vector<double> length_;
};

} // namespace kst::bundling
