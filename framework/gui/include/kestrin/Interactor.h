// Interactors: mouse and keyboard tools that a view offers in its toolbar.
//
// An interactor is a plug-in (category "Interactor") and a QObject whose event filter does
// the work: `install(target)` puts the filter on the target (usually the view's GL widget)
// and sets the interactor's cursor on it, `uninstall()` takes both away again. Installing
// on a new target uninstalls from the previous one first; a target that is destroyed while
// the interactor is installed is forgotten, never touched afterwards.
//
// Construction must work with a null context and without a QApplication, because the
// plug-in registry instantiates every plug-in once to read its metadata. So nothing of Qt's
// GUI is built in the constructor: the QAction is created on the first `action()` call (or
// by `construct()`), and subclasses build their configuration widget on the first
// `configurationWidget()` call. The interactor owns both.
//
// The host sorts interactors by `priority()`, higher first in its toolbar.
#pragma once

#include <kestrin/Plugin.h>

#include <QCursor>
#include <QObject>
#include <QPointer>
#include <QString>

#include <string>

class QAction;
class QWidget;

namespace kst {

class View;

class Interactor : public QObject, public Plugin {
  Q_OBJECT
public:
  explicit Interactor(QObject* parent = nullptr);
  ~Interactor() override;

  std::string category() const override { return "Interactor"; }
  std::string icon() const override { return ":/kestrin/gui/icons/32/plugin_interactor.png"; }

  // Whether this interactor works with the view registered under `viewName`.
  virtual bool isCompatible(const std::string& viewName) const;
  // The interactor's settings panel; null when it has none.
  virtual QWidget* configurationWidget() const;
  virtual unsigned int priority() const;
  // The toolbar action (icon, text, tooltip, checkable), created on first use.
  virtual QAction* action() const;
  virtual View* view() const;
  // The cursor shown on the target while the interactor is installed.
  virtual QCursor cursor() const;
  // Builds what the interactor needs before it is first installed (its action); may be
  // called more than once.
  virtual void construct();
  virtual void setView(View* view);
  virtual void install(QObject* target);
  virtual void uninstall();
  // Called by the host after an undo, so that interactors drop state that the undo made
  // stale (a zoom history, a drag in progress).
  virtual void undoIsDone();

  // The object the interactor is installed on; null when not installed. An interactor that
  // hands its work to another one answers with that one's target.
  virtual QObject* target() const { return target_; }

protected:
  // What the lazily created action shows. Set by subclasses in their constructor.
  void setActionText(const QString& text, const QString& toolTip);
  void setActionIconPath(const QString& iconPath) { actionIconPath_ = iconPath; }
  void setPriority(unsigned int priority) { priority_ = priority; }
  void setCursorShape(Qt::CursorShape shape) { cursorShape_ = shape; }

private:
  View* view_ = nullptr;
  QPointer<QObject> target_;
  mutable QAction* action_ = nullptr;
  QString actionText_, actionToolTip_, actionIconPath_;
  unsigned int priority_ = 0;
  Qt::CursorShape cursorShape_ = Qt::ArrowCursor;
};

} // namespace kst
