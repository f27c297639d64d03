#pragma once

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "platform/messagebox/MessageBoxService.h"

// <windows.h> makes MessageBox a macro for MessageBoxW; the application
// object's method keeps its own name wherever this header is included.
#pragma push_macro("MessageBox")
#undef MessageBox

// The application object's rules, free of any toolkit: its title, its modal
// message box and its default exception display, and the guard every event
// handler runs in. One exists per program, reached through `Application`;
// the back end adds the windows and the message loop.
class TApplication {
 public:
  std::string Title;

  // Lets the platform finish its own start-up.
  void Initialize() {}

  // Shows a modal box through the message-box service and returns the
  // answer (IDOK, IDCANCEL, IDYES, IDNO). Without any service (no back end
  // has installed its box) nothing can be asked and the answer is IDCANCEL,
  // the answer of a box closed without a choice.
  int MessageBox(const std::string& text, const std::string& caption, int flags);

  // The back end's own box; it stays in place while tests swap theirs in.
  // The caller keeps ownership.
  void SetDefaultMessageBoxService(MessageBoxService* service);
  // Replaces the box (tests script it); nullptr restores the default one.
  // The caller keeps ownership.
  void SetMessageBoxService(MessageBoxService* service);

  // Runs first in the default exception display: the back end releases a
  // mouse capture there, so that a drag or a pressed button does not stay
  // captured behind the box.
  std::function<void()> BeforeExceptionDisplay;

  // The default exception display: a silent abort shows nothing; any other
  // exception shows its message in a box with the title as caption.
  void HandleException(std::exception_ptr error);

  // Runs one handler of ours. Nothing may unwind through a toolkit's frame
  // (Qt is built without exception support, Win32 window procedures are C),
  // so every event handler runs in here.
  template <typename Body>
  void Guard(Body&& body) noexcept {
    try {
      std::forward<Body>(body)();
    } catch (...) {
      HandleException(std::current_exception());
    }
  }

  // The text the display shows for a message: a full stop is appended when
  // the last character's code lies above that of the full stop.
  static std::string DisplayText(const std::string& message);

 private:
  MessageBoxService* default_service_ = nullptr;
  MessageBoxService* service_ = nullptr;
};

#pragma pop_macro("MessageBox")

extern TApplication* Application;
