/*
 * Watches a window's resize and state events and queues a resize back to the client size when its
 * normal-state size differs.
 */
#include "platform/vcl/qt/SingleBorder.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace {

bool InNormalState(const QWidget* window) {
  return (window->windowState() &
          (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) == 0;
}

}  // namespace

SingleBorder::SingleBorder(QWidget* window, QSize client_size)
    : QObject(window), window_(window), client_size_(client_size) {
  window_->setMinimumSize(client_size_);
  window_->resize(client_size_);
  window_->installEventFilter(this);
}

bool SingleBorder::eventFilter(QObject* watched, QEvent* event) {
  // With a client size of 400x300, a resize to 500x300 queues one call; further resizes before it
  // runs queue none.
  if (watched == window_ && !restore_pending_ &&
      (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) &&
      InNormalState(window_) && window_->size() != client_size_) {
    // Queued: answering inside the window manager's own configure sequence
    // would only start a tug of war with it.
    restore_pending_ = true;
    QMetaObject::invokeMethod(this, &SingleBorder::RestoreClientSize, Qt::QueuedConnection);
  }
  return QObject::eventFilter(watched, event);
}

void SingleBorder::RestoreClientSize() {
  restore_pending_ = false;
  // Checked again because the window may have been maximised, or be back at its size, since the
  // call was queued.
  if (InNormalState(window_) && window_->size() != client_size_) window_->resize(client_size_);
}
