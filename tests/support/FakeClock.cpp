/*
 * Keeps time as a running sum of sleeps: Sleep adds to it and takes out the alarms now due, Now
 * and Elapsed read it, and one mutex guards both sum and alarms.
 */
#include "tests/support/FakeClock.h"

#include <utility>

namespace testsupport {

FakeClock::TimePoint FakeClock::Now() const { return TimePoint() + Elapsed(); }

FakeClock::Duration FakeClock::Elapsed() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return elapsed_;
}

void FakeClock::Sleep(Duration duration) {
  std::vector<std::function<void()>> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    elapsed_ += duration;
    const TimePoint now = TimePoint() + elapsed_;
    for (auto it = alarms_.begin(); it != alarms_.end();) {
      // Reaching the time exactly is enough: at 5, After(3) is due at 8, and Sleep(3) runs it.
      if (it->due <= now) {
        due.push_back(std::move(it->action));
        it = alarms_.erase(it);
      } else {
        ++it;
      }
    }
  }
  // Outside the lock: an alarm may read the clock, or set another.
  for (auto& action : due) action();
}

void FakeClock::After(Duration after, std::function<void()> action) {
  std::lock_guard<std::mutex> lock(mutex_);
  alarms_.push_back({TimePoint() + elapsed_ + after, std::move(action)});
}

}  // namespace testsupport
