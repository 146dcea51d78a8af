// Divides one convex cell among weighted children: a power diagram clipped to the cell whose
// cell areas match given shares.
//
// Power diagrams as in Nocaj & Brandes (2012): the cell of site i is the part of the parent
// where |p - s_i|^2 - w_i is smallest. The sites start at seeded random points, uniform in
// the parent, and a few Lloyd rounds (site to cell centroid) spread them. The areas are then
// fitted by a damped Newton iteration on the weights (Kitagawa, Mérigot & Thibert 2019,
// semi-discrete optimal transport: the Jacobian of the areas is the Laplacian of the
// diagram weighted by shared edge length / (2 * site distance); steps are halved until no
// cell falls below half the smallest area and the residual decreases), which converges
// quadratically where Nocaj & Brandes' multiplicative weight update creeps, above all for
// skewed weights. Rounds that move each site to its cell's centroid and refit coarsely make
// the cells round; a last fit makes the areas exact to `tolerance`. Everything runs in
// coordinates normalised to the parent's centroid and unit area, so tolerances do not
// depend on the drawing's scale.
#pragma once

#include "geo/ConvexPolygon.h"
#include "geo/PowerNeighbours.h"

#include <cstdint>
#include <vector>

namespace kst::geo {

struct SubdivisionSettings {
  unsigned lloydRounds = 3;     // centroid moves on the plain Voronoi diagram first
  unsigned shapeRounds = 4;     // centroid moves each followed by a coarse area fit
  double shapeTolerance = 0.02; // largest relative area error of a coarse fit
  unsigned newtonSteps = 40;    // upper bound of Newton steps per fit
  double tolerance = 1e-4;      // largest relative area error of the final fit
};

class CellSubdivision {
public:
  // Fills `cells` with one polygon per share (shares positive, any scale), inside `parent`
  // (convex, counter-clockwise, at least three vertices). Deterministic for a given seed.
  void divide(const std::vector<Point>& parent, const std::vector<double>& shares, uint64_t seed,
              const SubdivisionSettings& settings, std::vector<std::vector<Point>>& cells);

private:
  void moveSitesToCentroids();
  void computeCells();
  double maxRelativeError() const;
  // Damped Newton on the weights until the largest relative area error is below `tolerance`.
  void newton(double tolerance, unsigned maxSteps);

  PowerNeighbours neighbours_;
  std::vector<double> fan_;
  LabelledPolygon parent_, scratch_;
  std::vector<LabelledPolygon> cells_;
  std::vector<WeightedSite> sites_;
  std::vector<double> target_, area_;
  // Newton work space.
  std::vector<double> diag_, rhs_, delta_, r_, z_, p_, q_, hValue_, shared_;
  std::vector<unsigned> hStart_, hIndex_;
  std::vector<WeightedSite> start_;
};

} // namespace kst::geo
