/*
 * Passes interactor operations on to a wrapped framework interactor held in _component. The
 * forwarding methods other than target() fetch it through getComponent(), which asks the plug-in
 * registry by name and caches the result. Each of them checks that result for null and falls back
 * to an empty answer or to doing nothing. isCompatible() answers by itself, without the wrapped
 * interactor.
 */
#include "ForwardingInteractor.h"

#include <kestrin/PluginLister.h>

namespace kst {

ForwardingInteractor::~ForwardingInteractor() {
  // Null if no call ever obtained an interactor; deleting null does nothing.
  delete _component;
}

Interactor* ForwardingInteractor::getComponent() const {
  // _component is mutable, so this const method can fill the cache. A null result is not
  // remembered as an answer: the next call tries the registry again.
  if (!_component)
    _component = PluginLister::instance()->getPluginObject<Interactor>(wrapped_, nullptr);
  return _component;
}

bool ForwardingInteractor::isCompatible(const std::string& viewName) const {
  return viewName == "Hierarchy explorer";
}

QWidget* ForwardingInteractor::configurationWidget() const {
  Interactor* component = getComponent();
  return component ? component->configurationWidget() : nullptr;
}

unsigned int ForwardingInteractor::priority() const {
  Interactor* component = getComponent();
  return component ? component->priority() : 0;
}

QAction* ForwardingInteractor::action() const {
  Interactor* component = getComponent();
  return component ? component->action() : nullptr;
}

View* ForwardingInteractor::view() const {
  Interactor* component = getComponent();
  return component ? component->view() : nullptr;
}

QCursor ForwardingInteractor::cursor() const {
  Interactor* component = getComponent();
  return component ? component->cursor() : QCursor();
}

void ForwardingInteractor::construct() {
  if (Interactor* component = getComponent()) component->construct();
}

void ForwardingInteractor::setView(View* view) {
  if (Interactor* component = getComponent()) component->setView(view);
}

void ForwardingInteractor::install(QObject* target) {
  if (Interactor* component = getComponent()) component->install(target);
}

void ForwardingInteractor::uninstall() {
  if (Interactor* component = getComponent()) component->uninstall();
}

// Reads the field rather than calling getComponent(), so asking for the target never creates the
// interactor; the answer is null until another call has.
QObject* ForwardingInteractor::target() const {
  return _component ? _component->target() : nullptr;
}

void ForwardingInteractor::undoIsDone() {
  if (Interactor* component = getComponent()) component->undoIsDone();
}

std::string ForwardingInteractor::group() const {
  Interactor* component = getComponent();
  return component ? component->group() : std::string();
}

} // namespace kst
