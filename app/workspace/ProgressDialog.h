// Progress of long work (imports, algorithms) in a modal dialog with a Cancel button.
//
// The dialog appears only when the work lasts, and the answer to each report is "cancel"
// once the user pressed Cancel, so the work drops its results and returns.
#pragma once

#include <kestrin/PluginProgress.h>

#include <QProgressDialog>

namespace kst::workspace {

class ProgressDialog : public PluginProgress {
public:
  ProgressDialog(QWidget* parent, const QString& label);

  ProgressState progress(int step, int maxStep) override;
  ProgressState state() const override;
  void cancel() override;
  void stop() override;
  void setComment(const std::string& comment) override;

  QProgressDialog* dialog() { return &dialog_; }

private:
  QProgressDialog dialog_;
  ProgressState state_ = KST_CONTINUE;
};

} // namespace kst::workspace
