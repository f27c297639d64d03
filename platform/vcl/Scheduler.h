#pragma once

#include <functional>

// Work for later, on the window's thread: what a toolkit's timers and queued
// calls do. Each back end implements it on its own event loop; tests run the
// posted work by hand. Whatever a scheduler holds dies with it, so work
// posted by a control never runs after the control is gone.
class Scheduler {
 public:
  virtual ~Scheduler() = default;

  // Runs `task` once control is back in the event loop (after the event
  // being handled now, and after any mouse press already on its way).
  virtual void Post(std::function<void()> task) = 0;

  // Runs `tick` every `interval_ms` milliseconds from now on.
  virtual void Repeat(int interval_ms, std::function<void()> tick) = 0;
};
