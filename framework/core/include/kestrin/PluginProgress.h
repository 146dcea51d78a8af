// Progress reports from long work, for the host's progress bars; may be absent (null).
#pragma once

#include <string>

namespace kst {

enum ProgressState { KST_CONTINUE = 0, KST_CANCEL, KST_STOP };

class PluginProgress {
public:
  virtual ~PluginProgress() = default;
  // Reports `step` of `maxStep`; the answer tells the work to go on, cancel (drop its
  // results) or stop (keep what it has).
  virtual ProgressState progress(int step, int maxStep) = 0;
  virtual ProgressState state() const = 0;
  virtual void cancel() = 0;
  virtual void stop() = 0;
  virtual void setComment(const std::string&) {}
  virtual void setError(const std::string&) {}
};

// Records the last report; cancels or stops when asked to.
class SimplePluginProgress : public PluginProgress {
public:
  ProgressState progress(int step, int maxStep) override {
    step_ = step;
    maxStep_ = maxStep;
    return state_;
  }
  ProgressState state() const override { return state_; }
  void cancel() override { state_ = KST_CANCEL; }
  void stop() override { state_ = KST_STOP; }
  void setComment(const std::string& c) override { comment_ = c; }
  void setError(const std::string& e) override { error_ = e; }
  int step() const { return step_; }
  int maxStep() const { return maxStep_; }
  const std::string& comment() const { return comment_; }
  const std::string& error() const { return error_; }

private:
  ProgressState state_ = KST_CONTINUE;
  int step_ = 0, maxStep_ = 0;
  std::string comment_, error_;
};

} // namespace kst
