// Multigrid preconditioner for conjugate gradients on a graph Laplacian: smoothed V-cycles
// over plain aggregation ("Algebraic multigrid by smoothed aggregation for second and fourth
// order elliptic problems", 1996, unsmoothed variant; see also "An aggregation-based
// algebraic multigrid method", 2010, for the over-correction of the coarse step).
//
// Aggregates are runs of `AggregateSize` consecutive indices, so the caller numbers the
// unknowns so that consecutive ones are neighbours (here: the leaves of the binary cut of
// the parent in order). The coarse matrices are Galerkin products, still Laplacians. One
// forward Gauss-Seidel sweep before and one backward sweep after the coarse correction keep
// the preconditioner symmetric, as conjugate gradients need. Large levels are smoothed by
// blocks of consecutive unknowns (Gauss-Seidel inside a block, Jacobi between blocks), which
// run on several threads; the blocks depend on the level's size only, so the result does not
// depend on the thread count. The Laplacian's constant null
// vector is harmless: right-hand sides of zero mean stay in its range.
#pragma once

#include <cstddef>
#include <vector>

namespace kst::geo {

class AggregationPreconditioner {
public:
  static constexpr unsigned AggregateSize = 4;
  static constexpr size_t CoarsestSize = 32;
  static constexpr size_t SmoothingBlock = 8192;
  static constexpr size_t CoarseRowChunk = 2048;

  // The matrix: diag[i] on the diagonal, -value[k] at (i, index[k]) for k in
  // [start[i], start[i + 1]).
  void build(const std::vector<double>& diag, const std::vector<unsigned>& start,
             const std::vector<unsigned>& index, const std::vector<double>& value,
             unsigned threads);
  // z = M^-1 r.
  void apply(const std::vector<double>& r, std::vector<double>& z);

private:
  struct Level {
    std::vector<double> diag, inverseDiag, value, x, b, r;
    std::vector<unsigned> start, index;
    std::vector<unsigned char> inside;
    size_t size() const { return diag.size(); }
  };
  void sweep(Level& level, bool forward);
  std::vector<Level> levels_;
  unsigned threads_ = 1;
  struct RowLists {
    std::vector<unsigned> index;
    std::vector<double> value;
  };
  std::vector<RowLists> parts_; // coarse rows of one chunk while building
};

} // namespace kst::geo
