/*
 * Wraps the framework's navigation interactor so that it can be offered for one view alone.
 * getComponent obtains the wrapped object from the registry the first time it is needed, and the
 * remaining operations hand their arguments to it and return its answers. When the registry yields
 * nothing, queries give neutral values and commands do nothing.
 */
#include "HierarchicalNavInteractor.h"

#include <kestrin/PluginLister.h>

namespace kst {

HierarchicalNavInteractor::HierarchicalNavInteractor(const PluginContext*) {}

// Deletes the wrapped interactor together with the wrapper, so it must not be deleted elsewhere.
HierarchicalNavInteractor::~HierarchicalNavInteractor() {
  delete _component;
}

// The pointer is filled once and then reused, which keeps state set through setView or install on
// one and the same object.
Interactor* HierarchicalNavInteractor::getComponent() const {
  if (!_component)
    _component =
        PluginLister::instance()->getPluginObject<Interactor>("InteractorNavigation", nullptr);
  return _component;
}

// Answered without the component, so asking about a view does not create one. The comparison is
// exact, including case.
bool HierarchicalNavInteractor::isCompatible(const std::string& viewName) const {
  return viewName == "Hierarchy explorer";
}

QWidget* HierarchicalNavInteractor::configurationWidget() const {
  Interactor* component = getComponent();
  return component ? component->configurationWidget() : nullptr;
}

unsigned int HierarchicalNavInteractor::priority() const {
  Interactor* component = getComponent();
  return component ? component->priority() : 0;
}

QAction* HierarchicalNavInteractor::action() const {
  Interactor* component = getComponent();
  return component ? component->action() : nullptr;
}

View* HierarchicalNavInteractor::view() const {
  Interactor* component = getComponent();
  return component ? component->view() : nullptr;
}

QCursor HierarchicalNavInteractor::cursor() const {
  Interactor* component = getComponent();
  return component ? component->cursor() : QCursor();
}

void HierarchicalNavInteractor::construct() {
  if (Interactor* component = getComponent()) component->construct();
}

void HierarchicalNavInteractor::setView(View* view) {
  if (Interactor* component = getComponent()) component->setView(view);
}

void HierarchicalNavInteractor::install(QObject* target) {
  if (Interactor* component = getComponent()) component->install(target);
}

void HierarchicalNavInteractor::uninstall() {
  if (Interactor* component = getComponent()) component->uninstall();
}

void HierarchicalNavInteractor::undoIsDone() {
  if (Interactor* component = getComponent()) component->undoIsDone();
}

std::string HierarchicalNavInteractor::group() const {
  Interactor* component = getComponent();
  return component ? component->group() : std::string();
}

} // namespace kst
