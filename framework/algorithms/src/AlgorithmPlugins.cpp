/*
 * Lets a caller check, where assertions are compiled in, that the GeoTreemap plug-in has been
 * registered.
 */
#include <kestrin/AlgorithmPlugins.h>

#include <kestrin/GeoTreemap.h>
#include <kestrin/PluginLister.h>

#include <cassert>

namespace kst {

void initAlgorithmPlugins() {
  assert(PluginLister::instance()->pluginExists(GeoTreemap::AlgorithmName) &&
         "the algorithms library registers its plug-ins as it loads");
}

} // namespace kst
