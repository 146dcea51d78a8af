/*
 * Makes the framework's rectangle zoom available to a single view. Operations are delegated to an
 * interactor that getComponent takes from the plug-in registry when first needed and that lives as
 * long as this object. Only the view name check is answered locally, and a missing interactor
 * turns queries into neutral results and commands into no-ops.
 */
#include "HierarchicalZoom.h"

#include <kestrin/PluginLister.h>

namespace kst {

HierarchicalZoom::HierarchicalZoom(const PluginContext*) {}

// Frees the delegate; one that was never requested is null, which delete accepts.
HierarchicalZoom::~HierarchicalZoom() {
  delete _component;
}

// As long as the registry returns null, each call repeats the lookup, so callers must test the
// result every time.
Interactor* HierarchicalZoom::getComponent() const {
  if (!_component)
    _component =
        PluginLister::instance()->getPluginObject<Interactor>("InteractorRectangleZoom", nullptr);
  return _component;
}

bool HierarchicalZoom::isCompatible(const std::string& viewName) const {
  return viewName == "Hierarchy explorer";
}

QWidget* HierarchicalZoom::configurationWidget() const {
  Interactor* component = getComponent();
  return component ? component->configurationWidget() : nullptr;
}

unsigned int HierarchicalZoom::priority() const {
  Interactor* component = getComponent();
  return component ? component->priority() : 0;
}

QAction* HierarchicalZoom::action() const {
  Interactor* component = getComponent();
  return component ? component->action() : nullptr;
}

View* HierarchicalZoom::view() const {
  Interactor* component = getComponent();
  return component ? component->view() : nullptr;
}

// QCursor() is the default arrow, used when there is no delegate to ask.
QCursor HierarchicalZoom::cursor() const {
  Interactor* component = getComponent();
  return component ? component->cursor() : QCursor();
}

void HierarchicalZoom::construct() {
  if (Interactor* component = getComponent()) component->construct();
}

void HierarchicalZoom::setView(View* view) {
  if (Interactor* component = getComponent()) component->setView(view);
}

void HierarchicalZoom::install(QObject* target) {
  if (Interactor* component = getComponent()) component->install(target);
}

void HierarchicalZoom::uninstall() {
  if (Interactor* component = getComponent()) component->uninstall();
}

void HierarchicalZoom::undoIsDone() {
  if (Interactor* component = getComponent()) component->undoIsDone();
}

std::string HierarchicalZoom::group() const {
  Interactor* component = getComponent();
  return component ? component->group() : std::string();
}

} // namespace kst
