#include "kestrin/PluginLister.h"

#include <iostream>

namespace kst {

PluginLister* PluginLister::instance() {
  static PluginLister lister;
  return &lister;
}

void PluginLister::registerPlugin(FactoryInterface* factory) {
  PluginLister* self = instance();
  self->pending_.emplace_back(factory, self->currentLibrary_);
}

// Metadata are read lazily, so that registration during static initialisation needs
// nothing from the host (no Qt application for views and interactors yet).
// Reading a plug-in's metadata may look plug-ins up (a wrapper asks for what it wraps):
// such lookups see the plug-ins resolved so far, and registration order is kept.
void PluginLister::resolvePending() {
  if (resolving_) return;
  resolving_ = true;
  while (!pending_.empty()) {
    auto [factory, library] = pending_.front();
    pending_.erase(pending_.begin());
    std::unique_ptr<Plugin> p(factory->createPluginObject(nullptr));
    if (!p) continue;
    std::string name = p->name();
    if (byName_.count(name)) {
      std::cerr << "kestrin: a plug-in named \"" << name
                << "\" is already registered; the one from "
                << (library.empty() ? std::string("the application") : library) << " is ignored"
                << std::endl;
      continue;
    }
    auto info = std::make_unique<PluginInformation>();
    info->id_ = p->id() >= 0 ? p->id() : 1000 + int(plugins_.size());
    info->name_ = name;
    info->category_ = p->category();
    info->author_ = p->author();
    info->date_ = p->date();
    info->info_ = p->info();
    info->release_ = p->release();
    info->kestrinRelease_ = p->kestrinRelease();
    info->group_ = p->group();
    info->icon_ = p->icon();
    info->library_ = library;
    info->factory_ = factory;
    byName_.emplace(name, info.get());
    plugins_.push_back(std::move(info));
  }
  resolving_ = false;
}

FactoryInterface* PluginLister::findFactory(const std::string& name) {
  resolvePending();
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second->factory_;
}

bool PluginLister::pluginExists(const std::string& name) {
  return findFactory(name) != nullptr;
}

const PluginInformation& PluginLister::pluginInformation(const std::string& name) {
  static const PluginInformation unknown;
  resolvePending();
  auto it = byName_.find(name);
  return it == byName_.end() ? unknown : *it->second;
}

std::vector<const PluginInformation*> PluginLister::plugins() {
  resolvePending();
  std::vector<const PluginInformation*> out;
  out.reserve(plugins_.size());
  for (const auto& p : plugins_)
    out.push_back(p.get());
  return out;
}

} // namespace kst
