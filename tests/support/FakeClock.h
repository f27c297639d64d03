#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

namespace testsupport {

// The time of a test Env, which passes without waiting: a sleep moves the
// clock on at once, so a wait for a lock that nobody gives up ends in no
// time and still makes every try the real wait would. What another program
// does in the meantime is an alarm, run by the sleep that reaches its time.
class FakeClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;

  TimePoint Now() const;
  void Sleep(Duration duration);
  // All sleeps so far, together.
  Duration Elapsed() const;
  // Runs `action` once, in the first sleep that brings the clock `after`
  // beyond its time now.
  void After(Duration after, std::function<void()> action);

 private:
  struct Alarm {
    TimePoint due;
    std::function<void()> action;
  };

  mutable std::mutex mutex_;
  Duration elapsed_{};
  std::vector<Alarm> alarms_;
};

}  // namespace testsupport
