#pragma once

#include "platform/paradox/env/ForwardingEnv.h"
#include "tests/support/FakeClock.h"

namespace testsupport {

// The files of another Env (the real file system, whose locks are what
// other programs meet) on a FakeClock, so that a wait for a lock that is
// never given up takes no real time.
class FakeClockEnv : public px::ForwardingEnv {
 public:
  using ForwardingEnv::ForwardingEnv;

  FakeClock& clock() { return clock_; }

  std::chrono::steady_clock::time_point MonotonicNow() override { return clock_.Now(); }
  void SleepFor(std::chrono::steady_clock::duration duration) override { clock_.Sleep(duration); }

 private:
  FakeClock clock_;
};

}  // namespace testsupport
