// A plug-in library for the loader test.
#include <kestrin/Algorithm.h>
#include <kestrin/PluginLister.h>

namespace kst {

class LoadedTestPlugin : public Algorithm {
public:
  using Algorithm::Algorithm;
  KST_PLUGIN_INFORMATION("Loaded test plug-in", "Tests", "20/12/2026", "Loaded from a folder",
                         "1.0", "Test")
  bool run() override { return true; }
};
KST_PLUGIN(LoadedTestPlugin)

} // namespace kst
