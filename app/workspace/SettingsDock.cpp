#include "SettingsDock.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kst::workspace {

SettingsDock::SettingsDock(QWidget* parent) : QDockWidget(tr("Settings"), parent) {
  setObjectName("settingsDock");
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  auto* scroll = new QScrollArea(body);
  scroll->setWidgetResizable(true);
  pages_ = new QStackedWidget(scroll);
  empty_ = new QLabel(tr("No view is open."), pages_);
  empty_->setObjectName("noSettings");
  pages_->addWidget(empty_);
  scroll->setWidget(pages_);
  layout->addWidget(scroll, 1);
  apply_ = new QPushButton(tr("Apply"), body);
  apply_->setObjectName("applyButton");
  layout->addWidget(apply_);
  setWidget(body);
  connect(apply_, &QPushButton::clicked, this, &SettingsDock::applyRequested);
  showPage(nullptr);
}

void SettingsDock::showPage(QWidget* page) {
  if (!page) page = empty_;
  if (pages_->indexOf(page) < 0) pages_->addWidget(page);
  pages_->setCurrentWidget(page);
  apply_->setEnabled(page != empty_);
}

} // namespace kst::workspace
