#include "geo/AggregationPreconditioner.h"

#include <kestrin/Parallel.h>

#include <algorithm>

namespace kst::geo {

namespace {
// Scales the coarse correction up: plain aggregation underestimates smooth errors.
constexpr double OverCorrection = 1.5;
} // namespace

void AggregationPreconditioner::build(const std::vector<double>& diag,
                                      const std::vector<unsigned>& start,
                                      const std::vector<unsigned>& index,
                                      const std::vector<double>& value, unsigned threads) {
  threads_ = std::max(threads, 1u);
  levels_.resize(1);
  Level& top = levels_[0];
  top.diag = diag;
  top.start.assign(start.begin(), start.begin() + diag.size() + 1);
  top.index.assign(index.begin(), index.begin() + top.start.back());
  top.value.assign(value.begin(), value.begin() + top.start.back());
  while (levels_.back().size() > CoarsestSize) {
    const size_t n = levels_.back().size();
    const size_t coarse = (n + AggregateSize - 1) / AggregateSize;
    Level next;
    next.diag.assign(coarse, 0);
    next.start.assign(coarse + 1, 0);
    const Level& fine = levels_.back();
    // Coarse rows in chunks, each written into its own lists and joined in chunk order. A
    // coarse row has a few distinct neighbours, found by a short search in the row itself.
    const size_t chunks = (coarse + CoarseRowChunk - 1) / CoarseRowChunk;
    if (parts_.size() < chunks) parts_.resize(chunks);
    parallelFor(coarse, CoarseRowChunk, threads_, [&](size_t from, size_t to) {
      RowLists& part = parts_[from / CoarseRowChunk];
      part.index.clear();
      part.value.clear();
      for (size_t c = from; c < to; ++c) {
        const size_t rowBegin = part.index.size();
        const size_t begin = c * AggregateSize, end = std::min(n, begin + AggregateSize);
        for (size_t i = begin; i < end; ++i) {
          next.diag[c] += fine.diag[i];
          for (unsigned k = fine.start[i]; k < fine.start[i + 1]; ++k) {
            const unsigned j = unsigned(fine.index[k] / AggregateSize);
            if (j == c) {
              next.diag[c] -= fine.value[k];
              continue;
            }
            size_t slot = rowBegin;
            while (slot < part.index.size() && part.index[slot] != j)
              ++slot;
            if (slot == part.index.size()) {
              part.index.push_back(j);
              part.value.push_back(fine.value[k]);
            } else {
              part.value[slot] += fine.value[k];
            }
          }
        }
        next.start[c + 1] = unsigned(part.index.size() - rowBegin);
      }
    });
    for (size_t c = 0; c < coarse; ++c)
      next.start[c + 1] += next.start[c];
    next.index.resize(next.start[coarse]);
    next.value.resize(next.start[coarse]);
    for (size_t k = 0; k < chunks; ++k) {
      const size_t at = next.start[k * CoarseRowChunk];
      std::copy(parts_[k].index.begin(), parts_[k].index.end(), next.index.begin() + long(at));
      std::copy(parts_[k].value.begin(), parts_[k].value.end(), next.value.begin() + long(at));
    }
    levels_.push_back(std::move(next));
  }
  for (Level& level : levels_) {
    level.x.resize(level.size()), level.b.resize(level.size()), level.r.resize(level.size());
    level.inverseDiag.resize(level.size());
    for (size_t i = 0; i < level.size(); ++i)
      level.inverseDiag[i] = level.diag[i] > 0 ? 1 / level.diag[i] : 0.0;
    // Rows whose every neighbour lies in their own smoothing block, which the sweep reads
    // without asking where each neighbour is.
    level.inside.assign(level.size(), 1);
    if (level.size() > SmoothingBlock)
      for (size_t i = 0; i < level.size(); ++i) {
        const size_t block = i / SmoothingBlock;
        for (unsigned k = level.start[i]; k < level.start[i + 1]; ++k)
          if (level.index[k] / SmoothingBlock != block) level.inside[i] = 0;
      }
  }
}

void AggregationPreconditioner::sweep(Level& level, bool forward) {
  const size_t n = level.size();
  // Gauss-Seidel inside each block, the values of the sweep's start outside it: the blocks are
  // independent, so they may run side by side, and the sweep does not depend on the thread
  // count. A level of one block is plain Gauss-Seidel.
  const bool blocked = n > SmoothingBlock;
  if (blocked) level.r = level.x;
  parallelFor(n, SmoothingBlock, threads_, [&](size_t begin, size_t end) {
    for (size_t step = begin; step < end; ++step) {
      const size_t i = forward ? step : begin + end - 1 - step;
      double sum = level.b[i];
      if (level.inside[i]) {
        for (unsigned k = level.start[i]; k < level.start[i + 1]; ++k)
          sum += level.value[k] * level.x[level.index[k]];
      } else {
        for (unsigned k = level.start[i]; k < level.start[i + 1]; ++k) {
          const unsigned j = level.index[k];
          sum += level.value[k] * (j >= begin && j < end ? level.x[j] : level.r[j]);
        }
      }
      level.x[i] = sum * level.inverseDiag[i];
    }
  });
}

void AggregationPreconditioner::apply(const std::vector<double>& r, std::vector<double>& z) {
  const size_t depth = levels_.size();
  levels_[0].b.assign(r.begin(), r.begin() + levels_[0].size());
  for (size_t l = 0; l + 1 < depth; ++l) {
    Level& level = levels_[l];
    std::fill(level.x.begin(), level.x.end(), 0.0);
    sweep(level, true);
    Level& next = levels_[l + 1];
    // Chunks of whole aggregates: each coarse entry is summed by one chunk, in order.
    parallelFor(next.size(), SmoothingBlock / AggregateSize, threads_,
                [&](size_t begin, size_t end) {
                  for (size_t c = begin; c < end; ++c) {
                    double sum = 0;
                    for (size_t i = c * AggregateSize;
                         i < std::min(level.size(), (c + 1) * AggregateSize); ++i) {
                      double residual = level.b[i] - level.diag[i] * level.x[i];
                      for (unsigned k = level.start[i]; k < level.start[i + 1]; ++k)
                        residual += level.value[k] * level.x[level.index[k]];
                      sum += residual;
                    }
                    next.b[c] = sum;
                  }
                });
  }
  Level& coarsest = levels_[depth - 1];
  std::fill(coarsest.x.begin(), coarsest.x.end(), 0.0);
  for (int round = 0; round < 8; ++round) {
    sweep(coarsest, true);
    sweep(coarsest, false);
  }
  for (size_t l = depth - 1; l-- > 0;) {
    Level& level = levels_[l];
    const Level& next = levels_[l + 1];
    parallelFor(level.size(), SmoothingBlock, threads_, [&](size_t begin, size_t end) {
      for (size_t i = begin; i < end; ++i)
        level.x[i] += OverCorrection * next.x[i / AggregateSize];
    });
    sweep(level, false);
  }
  z = levels_[0].x;
}

} // namespace kst::geo
