/*
 * Builds, for each site, the list of sites whose power cells may border its own. The lists lie end
 * to end in adjacency_, site i's running from start_[i] up to start_[i + 1]. Each compute call
 * replaces the previous result, so present and neighbours need a compute first, and a span from
 * neighbours holds only until the next one.
 */
#include "geo/PowerNeighbours.h"

#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Regular_triangulation_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include <utility>

namespace kst::geo {

namespace {
using Kernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using VertexBase =
    CGAL::Triangulation_vertex_base_with_info_2<unsigned, Kernel,
                                                CGAL::Regular_triangulation_vertex_base_2<Kernel>>;
using FaceBase = CGAL::Regular_triangulation_face_base_2<Kernel>;
using Tds = CGAL::Triangulation_data_structure_2<VertexBase, FaceBase>;
using Regular = CGAL::Regular_triangulation_2<Kernel, Tds>;
} // namespace

struct PowerNeighbours::Triangulation {
  Regular rt;
  std::vector<std::pair<Regular::Weighted_point, unsigned>> input;
  // Indices of the sites that kept a vertex, in the triangulation's vertex order, not sorted.
  std::vector<unsigned> present;
};

PowerNeighbours::PowerNeighbours() : triangulation_(std::make_unique<Triangulation>()) {}
// Defaulted here because unique_ptr can only delete a complete Triangulation.
PowerNeighbours::~PowerNeighbours() = default;

void PowerNeighbours::compute(const std::vector<WeightedSite>& sites) {
  const size_t n = sites.size();
  if (n <= AllPairsLimit) {
    // Clipping by every other site is cheaper than a triangulation for a few sites; the
    // half-planes of non-neighbours are redundant and the hidden sites' cells come out empty.
    present_.assign(n, 1);
    start_.resize(n + 1);
    adjacency_.clear();
    for (size_t i = 0; i < n; ++i) {
      start_[i] = unsigned(adjacency_.size());
      for (size_t j = 0; j < n; ++j)
        if (j != i) adjacency_.push_back(unsigned(j));
    }
    // The closing entry ends the last list: three sites give start_ 0, 2, 4, 6.
    start_[n] = unsigned(adjacency_.size());
    return;
  }
  Triangulation& t = *triangulation_;
  t.rt.clear();
  t.input.clear();
  t.input.reserve(sites.size());
  for (unsigned i = 0; i < sites.size(); ++i)
    t.input.emplace_back(
        Regular::Weighted_point(Kernel::Point_2(sites[i].x, sites[i].y), sites[i].w), i);
  // The range insertion sorts spatially and records the info of the vertices it keeps.
  t.rt.insert(t.input.begin(), t.input.end());

  // Hidden sites get no vertex, so they keep these zeros and end up with an empty list.
  present_.assign(n, 0);
  start_.assign(n + 1, 0);
  adjacency_.clear();
  t.present.clear();
  for (auto v = t.rt.finite_vertices_begin(); v != t.rt.finite_vertices_end(); ++v) {
    present_[v->info()] = 1;
    t.present.push_back(v->info());
  }
  if (t.rt.dimension() == 2) {
    // Two passes over the triangulation: degrees, then the lists in site order.
    for (auto v = t.rt.finite_vertices_begin(); v != t.rt.finite_vertices_end(); ++v) {
      unsigned degree = 0;
      // A circulator has no end position, hence the do-while back to the start. Hull vertices also
      // meet the infinite vertex, which stands for no site.
      auto c = t.rt.incident_vertices(v), done = c;
      do {
        if (!t.rt.is_infinite(c)) ++degree;
      } while (++c != done);
      // Stored one slot up, so that the running sum yields offsets: degrees 2, 0, 3 become 0, 2,
      // 2, 5.
      start_[v->info() + 1] = degree;
    }
    for (size_t i = 0; i < n; ++i)
      start_[i + 1] += start_[i];
    adjacency_.resize(start_[n]);
    for (auto v = t.rt.finite_vertices_begin(); v != t.rt.finite_vertices_end(); ++v) {
      unsigned at = start_[v->info()];
      auto c = t.rt.incident_vertices(v), done = c;
      do {
        if (!t.rt.is_infinite(c)) adjacency_[at++] = c->info();
      } while (++c != done);
    }
  } else {
    // The test for empty keeps the unsigned subtraction from wrapping.
    const unsigned degree = t.present.empty() ? 0 : unsigned(t.present.size() - 1);
    for (size_t i = 0; i < n; ++i)
      start_[i + 1] = start_[i] + (present_[i] ? degree : 0);
    adjacency_.resize(start_[n]);
    for (unsigned i : t.present) {
      unsigned at = start_[i];
      for (unsigned j : t.present)
        if (i != j) adjacency_[at++] = j;
    }
  }
}

} // namespace kst::geo
