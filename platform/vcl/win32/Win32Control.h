#pragma once

#include "platform/vcl/win32/Win32Headers.h"

namespace win32ui {

// Positions and sizes of the form are given in pixels at 96 dpi; on the
// screen they are scaled by the DPI of the window's monitor.
inline int Scaled(int pixels_at_96, UINT dpi) {
  return MulDiv(pixels_at_96, static_cast<int>(dpi), 96);
}

// A child window of a form with its place at 96 dpi. The control's object is
// reachable from its window (GWLP_USERDATA), so the form hands it the
// notifications the system sends to the parent.
class Win32Control {
 public:
  virtual ~Win32Control() = default;
  Win32Control(const Win32Control&) = delete;
  Win32Control& operator=(const Win32Control&) = delete;

  HWND Handle() const { return window_; }
  const RECT& Bounds96() const { return bounds96_; }

  // Places the control for `dpi` and gives it the form's font of that DPI.
  virtual void ApplyDpi(UINT dpi, HFONT font);
  // A notification the control sent to its parent (the code of WM_COMMAND).
  virtual void Command(WORD) {}
  // Whether Tab and the form's focus order may land here now.
  bool TakesFocus() const;

  static Win32Control* FromHandle(HWND window);

 protected:
  explicit Win32Control(RECT bounds96) : bounds96_(bounds96) {}
  void Attach(HWND window);

  HWND window_ = nullptr;
  RECT bounds96_;
};

}  // namespace win32ui
