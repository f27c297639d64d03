#include "platform/vcl/win32/Win32MessageBoxService.h"

// Our message box numbers are the system's; the system headers come second so
// that their macros do not rename our constants.
#include "platform/vcl/win32/GermanButtonLabels.h"
#include "platform/vcl/win32/Win32Headers.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {

int Win32MessageBoxService::Normalise(int flags, int system_answer) {
  switch (flags & 0x0F) {
    case MB_YESNO:
      return system_answer == IDYES ? IDYES : IDNO;
    case MB_OKCANCEL:
      return system_answer == IDOK ? IDOK : IDCANCEL;
    default:
      return IDOK;
  }
}

int Win32MessageBoxService::Show(const std::string& text, const std::string& caption, int flags) {
  // The window that is active now is the box's owner and stays disabled while
  // it is open; before the main window is shown (the start-up boxes) there is
  // none, and the box disables every window of the thread instead.
  HWND owner = GetActiveWindow();
  UINT type = static_cast<UINT>(flags) | (owner == nullptr ? MB_TASKMODAL : 0u);
  const std::wstring wide_text = WideLines(text);
  const std::wstring wide_caption = Wide(caption);
  int answer;
  {
    GermanButtonLabels german;
    answer = MessageBoxW(owner, wide_text.c_str(), wide_caption.c_str(), type);
  }
  return Normalise(flags, answer);
}

}  // namespace win32ui
