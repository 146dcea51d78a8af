/*
 * Common base of the interactive tools: it keeps a lazily built action and attaches the tool as
 * event filter to one target at a time. install() detaches from the previous target before it
 * takes the new one, and uninstall() undoes the filter and the cursor.
 */
#include "kestrin/Interactor.h"

#include <QAction>
#include <QIcon>
#include <QWidget>

namespace kst {

Interactor::Interactor(QObject* parent) : QObject(parent) {}

// During destruction this runs the base uninstall(), not an override, so subclasses call their own
// from their destructors. The action has no parent and is deleted here.
Interactor::~Interactor() {
  uninstall();
  delete action_;
}

bool Interactor::isCompatible(const std::string&) const {
  return false;
}

QWidget* Interactor::configurationWidget() const {
  return nullptr;
}

unsigned int Interactor::priority() const {
  return priority_;
}

// Built on the first call and then reused; texts set afterwards do not reach it.
QAction* Interactor::action() const {
  if (!action_) {
    QString iconPath = actionIconPath_.isEmpty() ? QString::fromStdString(icon()) : actionIconPath_;
    action_ = new QAction(QIcon(iconPath), actionText_, nullptr);
    action_->setToolTip(actionToolTip_.isEmpty() ? actionText_ : actionToolTip_);
    action_->setCheckable(true);
  }
  return action_;
}

View* Interactor::view() const {
  return view_;
}

QCursor Interactor::cursor() const {
  return QCursor(cursorShape_);
}

void Interactor::construct() {
  action();
}

void Interactor::setView(View* view) {
  view_ = view;
}

// The current target again is a no-op; null only detaches.
void Interactor::install(QObject* target) {
  if (target_ == target) return;
  uninstall();
  if (!target) return;
  target_ = target;
  target->installEventFilter(this);
  if (auto* widget = qobject_cast<QWidget*>(target)) {
    widget->setCursor(cursor());
    // Keyboard tools need the focus; a click gives it.
    if (widget->focusPolicy() == Qt::NoFocus) widget->setFocusPolicy(Qt::StrongFocus);
  }
}

void Interactor::uninstall() {
  if (!target_) return;
  target_->removeEventFilter(this);
  if (auto* widget = qobject_cast<QWidget*>(target_.data())) widget->unsetCursor();
  target_ = nullptr;
}

void Interactor::undoIsDone() {}

void Interactor::setActionText(const QString& text, const QString& toolTip) {
  actionText_ = text;
  actionToolTip_ = toolTip;
}

} // namespace kst
