/*
 * Keeps the settings pages in a stack inside a scroll area, with the Apply button below it so that
 * it does not scroll away. showPage switches the stack, the minimum width and the button's state
 * together.
 */
#include "SettingsDock.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace kst::workspace {

SettingsDock::SettingsDock(QWidget* parent) : QDockWidget(tr("Settings"), parent) {
  setObjectName("settingsDock");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  scroll_ = new QScrollArea(body);
  scroll_->setWidgetResizable(true);
  pages_ = new QStackedWidget(scroll_);
  empty_ = new QLabel(tr("No view is open."), pages_);
  empty_->setObjectName("noSettings");
  pages_->addWidget(empty_);
  scroll_->setWidget(pages_);
  layout->addWidget(scroll_, 1);
  apply_ = new QPushButton(tr("Apply"), body);
  apply_->setObjectName("applyButton");
  layout->addWidget(apply_);
  setWidget(body);
  connect(apply_, &QPushButton::clicked, this, &SettingsDock::applyRequested);
  // Comes last because showPage uses the stack, the scroll area and the button.
  showPage(nullptr);
}

void SettingsDock::showPage(QWidget* page) {
  if (!page) page = empty_;
  if (pages_->indexOf(page) < 0) pages_->addWidget(page);
  pages_->setCurrentWidget(page);
  // Wide enough for the page's controls, up to a third of a common screen.
  const int frame = 2 * scroll_->frameWidth() + scroll_->verticalScrollBar()->sizeHint().width();
  // With a frame of 1 and a scroll bar 14 wide, a page of 300 gives 316, while one of 500 gives
  // 516 and is held to 400.
  scroll_->setMinimumWidth(std::min(page->sizeHint().width() + frame, 400));
  apply_->setEnabled(page != empty_);
}

} // namespace kst::workspace
