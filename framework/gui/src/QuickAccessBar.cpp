/*
 * A row of tool buttons that changes how a GlMainWidget draws its graph. The widget's scene holds
 * the settings: reset() copies them into the buttons, and the slots write a user's change back,
 * redraw and emit settingsChanged(). While reset() runs, resetting_ keeps the toggle slots from
 * treating the copied values as user input. Centring is only requested by a signal, and saving an
 * image leaves the settings alone.
 */
#include "kestrin/QuickAccessBar.h"

#include <kestrin/GlGraphComposite.h>
#include <kestrin/GlMainWidget.h>
#include <kestrin/GlScene.h>
#include <kestrin/QtColor.h>

#include <QColorDialog>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QToolButton>

#include <cassert>

namespace kst {

namespace {

QToolButton* makeButton(QWidget* parent, const QString& text, const QString& tip, bool checkable) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(tip);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

void paintSwatch(QToolButton* button, const QColor& color) {
  QPixmap swatch(16, 16);
  swatch.fill(color);
  button->setIcon(QIcon(swatch));
}

} // namespace

QuickAccessBar::QuickAccessBar(GlMainWidget* glWidget, QWidget* parent)
    : QWidget(parent), glWidget_(glWidget) {
  assert(glWidget && "a quick access bar acts on a GL widget");
  setObjectName("QuickAccessBar");
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(2, 1, 2, 1);
  layout->setSpacing(2);
  backgroundButton_ = makeButton(this, tr("Background"), tr("Background colour"), false);
  edgesButton_ = makeButton(this, tr("Edges"), tr("Show edges"), true);
  labelsButton_ = makeButton(this, tr("Labels"), tr("Show labels"), true);
  scaledButton_ = makeButton(this, tr("Scaled labels"), tr("Fit labels into their nodes"), true);
  centerButton_ = makeButton(this, tr("Fit"), tr("Centre the view"), false);
  imageButton_ = makeButton(this, tr("Save image"), tr("Save the view as an image"), false);
  edgesButton_->setObjectName("edgesButton");
  labelsButton_->setObjectName("labelsButton");
  scaledButton_->setObjectName("scaledLabelsButton");
  backgroundButton_->setObjectName("backgroundButton");
  centerButton_->setObjectName("centerButton");
  for (QToolButton* b :
       {backgroundButton_, edgesButton_, labelsButton_, scaledButton_, centerButton_, imageButton_})
    layout->addWidget(b);
  layout->addStretch(1);
  // These connections are matched by their text at run time, so renaming a slot means changing its
  // string here too; the compiler will not notice a mismatch.
  connect(backgroundButton_, SIGNAL(clicked()), this, SLOT(chooseBackgroundColor()));
  connect(edgesButton_, SIGNAL(toggled(bool)), this, SLOT(setEdgesVisible(bool)));
  connect(labelsButton_, SIGNAL(toggled(bool)), this, SLOT(setLabelsVisible(bool)));
  connect(scaledButton_, SIGNAL(toggled(bool)), this, SLOT(setLabelsScaled(bool)));
  connect(centerButton_, SIGNAL(clicked()), this, SLOT(centerView()));
  connect(imageButton_, SIGNAL(clicked()), this, SLOT(saveImage()));
}

QuickAccessBar::~QuickAccessBar() = default;

// Call this after the scene or its settings change elsewhere, as the buttons do not follow the
// scene by themselves.
void QuickAccessBar::reset() {
  // setChecked() emits toggled() at once when the state differs, which would run the slots below
  // and redraw and report for each button.
  resetting_ = true;
  GlScene* scene = glWidget_->getScene();
  GlGraphComposite* composite = scene->getGlGraphComposite();
  bool hasComposite = composite != nullptr;
  // These three settings live in the graph composite, so without one there is nothing to switch.
  // The background belongs to the scene and stays available.
  for (QToolButton* b : {edgesButton_, labelsButton_, scaledButton_})
    b->setEnabled(hasComposite);
  if (composite) {
    const GlGraphRenderingParameters* p = composite->getRenderingParametersPointer();
    edgesButton_->setChecked(p->isDisplayEdges());
    labelsButton_->setChecked(p->isDisplayLabels());
    scaledButton_->setChecked(p->isLabelScaled());
  }
  Color bg = scene->getBackgroundColor();
  paintSwatch(backgroundButton_, toQColor(bg));
  resetting_ = false;
}

void QuickAccessBar::setEdgesVisible(bool visible) {
  if (resetting_) return;
  // The composite is looked up on each call, since it may be gone since the last reset().
  if (GlGraphComposite* c = glWidget_->getScene()->getGlGraphComposite()) {
    c->getRenderingParametersPointer()->setDisplayEdges(visible);
    glWidget_->draw();
    emit settingsChanged();
  }
}

void QuickAccessBar::setLabelsVisible(bool visible) {
  if (resetting_) return;
  if (GlGraphComposite* c = glWidget_->getScene()->getGlGraphComposite()) {
    c->getRenderingParametersPointer()->setDisplayLabels(visible);
    glWidget_->draw();
    emit settingsChanged();
  }
}

void QuickAccessBar::setLabelsScaled(bool scaled) {
  if (resetting_) return;
  if (GlGraphComposite* c = glWidget_->getScene()->getGlGraphComposite()) {
    c->getRenderingParametersPointer()->setLabelScaled(scaled);
    glWidget_->draw();
    emit settingsChanged();
  }
}

// Shared by the colour dialog and direct callers. It needs no resetting_ check, because reset()
// paints the swatch itself and does not come through here.
void QuickAccessBar::setBackgroundColor(const QColor& color) {
  // QColorDialog returns an invalid colour when the user cancels, which leaves the scene untouched
  // and reports nothing.
  if (!color.isValid()) return;
  glWidget_->getScene()->setBackgroundColor(fromQColor(color));
  paintSwatch(backgroundButton_, color);
  glWidget_->draw();
  emit settingsChanged();
}

void QuickAccessBar::chooseBackgroundColor() {
  Color bg = glWidget_->getScene()->getBackgroundColor();
  QColor chosen = QColorDialog::getColor(toQColor(bg), this, tr("Background colour"));
  setBackgroundColor(chosen);
}

void QuickAccessBar::centerView() {
  // The bar does not move the camera itself; whoever is connected to the signal does.
  emit centerRequested();
}

void QuickAccessBar::saveImage() {
  QString file =
      QFileDialog::getSaveFileName(this, tr("Save image"), QString(), tr("Images (*.png *.svg)"));
  // An empty name means that the file dialog was cancelled.
  if (file.isEmpty()) return;
  std::string error;
  // The image is asked for at the widget's current size, and the error text is shown only when
  // saving fails.
  if (!glWidget_->saveImage(file.toStdString(), glWidget_->width(), glWidget_->height(), error))
    QMessageBox::critical(this, tr("Save image"), QString::fromStdString(error));
}

} // namespace kst
