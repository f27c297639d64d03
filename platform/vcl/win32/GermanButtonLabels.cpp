/*
 * Relabels the standard buttons of dialog boxes through a hook that lives as long as the object.
 * On each activation of a dialog on the hooked thread, the hook walks the box's child windows and
 * replaces the text of buttons whose id LabelOf knows.
 */
#include "platform/vcl/win32/GermanButtonLabels.h"

#include <cwchar>

namespace win32ui {
namespace {

bool HasClass(HWND window, const wchar_t* name) {
  // A longer class name is cut to 15 characters, which is still too long to equal either name
  // compared here.
  wchar_t class_name[16] = {};
  GetClassNameW(window, class_name, 16);
  return _wcsicmp(class_name, name) == 0;
}

BOOL CALLBACK RelabelButton(HWND child, LPARAM) {
  if (!HasClass(child, L"Button")) return TRUE;
  if (const wchar_t* label = GermanButtonLabels::LabelOf(GetDlgCtrlID(child))) {
    SetWindowTextW(child, label);
  }
  return TRUE;
}

LRESULT CALLBACK OnComputerBasedTraining(int code, WPARAM wparam, LPARAM lparam) {
  // The box has its buttons once it is about to be activated, and is not yet
  // drawn.
  if (code == HCBT_ACTIVATE) {
    HWND window = reinterpret_cast<HWND>(wparam);
    if (HasClass(window, L"#32770")) EnumChildWindows(window, RelabelButton, 0);
  }
  // The result goes back unchanged, because a nonzero value would stop the activation.
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

GermanButtonLabels::GermanButtonLabels()
    : hook_(SetWindowsHookExW(WH_CBT, OnComputerBasedTraining, nullptr, GetCurrentThreadId())) {}

GermanButtonLabels::~GermanButtonLabels() {
  if (hook_ != nullptr) UnhookWindowsHookEx(hook_);
}

const wchar_t* GermanButtonLabels::LabelOf(int button_id) {
  switch (button_id) {
    case IDOK:
      return L"OK";
    case IDCANCEL:
      return L"Abbrechen";
    case IDYES:
      return L"&Ja";
    case IDNO:
      return L"&Nein";
    default:
      return nullptr;
  }
}

}  // namespace win32ui
