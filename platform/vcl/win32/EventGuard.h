#pragma once

#include <exception>
#include <functional>
#include <utility>

namespace win32ui {

// A window procedure is called from the system's own frames, which know
// nothing of C++ exceptions: none may unwind through them. Every procedure
// of ours runs its body in Guarded, which hands an escaping exception to the
// application's default exception display (set once by the program).
void SetExceptionDisplay(std::function<void(std::exception_ptr)> display);
void ShowException(std::exception_ptr error) noexcept;

template <typename Body>
void Guarded(Body&& body) noexcept {
  try {
    std::forward<Body>(body)();
  } catch (...) {
    ShowException(std::current_exception());
  }
}

}  // namespace win32ui
