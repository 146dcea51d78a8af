// Rectangle zoom tool of the "Hierarchy explorer" view: a plug-in that hands every interactor
// operation to the framework interactor "InteractorRectangleZoom", so that the view gets exactly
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

class HierarchicalZoom : public Interactor {
public:
  explicit HierarchicalZoom(const PluginContext* context);
  ~HierarchicalZoom() override;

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

  std::string name() const override { return "HierarchicalZoomInteractor"; }
  std::string author() const override { return "Kestrin Team"; }
  // The short date, the release and the info text are this plug-in's published metadata,
  // distinct from the two other wrappers'; keep them as they are.
  std::string date() const override { return "07/01/11"; }
  std::string info() const override { return "Histogram rectangle zoom interactor"; }
  std::string release() const override { return "1.0"; }
  std::string kestrinRelease() const override { return "4.9.0"; }
  std::string group() const override;

  // The wrapped "InteractorRectangleZoom" interactor, created on first use; null while the registry
  // has none.
  Interactor* getComponent() const;

private:
  mutable Interactor* _component = nullptr;
};

} // namespace kst
