/*
 * Hands callbacks to owner_'s event loop, so neither call runs one itself: the first tick comes
 * one interval after Repeat.
 */
#include "platform/vcl/qt/QtScheduler.h"

#include <QMetaObject>
#include <QTimer>

void QtScheduler::Post(std::function<void()> task) {
  QMetaObject::invokeMethod(owner_, std::move(task), Qt::QueuedConnection);
}

void QtScheduler::Repeat(int interval_ms, std::function<void()> tick) {
  auto* timer = new QTimer(owner_);
  QObject::connect(timer, &QTimer::timeout, owner_, std::move(tick));
  timer->start(interval_ms);
}
