/*
 * With assertions compiled in, checks that the "InteractorNavigation" plug-in is already
 * registered.
 */
#include <kestrin/GuiPlugins.h>

#include <kestrin/PluginLister.h>

#include <cassert>

namespace kst {

void initGuiPlugins() {
  assert(PluginLister::instance()->pluginExists("InteractorNavigation") &&
         "the gui library registers its plug-ins as it loads");
}

} // namespace kst
