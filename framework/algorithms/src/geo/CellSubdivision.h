// Divides one convex cell among weighted children: a power diagram clipped to the cell whose
// cell areas match given shares.
//
// Power diagrams as in "Computing Voronoi Treemaps: Faster, Simpler, and Resolution-independent"
// (2012): the cell of site i is the part of the parent where |p - s_i|^2 - w_i is smallest. The
// start is a binary cut of the parent: the shares, heaviest first, are halved by weight and the
// polygon is cut across its long axis in that ratio, down to one share per piece; each site starts
// at its piece's centroid with weight area / 4, the weight that makes the bisector of two
// equal-area squares side by side their common edge. So the first diagram is already close, and
// compact. The areas are then fitted by a damped Newton iteration on the weights ("Convergence of a
// Newton algorithm for semi-discrete optimal transport", 2019: the Jacobian of the areas is the
// Laplacian of the diagram weighted by shared edge length / (2 * site distance), solved inexactly
// by conjugate gradients (Jacobi-preconditioned, multigrid for wide families); steps are halved
// until no cell falls below half the smallest area and the residual decreases), which converges
// quadratically where that paper's multiplicative weight update creeps, above all for skewed
// weights. Rounds that move each site to its cell's centroid and refit coarsely make the cells
// round (fewer for wide families, whose start is compact already and where each round is costly); a
// last fit makes the areas exact to `tolerance`. Everything runs in coordinates normalised to the
// parent's centroid and unit area, so tolerances do not depend on the drawing's scale.
//
// The per-cell loops (clipping, adjacency, Jacobian, smoothing) run in fixed chunks of cells,
// on several threads when asked; sums over cells add the chunks' sums in chunk order, and the
// binary cut of a wide family, finished piece by piece side by side, seeds each site's jitter
// by its share, so the result does not depend on the thread count.
//
// Between Newton steps and centroid moves the diagram's adjacency barely changes. Most often
// every cell keeps its neighbours: each is then recomputed from the lines of its own edges,
// which holds while it stays convex and keeps every edge. Otherwise a cell is clipped by
// its previous neighbours and theirs only; every such cell contains the true one, so the
// cells are exact when their areas add up to the parent's. The first diagram of a family of
// more than PowerNeighbours::AllPairsLimit shares takes the adjacency of the cut's pieces as
// its previous one. When the areas overshoot, a wide family tries once more with the
// adjacency of the cells just clipped; otherwise the adjacency is recomputed from the regular
// triangulation.
#pragma once

#include "geo/AggregationPreconditioner.h"
#include "geo/ConvexPolygon.h"
#include "geo/PowerNeighbours.h"

#include <kestrin/Parallel.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace kst::geo {

// The part of a line of the binary cut that bounds one final piece, as an interval along the
// line; side 0 is below the line.
struct CutEdge {
  unsigned cut, side;
  double from, to;
  unsigned site;
};

struct SubdivisionSettings {
  unsigned shapeRounds = 4;     // centroid moves each followed by a coarse area fit
  size_t shapeWork = 20000;     // at most shapeWork / (number of shares) such rounds
  double shapeTolerance = 0.02; // largest relative area error of a coarse fit
  unsigned newtonSteps = 40;    // upper bound of Newton steps per fit
  double tolerance = 1e-4;      // largest relative area error of the final fit
  unsigned threads = 1; // for the per-cell loops of wide families; results do not depend on it
};

class CellSubdivision {
public:
  // Fills `cells` with one polygon per share (shares positive, any scale), inside `parent`
  // (convex, counter-clockwise, at least three vertices). Deterministic for a given seed.
  // The polygons of `cells` keep their memory from call to call.
  void divide(std::span<const Point> parent, const std::vector<double>& shares, uint64_t seed,
              const SubdivisionSettings& settings, std::vector<std::vector<Point>>& cells);

private:
  // Sites and weights from the binary cut of the parent.
  void startFromCuts(uint64_t seed);
  // Sorts the shares heaviest first into order_ and target_.
  void orderTargets(const std::vector<double>& shares);
  // Fits the areas, rounding the cells between fits, then fits tightly.
  void fitRounded(const SubdivisionSettings& settings);
  // The adjacency of the cut's pieces, as a first guess of the diagram's.
  void adjacencyFromCuts();
  void moveSitesToCentroids();
  void computeCells();
  // Clips every cell by its previous neighbours and theirs; false when that missed one.
  bool clipByKnownNeighbours();
  void clipByTriangulation();
  // Every cell again from the lines of its own edges, after the sites or weights changed;
  // false when an edge vanished or a neighbour is new (the areas overshoot).
  bool updateAlongEdges();
  bool updateCellAlongEdges(size_t i);
  // Cell i: the parent clipped by the power half-planes of the sites `by`; sets its area.
  void clipCell(size_t i, std::span<const unsigned> by, LabelledPolygon& scratch);
  void recordNeighbours();
  double maxRelativeError() const;
  // Damped Newton on the weights until the largest relative area error is below `tolerance`.
  void newton(double tolerance, unsigned maxSteps);
  // The steps of one Newton iteration: the Jacobian of the areas in the weights (diag_ and
  // hValue_ over the known adjacency), the step delta_ it gives, and the weights moved by
  // the step, halved until no cell falls below `floorArea` and the residual falls (false
  // when no halving did).
  void assembleJacobian();
  void solveForStep();
  bool takeDampedStep(double floorArea);
  // Every weight 0: the Voronoi diagram of the sites.
  void restartFromVoronoi();
  double residualNorm() const;

  // Work space of one chunk of cells.
  struct CellWork {
    LabelledPolygon scratch;
    std::vector<unsigned> candidates;
    std::vector<uint64_t> mark; // (epoch << 32) | cell once the cell looked at the index
    std::vector<Point> kept;    // of the outlines' simplification
  };
  // Calls f(begin, end) for chunks of the cells, on up to `threads_` threads.
  template <typename F> void forCells(F&& f);
  // The same, as f(begin, end, work) with a work space for the chunk.
  template <typename F> void forCellsWithWork(F&& f);

  unsigned threads_ = 1;
  uint64_t epoch_ = 0;
  PerThread<CellWork> work_;
  CellWork ownWork_;
  std::vector<double> chunkArea_;
  PowerNeighbours neighbours_;
  LabelledPolygon parent_, cellParent_; // the cells' copy labels each edge by its index
  bool edgesCurrent_ = false;           // the cells' edges are those of a whole diagram
  double parentArea_ = 0;
  std::vector<LabelledPolygon> cells_;
  std::vector<WeightedSite> sites_;
  std::vector<double> target_, area_;
  // The adjacency of the last diagram (from the cells' edge labels) and candidate lists.
  bool knownValid_ = false;
  std::vector<unsigned> knownStart_, knownIndex_;
  // Binary cut work space.
  std::vector<double> prefix_;
  std::vector<unsigned> order_; // share indices, heaviest first; the working order
  std::vector<Point> cutDirection_;
  std::vector<std::vector<CutEdge>> pieceEdges_;
  std::vector<CutEdge> cutEdges_;
  std::vector<unsigned> cutStart_;
  std::vector<std::pair<unsigned, unsigned>> cutPairs_;
  std::vector<unsigned> cutFill_;
  // Newton work space.
  std::vector<double> diag_, rhs_, delta_, r_, z_, p_, q_, hValue_;
  std::vector<WeightedSite> start_, roundStart_;
  AggregationPreconditioner multigrid_;
};

} // namespace kst::geo
