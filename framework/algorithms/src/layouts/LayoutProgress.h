// Throttled progress reports for the tree layouts: one report per few ten thousand steps,
// and a way for long loops to learn that the user cancelled.
#pragma once

#include <kestrin/PluginProgress.h>

#include <cstddef>

namespace kst {

class LayoutProgress {
public:
  // The work is `phases` passes of `size` steps each.
  LayoutProgress(PluginProgress* progress, size_t size, int phases)
      : progress_(progress), size_(size), phases_(phases) {}

  // Step `i` of the current pass; false once the host asked to stop or cancel.
  bool step(size_t i) {
    if (!progress_ || (i & 0xFFFF) != 0) return !stopped_;
    return report(i);
  }
  // Like step, for passes that move by leaps: reports once `i` passed the next mark.
  bool reach(size_t i) {
    if (!progress_ || i < mark_) return !stopped_;
    mark_ = i + 0x10000;
    return report(i);
  }
  // Moves on to the next pass; false once the host asked to stop or cancel.
  bool nextPhase() {
    ++phase_;
    mark_ = 0;
    return progress_ ? report(0) : true;
  }
  bool stopped() const { return stopped_; }

private:
  bool report(size_t i) {
    constexpr int scale = 1000;
    double done = (double(phase_) + (size_ ? double(i) / double(size_) : 0.0)) / phases_;
    if (progress_->progress(int(done * scale), scale) != KST_CONTINUE) stopped_ = true;
    return !stopped_;
  }

  PluginProgress* progress_;
  size_t size_;
  int phases_;
  int phase_ = 0;
  bool stopped_ = false;
  size_t mark_ = 0;
};

} // namespace kst
