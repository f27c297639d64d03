/*
 * Polls on a second thread until a dialog with the wanted caption is visible, records the id and
 * text of its buttons, then hands the box to the answer callback. The key functions post their
 * messages instead of sending them, so the box's own modal loop takes them up. The results are
 * written without a lock, so they must be read only after the thread has been joined.
 */
#include "tests/vcl/win32/BoxWatcher.h"

#include <chrono>

namespace {

// GetFocus would see only the calling thread's focus, so the thread that owns the box is asked.
HWND FocusedControlOf(HWND box) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(box, nullptr), &info) && info.hwndFocus != nullptr &&
      IsChild(box, info.hwndFocus)) {
    return info.hwndFocus;
  }
  return box;
}

}  // namespace

// thread_ is declared last, so the other members exist before Watch can touch them.
BoxWatcher::BoxWatcher(std::wstring caption, std::function<void(HWND box)> answer)
    : caption_(std::move(caption)), answer_(std::move(answer)), thread_([this] { Watch(); }) {}

BoxWatcher::~BoxWatcher() { Join(); }

void BoxWatcher::Join() {
  if (thread_.joinable()) thread_.join();
}

void BoxWatcher::Watch() {
  // Not a measurement: the test fails rather than hangs when no box comes.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  HWND box = nullptr;
  while (box == nullptr || !IsWindowVisible(box)) {
    if (std::chrono::steady_clock::now() > give_up) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    box = FindWindowW(L"#32770", caption_.c_str());
  }
  found_ = true;
  for (HWND child = GetWindow(box, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t class_name[16] = {};
    GetClassNameW(child, class_name, 16);
    if (_wcsicmp(class_name, L"Button") != 0) continue;
    wchar_t text[64] = {};
    GetWindowTextW(child, text, 64);
    buttons_.push_back({GetDlgCtrlID(child), text});
  }
  answer_(box);
}

void BoxWatcher::PressKey(HWND box, WPARAM key) {
  HWND target = FocusedControlOf(box);
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

void BoxWatcher::TypeCharacter(HWND box, wchar_t character) {
  PostMessageW(FocusedControlOf(box), WM_CHAR, character, 1);
}
