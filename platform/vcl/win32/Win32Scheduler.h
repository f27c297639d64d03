#pragma once

#include <deque>
#include <functional>
#include <vector>

#include "platform/vcl/Scheduler.h"
#include "platform/vcl/win32/Win32Headers.h"

namespace win32ui {

// Work for later on the window's thread, through a message-only window of
// its own: posted work runs when the message loop comes to its message,
// repeated work on a timer of that window. Destroying the scheduler destroys
// the window, and with it whatever was still waiting.
class Win32Scheduler : public Scheduler {
 public:
  Win32Scheduler();
  ~Win32Scheduler() override;
  Win32Scheduler(const Win32Scheduler&) = delete;
  Win32Scheduler& operator=(const Win32Scheduler&) = delete;

  void Post(std::function<void()> task) override;
  void Repeat(int interval_ms, std::function<void()> tick) override;

 private:
  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void RunPosted();

  HWND window_ = nullptr;
  std::deque<std::function<void()>> posted_;
  std::vector<std::function<void()>> repeated_;
};

}  // namespace win32ui
