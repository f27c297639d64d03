/*
 * Filters mouse events for the whole application, but only while a press or its release is still
 * to be swallowed. Block arms the press, eventFilter trades an eaten press for its release, and
 * Update installs or removes the filter to match the two flags.
 */
#include "platform/vcl/qt/PendingClickBlocker.h"

#include <QCoreApplication>
#include <QEvent>

PendingClickBlocker::PendingClickBlocker(QObject* parent) : QObject(parent) {}

PendingClickBlocker::~PendingClickBlocker() {
  if (installed_ && QCoreApplication::instance() != nullptr) {
    QCoreApplication::instance()->removeEventFilter(this);
  }
}

void PendingClickBlocker::Block() {
  eat_press_ = true;
  eat_release_ = false;
  Update();
}

void PendingClickBlocker::EndOfPress() {
  // Only the wait for a press ends here; if one was eaten, eat_release_ keeps the filter installed
  // until its release or the next press.
  eat_press_ = false;
  Update();
}

void PendingClickBlocker::Update() {
  const bool wanted = Blocking();
  if (wanted == installed_ || QCoreApplication::instance() == nullptr) return;
  if (wanted) {
    QCoreApplication::instance()->installEventFilter(this);
  } else {
    QCoreApplication::instance()->removeEventFilter(this);
  }
  installed_ = wanted;
}

bool PendingClickBlocker::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      if (eat_press_) {
        eat_press_ = false;
        // Blocking() stays true as one flag replaces the other, so no Update is needed.
        eat_release_ = true;
        event->accept();
        return true;
      }
      // A new click: whatever release was owed has been lost on the way.
      eat_release_ = false;
      Update();
      return false;
    case QEvent::MouseButtonRelease:
      if (eat_release_) {
        eat_release_ = false;
        Update();
        event->accept();
        return true;
      }
      return false;
    default:
      return false;
  }
}
