// Graph splatting tool of the "Hierarchy explorer" view: a plug-in that hands every interactor
// operation to the framework interactor "GraphSplattingInteractor", so that the view gets exactly
// the framework's tool.
//
// The wrapped interactor is created through the plug-in registry on the first forwarding
// call (group() included) and kept for the wrapper's life; the wrapper deletes it, since
// nothing else holds it. While the registry has no interactor of that name, every
// forwarding call gives a neutral answer (null, 0, the default cursor, nothing done) and
// the registry is asked again on the next call. The metadata other than group() are
// literals and never create the wrapped interactor.
#pragma once

#include <kestrin/Interactor.h>

namespace kst {

class PluginContext;

class HierarchicalGraphSplattingInteractor : public Interactor {
public:
  explicit HierarchicalGraphSplattingInteractor(const PluginContext* context);
  ~HierarchicalGraphSplattingInteractor() override;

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

  std::string name() const override { return "HierarchicalSplatting"; }
  std::string author() const override { return "Kestrin Team"; }
  std::string date() const override { return "07/01/2011"; }
  std::string info() const override { return "Alpha"; }
  std::string release() const override { return "0.1"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
  std::string group() const override;

  // The wrapped "GraphSplattingInteractor" interactor, created on first use; null while the
  // registry has none.
  Interactor* getComponent() const;

private:
  mutable Interactor* _component = nullptr;
};

} // namespace kst
