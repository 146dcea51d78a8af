#include "geo/AggregationPreconditioner.h"

#include <algorithm>
#include <limits>

namespace kst::geo {

namespace {
// Scales the coarse correction up: plain aggregation underestimates smooth errors.
constexpr double OverCorrection = 1.5;
constexpr unsigned NoSlot = std::numeric_limits<unsigned>::max();
} // namespace

void AggregationPreconditioner::build(const std::vector<double>& diag,
                                      const std::vector<unsigned>& start,
                                      const std::vector<unsigned>& index,
                                      const std::vector<double>& value) {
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
    mark_.assign(coarse, NoSlot);
    const Level& fine = levels_.back();
    for (size_t c = 0; c < coarse; ++c) {
      next.start[c] = unsigned(next.index.size());
      const size_t begin = c * AggregateSize, end = std::min(n, begin + AggregateSize);
      for (size_t i = begin; i < end; ++i) {
        next.diag[c] += fine.diag[i];
        for (unsigned k = fine.start[i]; k < fine.start[i + 1]; ++k) {
          const unsigned j = unsigned(fine.index[k] / AggregateSize);
          if (j == c) {
            next.diag[c] -= fine.value[k];
          } else if (mark_[j] == NoSlot) {
            mark_[j] = unsigned(next.index.size());
            next.index.push_back(j);
            next.value.push_back(fine.value[k]);
          } else {
            next.value[mark_[j]] += fine.value[k];
          }
        }
      }
      for (unsigned k = next.start[c]; k < next.index.size(); ++k)
        mark_[next.index[k]] = NoSlot;
    }
    next.start[coarse] = unsigned(next.index.size());
    levels_.push_back(std::move(next));
  }
  for (Level& level : levels_)
    level.x.resize(level.size()), level.b.resize(level.size()), level.r.resize(level.size());
}

void AggregationPreconditioner::sweep(Level& level, bool forward) {
  const size_t n = level.size();
  for (size_t step = 0; step < n; ++step) {
    const size_t i = forward ? step : n - 1 - step;
    if (!(level.diag[i] > 0)) continue;
    double sum = level.b[i];
    for (unsigned k = level.start[i]; k < level.start[i + 1]; ++k)
      sum += level.value[k] * level.x[level.index[k]];
    level.x[i] = sum / level.diag[i];
  }
}

void AggregationPreconditioner::apply(const std::vector<double>& r, std::vector<double>& z) {
  const size_t depth = levels_.size();
  levels_[0].b.assign(r.begin(), r.begin() + levels_[0].size());
  for (size_t l = 0; l + 1 < depth; ++l) {
    Level& level = levels_[l];
    std::fill(level.x.begin(), level.x.end(), 0.0);
    sweep(level, true);
    Level& next = levels_[l + 1];
    std::fill(next.b.begin(), next.b.end(), 0.0);
    for (size_t i = 0; i < level.size(); ++i) {
      double residual = level.b[i] - level.diag[i] * level.x[i];
      for (unsigned k = level.start[i]; k < level.start[i + 1]; ++k)
        residual += level.value[k] * level.x[level.index[k]];
      next.b[i / AggregateSize] += residual;
    }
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
    for (size_t i = 0; i < level.size(); ++i)
      level.x[i] += OverCorrection * next.x[i / AggregateSize];
    sweep(level, false);
  }
  z = levels_[0].x;
}

} // namespace kst::geo
