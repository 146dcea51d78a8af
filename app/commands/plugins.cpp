// kestrin plugins: every registered plug-in in registration order.
#include "../Command.h"

#include <kestrin/PluginLister.h>

#include <CLI/CLI.hpp>
#include <iostream>

namespace {

// Plug-ins have to be loaded first, or the lister would lack theirs. Each one gives a single
// tab-separated line, easy to filter or cut.
int listPlugins() {
  kst::app::loadApplicationPlugins();
  for (const kst::PluginInformation* p : kst::PluginLister::instance()->plugins()) {
    std::cout << p->category() << "\t" << p->name() << "\tid " << p->id() << "\tauthor \""
              << p->author() << "\"\tdate \"" << p->date() << "\"\tinfo \"" << p->info()
              << "\"\trelease " << p->release() << "\tkestrin " << p->kestrinRelease()
              << "\tgroup \"" << p->group() << "\"";
    // The last column appears only for a plug-in that names a library, so lines can differ in
    // length.
    if (!p->library().empty()) std::cout << "\tfrom " << p->library();
    std::cout << "\n";
  }
  return 0;
}

// There are no options to declare, so listPlugins itself serves as the run function.
kst::app::KestrinCommand command({.name = "plugins",
                                  .usage = "list every registered plug-in",
                                  .declare = [](CLI::App&) { return listPlugins; },
                                  .examples = {"plugins | grep Layout"}});

} // namespace
