/*
 * Ties a child window to its C++ object through the window's user data and keeps its font and
 * place in step with the DPI.
 */
#include "platform/vcl/win32/Win32Control.h"

namespace win32ui {

void Win32Control::Attach(HWND window) {
  window_ = window;
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Control* Win32Control::FromHandle(HWND window) {
  // A WM_COMMAND from a menu carries no window, so null is an expected argument.
  return window == nullptr
             ? nullptr
             : reinterpret_cast<Win32Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Win32Control::ApplyDpi(UINT dpi, HFONT font) {
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  MoveWindow(window_, Scaled(bounds96_.left, dpi), Scaled(bounds96_.top, dpi),
             Scaled(bounds96_.right - bounds96_.left, dpi),
             Scaled(bounds96_.bottom - bounds96_.top, dpi), TRUE);
}

bool Win32Control::TakesFocus() const {
  // Reads the control's own style bit; IsWindowVisible would also demand a visible parent.
  return window_ != nullptr && IsWindowEnabled(window_) &&
         (GetWindowLongW(window_, GWL_STYLE) & WS_VISIBLE) != 0;
}

}  // namespace win32ui
