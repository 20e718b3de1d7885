#include "picture/busy_cursor.h"

#include <QCursor>
#include <QGuiApplication>

#include "common/messages.h"

namespace stillreel {

BusyCursor::BusyCursor() {
  // Only a GUI application has cursors; a plain core application (or none) does not.
  if (IsHeadless() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  shown_ = true;
}

BusyCursor::~BusyCursor() { Restore(); }

void BusyCursor::Restore() {
  if (!shown_) return;
  QGuiApplication::restoreOverrideCursor();
  shown_ = false;
}

}  // namespace stillreel
