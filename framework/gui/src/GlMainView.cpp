/*
 * Pairs a scene, which exists from construction on, with a GL widget that is built only when it is
 * first asked for. Until then the scene can already be centred, and drawing does nothing. Once
 * setupWidget() has run, the GL widget and the optional bar below it work on that one scene, which
 * the view owns.
 */
#include "kestrin/GlMainView.h"

#include "kestrin/QuickAccessBar.h"

#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>

#include <QVBoxLayout>
#include <QWidget>

namespace kst {

GlMainView::GlMainView(const PluginContext* context)
    : ViewWidget(context), scene_(std::make_unique<GlScene>()) {}

GlMainView::~GlMainView() {
  // The widgets draw the scene: they go with the view, even when the framework has
  // reparented them into its workspace.
  scene_->setRedrawHandler(nullptr);
  // Deleting the container takes its children, the GL widget and the bar, with it. scene_ is
  // destroyed only after this body, so it outlives them.
  delete centralWidget();
}

GlMainWidget* GlMainView::getGlMainWidget() {
  if (!glMainWidget_) widget();
  return glMainWidget_;
}

void GlMainView::setupWidget() {
  auto* container = new QWidget();
  auto* layout = new QVBoxLayout(container);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  glMainWidget_ = new GlMainWidget(container, scene_.get());
  layout->addWidget(glMainWidget_, 1);
  // Comes after the GL widget is created, because the default bar is handed glMainWidget_.
  quickAccessBar_ = createQuickAccessBar(container);
  if (quickAccessBar_) {
    connect(quickAccessBar_, &QuickAccessBar::centerRequested, this, [this] { centerView(false); });
    layout->addWidget(quickAccessBar_);
    quickAccessBar_->setVisible(quickAccessBarVisible_);
    quickAccessBar_->reset();
  }
  container->resize(800, 600);
  setCentralWidget(container);
}

QuickAccessBar* GlMainView::createQuickAccessBar(QWidget* parent) {
  return new QuickAccessBar(glMainWidget_, parent);
}

QObject* GlMainView::interactionTarget() const {
  return glMainWidget_;
}

void GlMainView::draw() {
  if (glMainWidget_) glMainWidget_->draw();
}

void GlMainView::centerView(bool) {
  // Without a widget, or while its width is still 0, the scene keeps the viewport it has.
  if (glMainWidget_ && glMainWidget_->width() > 0)
    scene_->setViewport(Viewport{0, 0, glMainWidget_->width(), glMainWidget_->height()});
  scene_->centerScene();
  draw();
}

void GlMainView::setQuickAccessBarVisible(bool visible) {
  quickAccessBarVisible_ = visible;
  if (quickAccessBar_) quickAccessBar_->setVisible(visible);
}

} // namespace kst
