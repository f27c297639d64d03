#include "platform/vcl/win32/EventGuard.h"

namespace win32ui {
namespace {

std::function<void(std::exception_ptr)>& Display() {
  static std::function<void(std::exception_ptr)> display;
  return display;
}

}  // namespace

void SetExceptionDisplay(std::function<void(std::exception_ptr)> display) {
  Display() = std::move(display);
}

void ShowException(std::exception_ptr error) noexcept {
  try {
    if (Display()) Display()(error);
  } catch (...) {
    // The display itself failed (no memory for the box): nothing is left to
    // tell the user with, and unwinding into the system is worse.
  }
}

}  // namespace win32ui
