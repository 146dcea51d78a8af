// Plug-ins: objects made by a registered factory, described by literal metadata.
//
// A plug-in must be constructible with a null context and must not need a running Qt
// application to be constructed: the registry makes one instance of each plug-in, the
// first time it is asked about plug-ins, to read its metadata, then deletes it.
#pragma once

#include <string>

namespace kst {

// What a plug-in is created for (the graph of an algorithm, ...); may be null.
class PluginContext {
public:
  virtual ~PluginContext() = default;
};

class Plugin {
public:
  virtual ~Plugin() = default;
  // The kind of plug-in: "Algorithm", "Layout", "Glyph", "Import", "Export", "Panel", ...
  virtual std::string category() const = 0;
  // A resource path or file name of an icon; empty when there is none.
  virtual std::string icon() const { return std::string(); }
  virtual std::string name() const = 0;
  virtual std::string author() const { return std::string(); }
  virtual std::string date() const { return std::string(); }
  virtual std::string info() const { return std::string(); }
  virtual std::string release() const { return std::string(); }
  virtual std::string kestrinRelease() const { return std::string(); }
  virtual std::string group() const { return std::string(); }
  // A fixed id for plug-ins whose ids are stored in files (glyphs); -1 lets the registry
  // choose one.
  virtual int id() const { return -1; }
};

class FactoryInterface {
public:
  virtual ~FactoryInterface() = default;
  // A new plug-in object, owned by the caller.
  virtual Plugin* createPluginObject(PluginContext* context) = 0;
};

} // namespace kst

// Declares the metadata of a plug-in class, in order: name, author, date, info, release,
// group. The framework release is the current one.
#define KST_PLUGIN_INFORMATION(NAME, AUTHOR, DATE, INFO, RELEASE, GROUP)                           \
  std::string name() const override {                                                              \
    return NAME;                                                                                   \
  }                                                                                                \
  std::string author() const override {                                                            \
    return AUTHOR;                                                                                 \
  }                                                                                                \
  std::string date() const override {                                                              \
    return DATE;                                                                                   \
  }                                                                                                \
  std::string info() const override {                                                              \
    return INFO;                                                                                   \
  }                                                                                                \
  std::string release() const override {                                                           \
    return RELEASE;                                                                                \
  }                                                                                                \
  std::string kestrinRelease() const override {                                                    \
    return "4.9.0";                                                                                \
  }                                                                                                \
  std::string group() const override {                                                             \
    return GROUP;                                                                                  \
  }

// Defines the factory of a plug-in class and its static registration object.
#define KST_PLUGIN(CLASS)                                                                          \
  namespace {                                                                                      \
  class CLASS##Factory : public ::kst::FactoryInterface {                                          \
  public:                                                                                          \
    CLASS##Factory() { ::kst::PluginLister::registerPlugin(this); }                                \
    ::kst::Plugin* createPluginObject(::kst::PluginContext* context) override {                    \
      return new CLASS(context);                                                                   \
    }                                                                                              \
  };                                                                                               \
  CLASS##Factory CLASS##FactoryInitializer;                                                        \
  }
