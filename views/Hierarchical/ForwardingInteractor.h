// Base of the "Hierarchy explorer" view's tools: an interactor that hands every operation to
// the framework interactor registered under a given name, so that the view gets exactly the
// framework's tool.
//
// The wrapped interactor is created through the plug-in registry on the first forwarding
// call (group() included) and kept for the wrapper's life; the wrapper deletes it, since
// nothing else holds it. While the registry has no interactor of that name, every
// forwarding call gives a neutral answer (null, 0, the default cursor, nothing done) and
// the registry is asked again on the next call. The metadata other than group() are the
// wrapper's own literals and never create the wrapped interactor.
#pragma once

#include <kestrin/Interactor.h>

namespace kst {

class ForwardingInteractor : public Interactor {
public:
  ~ForwardingInteractor() override;

  // True only for the view registered as "Hierarchy explorer" (exact comparison).
  bool isCompatible(const std::string& viewName) const override;
  QWidget* configurationWidget() const override;
  unsigned int priority() const override;
  QAction* action() const override;
  View* view() const override;
  QCursor cursor() const override;
  void construct() override;
  void setView(View* view) override;
  void install(QObject* target) override;
  void uninstall() override;
  void undoIsDone() override;
  QObject* target() const override;
  std::string group() const override;
  std::string name() const override { return about_.name; }
  std::string author() const override { return "Kestrin Team"; }
  std::string date() const override { return about_.date; }
  std::string info() const override { return about_.info; }
  std::string release() const override { return about_.release; }
  std::string kestrinRelease() const override { return "4.9.0"; }

  // The wrapped interactor, created on first use; null while the registry has none.
  Interactor* getComponent() const;

  // A wrapper's metadata, literals all: the registry name of the framework interactor it
  // wraps, and its own published name, date, info text and release.
  struct About {
    const char* wrapped;
    const char* name;
    const char* date;
    const char* info;
    const char* release;
  };

protected:
  explicit ForwardingInteractor(const About& about) : about_(about), wrapped_(about.wrapped) {}

private:
  const About about_;
  const char* wrapped_;
  mutable Interactor* _component = nullptr;
};

} // namespace kst
