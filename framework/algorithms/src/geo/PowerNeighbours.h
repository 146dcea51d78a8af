// Adjacency of the power diagram of weighted sites, from CGAL's regular triangulation (its
// dual). This is the only file that includes CGAL, which keeps the build fast.
//
// Site i is at (x, y) with weight w: its power distance to a point p is |p - (x, y)|^2 - w.
// A hidden site (one whose power cell is empty in the whole plane) has no neighbours. When
// the sites do not span the plane (fewer than three, or all on one line) every present
// site neighbours every other one, which is redundant but correct for clipping.
#pragma once

#include <memory>
#include <span>
#include <vector>

namespace kst::geo {

struct WeightedSite {
  double x = 0, y = 0, w = 0;
};

class PowerNeighbours {
public:
  // Up to this many sites every site is listed as every other one's neighbour.
  static constexpr size_t AllPairsLimit = 12;

  PowerNeighbours();
  ~PowerNeighbours();
  PowerNeighbours(const PowerNeighbours&) = delete;
  PowerNeighbours& operator=(const PowerNeighbours&) = delete;

  void compute(const std::vector<WeightedSite>& sites);
  // False for a hidden site.
  bool present(unsigned site) const { return present_[site] != 0; }
  std::span<const unsigned> neighbours(unsigned site) const {
    return {adjacency_.data() + start_[site], adjacency_.data() + start_[site + 1]};
  }

private:
  struct Triangulation;
  std::unique_ptr<Triangulation> triangulation_;
  std::vector<unsigned> start_, adjacency_;
  std::vector<unsigned char> present_;
};

} // namespace kst::geo
