/*
 * Stands in for the framework's splatting interactor inside one particular view. The real
 * interactor is fetched from the plug-in registry on first use and kept in _component, and the
 * calls of the Interactor interface are passed on to it through getComponent. Compatibility is the
 * exception: it is decided here, by view name.
 */
#include "HierarchicalGraphSplattingInteractor.h"

#include <kestrin/PluginLister.h>

namespace kst {

HierarchicalGraphSplattingInteractor::HierarchicalGraphSplattingInteractor(const PluginContext*) {}

// The fetched interactor is owned here. If nothing ever asked for it, the pointer is null and the
// delete does nothing.
HierarchicalGraphSplattingInteractor::~HierarchicalGraphSplattingInteractor() {
  delete _component;
}

// Creates on demand, even from const methods. A null result is not remembered as a failure, so the
// next call asks the registry again.
Interactor* HierarchicalGraphSplattingInteractor::getComponent() const {
  if (!_component)
    _component =
        PluginLister::instance()->getPluginObject<Interactor>("GraphSplattingInteractor", nullptr);
  return _component;
}

bool HierarchicalGraphSplattingInteractor::isCompatible(const std::string& viewName) const {
  return viewName == "Hierarchy explorer";
}

QWidget* HierarchicalGraphSplattingInteractor::configurationWidget() const {
  Interactor* component = getComponent();
  return component ? component->configurationWidget() : nullptr;
}

// Without a component the priority is 0; the other queries likewise fall back to null, a default
// cursor or an empty string.
unsigned int HierarchicalGraphSplattingInteractor::priority() const {
  Interactor* component = getComponent();
  return component ? component->priority() : 0;
}

QAction* HierarchicalGraphSplattingInteractor::action() const {
  Interactor* component = getComponent();
  return component ? component->action() : nullptr;
}

View* HierarchicalGraphSplattingInteractor::view() const {
  Interactor* component = getComponent();
  return component ? component->view() : nullptr;
}

QCursor HierarchicalGraphSplattingInteractor::cursor() const {
  Interactor* component = getComponent();
  return component ? component->cursor() : QCursor();
}

// As with the other commands below, nothing happens when there is no component.
void HierarchicalGraphSplattingInteractor::construct() {
  if (Interactor* component = getComponent()) component->construct();
}

void HierarchicalGraphSplattingInteractor::setView(View* view) {
  if (Interactor* component = getComponent()) component->setView(view);
}

void HierarchicalGraphSplattingInteractor::install(QObject* target) {
  if (Interactor* component = getComponent()) component->install(target);
}

void HierarchicalGraphSplattingInteractor::uninstall() {
  if (Interactor* component = getComponent()) component->uninstall();
}

void HierarchicalGraphSplattingInteractor::undoIsDone() {
  if (Interactor* component = getComponent()) component->undoIsDone();
}

std::string HierarchicalGraphSplattingInteractor::group() const {
  Interactor* component = getComponent();
  return component ? component->group() : std::string();
}

} // namespace kst
