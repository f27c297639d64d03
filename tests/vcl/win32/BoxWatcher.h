#pragma once

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/vcl/win32/Win32Headers.h"

// Waits on a thread of its own for the dialog box with `caption` that the
// test's thread is about to show modally, reads its buttons and answers it
// as a user would, by keys.
class BoxWatcher {
 public:
  struct Button {
    int id;
    std::wstring text;
  };

  // `answer` runs on the watcher's thread with the box once it is shown.
  BoxWatcher(std::wstring caption, std::function<void(HWND box)> answer);
  ~BoxWatcher();

  // Waits until the box has been answered (or never came).
  void Join();

  // What the box showed; complete after Join.
  const std::vector<Button>& Buttons() const { return buttons_; }
  bool Found() const { return found_; }

  // Answers: a key pressed in the box (to its focused control).
  static void PressKey(HWND box, WPARAM key);
  static void TypeCharacter(HWND box, wchar_t character);

 private:
  void Watch();

  std::wstring caption_;
  std::function<void(HWND)> answer_;
  std::vector<Button> buttons_;
  bool found_ = false;
  std::thread thread_;
};
