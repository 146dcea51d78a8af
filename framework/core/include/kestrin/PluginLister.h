// The process-wide plug-in registry.
//
// Plug-ins are kept in registration order. A second registration under a name that is
// already taken is ignored (the first stays) and reported on standard error. Ids: a
// plug-in that declares an id (`Plugin::id()`, glyphs) keeps it; the others get 1000 plus
// their registration index, stable for a given set of libraries. `pluginInformation` of an
// unknown name gives an information object whose `id()` is -1 and whose name is empty.
#pragma once

#include "kestrin/Plugin.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace kst {

class PluginInformation {
public:
  int id() const { return id_; }
  const std::string& name() const { return name_; }
  const std::string& category() const { return category_; }
  const std::string& author() const { return author_; }
  const std::string& date() const { return date_; }
  const std::string& info() const { return info_; }
  const std::string& release() const { return release_; }
  const std::string& kestrinRelease() const { return kestrinRelease_; }
  const std::string& group() const { return group_; }
  const std::string& icon() const { return icon_; }
  // Path of the shared library that registered the plug-in; empty for built-in ones.
  const std::string& library() const { return library_; }

private:
  friend class PluginLister;
  int id_ = -1;
  std::string name_, category_, author_, date_, info_, release_, kestrinRelease_, group_, icon_,
      library_;
  FactoryInterface* factory_ = nullptr;
};

class PluginLister {
public:
  static PluginLister* instance();

  // Called by the static registration objects; the factory must outlive the registry.
  static void registerPlugin(FactoryInterface* factory);

  bool pluginExists(const std::string& name);
  const PluginInformation& pluginInformation(const std::string& name);
  // Every plug-in, in registration order.
  std::vector<const PluginInformation*> plugins();
  // Names of the plug-ins whose objects are a T, in registration order.
  template <typename T> std::vector<std::string> availablePlugins() {
    std::vector<std::string> names;
    for (const PluginInformation* info : plugins()) {
      std::unique_ptr<Plugin> p(info->factory_->createPluginObject(nullptr));
      if (dynamic_cast<T*>(p.get())) names.push_back(info->name());
    }
    return names;
  }

  // A new object of the plug-in registered under `name` when it is a T; null otherwise.
  template <typename T> T* getPluginObject(const std::string& name, PluginContext* context) {
    FactoryInterface* factory = findFactory(name);
    if (!factory) return nullptr;
    Plugin* p = factory->createPluginObject(context);
    if (T* t = dynamic_cast<T*>(p)) return t;
    delete p;
    return nullptr;
  }

  // The library whose registrations are running now (set by the plug-in loader).
  void setCurrentLibrary(const std::string& path) { currentLibrary_ = path; }

private:
  PluginLister() = default;
  FactoryInterface* findFactory(const std::string& name);
  void resolvePending();

  std::vector<std::pair<FactoryInterface*, std::string>> pending_;
  std::vector<std::unique_ptr<PluginInformation>> plugins_;
  std::unordered_map<std::string, PluginInformation*> byName_;
  std::string currentLibrary_;
  bool resolving_ = false;
};

} // namespace kst
