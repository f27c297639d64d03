#pragma once

#include <string>

#include "platform/messagebox/MessageBoxService.h"

namespace win32ui {

// The application's message box: MessageBoxW with German button labels,
// modal to every window of the program. The answer is normalised to the
// buttons the box had: Esc or the close button of a Ja/Nein box (which the
// system reports as IDCANCEL) answer "Nein".
class Win32MessageBoxService : public MessageBoxService {
 public:
  int Show(const std::string& text, const std::string& caption, int flags) override;

  // What the system's answer means for a box with `flags`.
  static int Normalise(int flags, int system_answer);
};

}  // namespace win32ui
