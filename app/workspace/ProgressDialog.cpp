#include "ProgressDialog.h"

#include <QCoreApplication>

namespace kst::workspace {

ProgressDialog::ProgressDialog(QWidget* parent, const QString& label)
    : dialog_(label, QProgressDialog::tr("Cancel"), 0, 0, parent) {
  dialog_.setObjectName("progressDialog");
  dialog_.setWindowModality(Qt::WindowModal);
  dialog_.setMinimumDuration(400);
  dialog_.setAutoClose(false);
  dialog_.setAutoReset(false);
  dialog_.setValue(0);
}

ProgressState ProgressDialog::progress(int step, int maxStep) {
  if (maxStep > 0) {
    dialog_.setMaximum(maxStep);
    dialog_.setValue(std::min(step, maxStep));
  }
  // A modal dialog processes events in setValue only while it is shown; the Cancel button
  // must answer before that too.
  QCoreApplication::processEvents();
  return state();
}

ProgressState ProgressDialog::state() const {
  if (state_ == KST_CONTINUE && dialog_.wasCanceled()) return KST_CANCEL;
  return state_;
}

void ProgressDialog::cancel() {
  state_ = KST_CANCEL;
}

void ProgressDialog::stop() {
  state_ = KST_STOP;
}

void ProgressDialog::setComment(const std::string& comment) {
  dialog_.setLabelText(QString::fromStdString(comment));
}

} // namespace kst::workspace
