// Registers the node-link diagram as a view plug-in.
#include "kestrin/NodeLinkDiagramComponent.h"

#include <kestrin/PluginLister.h>

namespace kst {

KST_PLUGIN(NodeLinkDiagramComponent)

} // namespace kst
