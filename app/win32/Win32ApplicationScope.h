#pragma once

#include "platform/vcl/win32/Win32MessageBoxService.h"

// The application object set up for the Win32 window for as long as this
// lives: common controls, the German message box, the password dialog, the
// title. Shared with the benchmark that must start the window exactly as the
// program does; the window must be gone before this ends.
class Win32ApplicationScope {
 public:
  Win32ApplicationScope();
  ~Win32ApplicationScope();
  Win32ApplicationScope(const Win32ApplicationScope&) = delete;
  Win32ApplicationScope& operator=(const Win32ApplicationScope&) = delete;

 private:
  win32ui::Win32MessageBoxService message_box_;
};
