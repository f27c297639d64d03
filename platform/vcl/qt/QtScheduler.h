#pragma once

#include "platform/vcl/Scheduler.h"

class QObject;

// The scheduler on Qt's event loop: queued calls and timers that belong to
// `owner` and die with it.
class QtScheduler : public Scheduler {
 public:
  explicit QtScheduler(QObject* owner) : owner_(owner) {}

  void Post(std::function<void()> task) override;
  void Repeat(int interval_ms, std::function<void()> tick) override;

 private:
  QObject* owner_;
};
