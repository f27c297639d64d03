/*
 * Turns deferred work into messages for a hidden window. Post queues a task and sends one message
 * for it, and each message runs one task from the front, so tasks start in the order they were
 * posted. Procedure finds its scheduler through the window's user data.
 */
#include "platform/vcl/win32/Win32Scheduler.h"

#include "platform/vcl/TApplication.h"

namespace win32ui {
namespace {

constexpr wchar_t kClassName[] = L"EtikettenimportScheduler";
constexpr UINT kRunPosted = WM_APP + 1;

}  // namespace

Win32Scheduler::Win32Scheduler() {
  // The static makes registration happen once per process, however many schedulers are created.
  static const bool registered = [] {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = &Win32Scheduler::Procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kClassName;
    return RegisterClassExW(&window_class) != 0;
  }();
  (void)registered;
  window_ = CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

Win32Scheduler::~Win32Scheduler() {
  // Cleared first, so that messages sent during destruction go to DefWindowProcW instead of this
  // object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

void Win32Scheduler::Post(std::function<void()> task) {
  posted_.push_back(std::move(task));
  PostMessageW(window_, kRunPosted, 0, 0);
}

void Win32Scheduler::Repeat(int interval_ms, std::function<void()> tick) {
  repeated_.push_back(std::move(tick));
  // The timer's id is the tick's index plus one: the first tick sits at index 0 and gets id 1.
  // Entries are not removed, so ids stay valid.
  SetTimer(window_, repeated_.size(), static_cast<UINT>(interval_ms), nullptr);
}

void Win32Scheduler::RunPosted() {
  if (posted_.empty()) return;
  // Taken off the queue before it runs, so a task that opens a modal loop or posts again does not
  // meet itself at the front.
  std::function<void()> task = std::move(posted_.front());
  posted_.pop_front();
  Application->Guard(task);
}

LRESULT CALLBACK Win32Scheduler::Procedure(HWND window, UINT message, WPARAM wparam,
                                           LPARAM lparam) {
  auto* scheduler = reinterpret_cast<Win32Scheduler*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (scheduler != nullptr) {
    if (message == kRunPosted) {
      scheduler->RunPosted();
      return 0;
    }
    if (message == WM_TIMER && wparam >= 1 && wparam <= scheduler->repeated_.size()) {
      Application->Guard(scheduler->repeated_[wparam - 1]);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

}  // namespace win32ui
