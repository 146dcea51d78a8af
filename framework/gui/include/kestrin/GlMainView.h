// A view that shows its graph in a GlMainWidget, with a quick access bar under it.
//
// The scene exists from construction on, without any widget, so the camera can be fitted
// (`centerView`) and the rendering parameters read and set before the view is shown. The
// GL widget and the bar are built on the first `getGlMainWidget()` or `widget()` call.
#pragma once

#include <kestrin/ViewWidget.h>

#include <memory>

namespace kst {

class GlMainWidget;
class GlScene;
class QuickAccessBar;

class GlMainView : public ViewWidget {
  Q_OBJECT
public:
  explicit GlMainView(const PluginContext* context = nullptr);
  ~GlMainView() override;

  // The GL widget, built on first call; null without a QApplication.
  GlMainWidget* getGlMainWidget();
  GlScene* getScene() const { return scene_.get(); }

  // Built with the widget; null before.
  QuickAccessBar* getQuickAccessBar() const { return quickAccessBar_; }
  bool quickAccessBarVisible() const { return quickAccessBarVisible_; }

  void draw() override;
  QObject* interactionTarget() const override;

public slots:
  // Fits the scene's bounding box into the view. `graphChanged` tells that the graph was
  // just replaced (the camera is fitted in both cases).
  void centerView(bool graphChanged = false);
  void setQuickAccessBarVisible(bool visible);

protected:
  void setupWidget() override;
  // The bar to build; subclasses may return their own. Called once with the widget; the
  // view fits itself when the bar asks for it.
  virtual QuickAccessBar* createQuickAccessBar(QWidget* parent);

private:
  std::unique_ptr<GlScene> scene_;
  GlMainWidget* glMainWidget_ = nullptr;
  QuickAccessBar* quickAccessBar_ = nullptr;
  bool quickAccessBarVisible_ = false;
};

} // namespace kst
