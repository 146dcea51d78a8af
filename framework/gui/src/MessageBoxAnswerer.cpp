/*
 * Records the title and text of each QMessageBox as it is shown and then closes it with Ok,
 * through an event filter that sits on the application for the object's lifetime.
 */
#include <kestrin/MessageBoxAnswerer.h>

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QTimer>

#include <cassert>

namespace kst {

MessageBoxAnswerer::MessageBoxAnswerer() {
  assert(qApp && "answering message boxes needs a QApplication");
  qApp->installEventFilter(this);
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
  qApp->removeEventFilter(this);
}

bool MessageBoxAnswerer::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show)
    if (auto* box = qobject_cast<QMessageBox*>(watched)) {
      answered_.push_back({box->windowTitle().toStdString(), box->text().toStdString()});
      // Closed once its own event loop runs.
      QTimer::singleShot(0, box, [box] { box->done(QMessageBox::Ok); });
    }
  // The event is only observed, so the box still gets shown.
  return false;
}

} // namespace kst
