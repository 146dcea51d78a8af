/*
 * Creates a view's widget on the first widget() call, once a QApplication exists, then installs
 * the interactor that may have been chosen before there was a target.
 */
#include "kestrin/ViewWidget.h"

#include <QApplication>
#include <QWidget>

namespace kst {

ViewWidget::ViewWidget(const PluginContext* context) : View(context) {}

ViewWidget::~ViewWidget() {
  // A widget the framework has not taken over is still ours.
  if (centralWidget_ && !centralWidget_->parentWidget()) delete centralWidget_.data();
}

QWidget* ViewWidget::widget() {
  // settingUp_ stops setupWidget() from starting itself again if it calls widget().
  if (!centralWidget_ && !settingUp_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
    settingUp_ = true;
    setupWidget();
    settingUp_ = false;
    installCurrentInteractor();
  }
  return centralWidget_;
}

void ViewWidget::setCentralWidget(QWidget* widget) {
  // Without this return, setting the same parentless widget again would delete it and then keep
  // it.
  if (centralWidget_ == widget) return;
  if (centralWidget_ && !centralWidget_->parentWidget()) delete centralWidget_.data();
  centralWidget_ = widget;
}

} // namespace kst
