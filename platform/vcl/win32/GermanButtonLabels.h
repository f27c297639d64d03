#pragma once

#include "platform/vcl/win32/Win32Headers.h"

namespace win32ui {

// The system labels the buttons of a message box in its own language. While
// an object of this class lives, every dialog box that the calling thread
// activates gets German labels on its standard buttons ("OK", "Abbrechen",
// "&Ja", "&Nein"); the hook is the thread's own, so no other program and
// no other thread is touched.
class GermanButtonLabels {
 public:
  GermanButtonLabels();
  ~GermanButtonLabels();
  GermanButtonLabels(const GermanButtonLabels&) = delete;
  GermanButtonLabels& operator=(const GermanButtonLabels&) = delete;

  // The German label of a standard button, or nullptr for any other control.
  static const wchar_t* LabelOf(int button_id);

 private:
  HHOOK hook_;
};

}  // namespace win32ui
