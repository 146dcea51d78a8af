#include "LayoutJob.h"

#include "GraphCopy.h"

#include <kestrin/Graph.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace kst::workspace {
namespace {

// The dialog of a small graph's job shows only when the work lasts this long.
constexpr int SmallJobDialogDelayMs = 400;
// How often the GUI thread looks at the worker.
constexpr int PollMs = 15;

// The progress a computation reports, read by the GUI thread.
class WorkerProgress : public PluginProgress {
public:
  explicit WorkerProgress(const std::atomic<bool>& cancelled) : cancelled_(cancelled) {}
  ProgressState progress(int step, int maxStep) override {
    step_ = step;
    maxStep_ = maxStep;
    return state();
  }
  ProgressState state() const override {
    if (cancelled_) return KST_CANCEL;
    return stopped_ ? KST_STOP : KST_CONTINUE;
  }
  void cancel() override { cancelledByWork_ = true; }
  void stop() override { stopped_ = true; }
  void setComment(const std::string& comment) override {
    std::lock_guard lock(mutex_);
    comment_ = comment;
  }
  void setError(const std::string& error) override {
    std::lock_guard lock(mutex_);
    error_ = error;
  }
  int step() const { return step_; }
  int maxStep() const { return maxStep_; }
  std::string comment() const {
    std::lock_guard lock(mutex_);
    return comment_;
  }
  std::string error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }

private:
  const std::atomic<bool>& cancelled_;
  std::atomic<bool> stopped_{false}, cancelledByWork_{false};
  std::atomic<int> step_{0}, maxStep_{0};
  mutable std::mutex mutex_;
  std::string comment_, error_;
};

// One job, shared by the GUI thread and the worker; deleted on the GUI thread.
struct JobState {
  JobState(const Graph& graph, LayoutComputation c)
      : copy(graph), compute(std::move(c)), progress(cancelled) {}
  GraphCopy copy;
  LayoutComputation compute;
  std::atomic<bool> cancelled{false};
  WorkerProgress progress;
  // The worker reads the original graph (filling the copy, comparing the drawing).
  std::atomic<bool> reading{true};
  std::atomic<bool> finished{false};
  // Written by the worker before `finished`.
  bool succeeded = false;
  std::string error;
  std::vector<std::string> changed;
};

// The running workers, so that they can be cancelled and waited for at the end.
struct Workers {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::weak_ptr<JobState>> jobs;
  size_t running = 0;
  // Held by a computation while it runs.
  std::mutex computing;

  static Workers& get() {
    static Workers workers;
    return workers;
  }
};

void work(std::shared_ptr<JobState> job, const Graph* original) {
  Workers& workers = Workers::get();
  const bool filled = job->copy.fill(*original, job->cancelled);
  job->reading = false;
  if (filled) {
    std::lock_guard computing(workers.computing);
    if (!job->cancelled) {
      job->succeeded = job->compute(*job->copy.graph, job->progress, job->error);
      if (job->error.empty()) job->error = job->progress.error();
    }
  }
  if (job->succeeded) {
    // Seen by the GUI thread before it lets the graph change, or this sees the cancel.
    job->reading = true;
    if (!job->cancelled) job->changed = changedDrawing(job->copy, *original, job->cancelled);
    job->reading = false;
  }
  job->finished = true;
  // The copy holds observable objects, whose bookkeeping is the GUI thread's.
  QMetaObject::invokeMethod(
      qApp, [job = std::move(job)] {}, Qt::QueuedConnection);
  std::lock_guard lock(workers.mutex);
  --workers.running;
  workers.ended.notify_all();
}

// Drops the user's input to every widget but the dialog's while the worker reads the graph;
// once the modal dialog shows, Qt blocks the rest of the window by itself.
class InputHold : public QObject {
public:
  explicit InputHold(QWidget* dialog) : dialog_(dialog) { qApp->installEventFilter(this); }
  ~InputHold() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::Drop:
    case QEvent::Close:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
      auto* widget = qobject_cast<QWidget*>(watched);
      return widget && widget != dialog_ && !dialog_->isAncestorOf(widget);
    }
    default:
      return false;
    }
  }

private:
  QWidget* dialog_;
};

void waitUntilNotReading(const JobState& job) {
  while (job.reading)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

JobOutcome runLayoutJob(QWidget* parent, Graph& graph, const QString& label,
                        LayoutComputation compute, std::string& error) {
  // The lazily packed element lists are built here, so both threads only read them.
  graph.nodes();
  graph.edges();
  auto job = std::make_shared<JobState>(graph, std::move(compute));
  Workers& workers = Workers::get();
  {
    std::lock_guard lock(workers.mutex);
    std::erase_if(workers.jobs, [](const std::weak_ptr<JobState>& j) { return j.expired(); });
    workers.jobs.push_back(job);
    ++workers.running;
  }
  std::thread(work, job, &graph).detach();

  QProgressDialog dialog(label, QObject::tr("Cancel"), 0, 0, parent);
  dialog.setObjectName("progressDialog");
  dialog.setWindowModality(Qt::WindowModal);
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.setMinimumDuration(std::numeric_limits<int>::max()); // shown below, not by itself
  const int delay = graph.numberOfNodes() >= LargeGraphNodes ? 0 : SmallJobDialogDelayMs;
  InputHold hold(&dialog);
  QElapsedTimer elapsed;
  elapsed.start();
  QEventLoop loop;
  QTimer poll;
  poll.setInterval(PollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (dialog.wasCanceled() || job->finished) {
      loop.quit();
      return;
    }
    if (const int max = job->progress.maxStep(); max > 0) {
      dialog.setMaximum(max);
      dialog.setValue(std::clamp(job->progress.step(), 0, max));
    }
    if (const std::string comment = job->progress.comment(); !comment.empty())
      dialog.setLabelText(QString::fromStdString(comment));
    if (!dialog.isVisible() && elapsed.elapsed() >= delay) dialog.show();
  });
  poll.start();
  if (delay == 0) dialog.show();
  loop.exec();
  poll.stop();
  if (dialog.wasCanceled()) {
    job->cancelled = true;
    waitUntilNotReading(*job);
    return JobOutcome::Cancelled;
  }
  if (!job->succeeded) {
    error = job->error.empty() ? "the layout failed" : job->error;
    return JobOutcome::Failed;
  }
  return carryDrawing(job->copy, graph, job->changed, error) ? JobOutcome::Done
                                                             : JobOutcome::Failed;
}

void finishLayoutJobs() {
  Workers& workers = Workers::get();
  std::unique_lock lock(workers.mutex);
  for (const std::weak_ptr<JobState>& j : workers.jobs)
    if (std::shared_ptr<JobState> job = j.lock()) job->cancelled = true;
  workers.ended.wait(lock, [&workers] { return workers.running == 0; });
  workers.jobs.clear();
}

} // namespace kst::workspace
