// kestrin plugins: every registered plug-in in registration order.
#include "../Command.h"

#include <kestrin/PluginLister.h>

#include <iostream>

namespace {

int listPlugins(const std::vector<std::string>& args) {
  if (!args.empty()) {
    std::cerr << "usage: kestrin plugins\n";
    return 2;
  }
  kst::app::loadApplicationPlugins();
  for (const kst::PluginInformation* p : kst::PluginLister::instance()->plugins()) {
    std::cout << p->category() << "\t" << p->name() << "\tid " << p->id() << "\tauthor \""
              << p->author() << "\"\tdate \"" << p->date() << "\"\tinfo \"" << p->info()
              << "\"\trelease " << p->release() << "\tkestrin " << p->kestrinRelease()
              << "\tgroup \"" << p->group() << "\"";
    if (!p->library().empty()) std::cout << "\tfrom " << p->library();
    std::cout << "\n";
  }
  return 0;
}

kst::app::KestrinCommand command({"plugins",
                                  "plugins                       list every registered plug-in",
                                  listPlugins});

} // namespace
