#pragma once

#include <string>

// Flags and answers of the modal message box, numbered as Windows numbers
// them, because the handlers pass these numbers and tests compare them.
constexpr int MB_OK = 0x00;
constexpr int MB_OKCANCEL = 0x01;
constexpr int MB_YESNO = 0x04;
constexpr int MB_ICONERROR = 0x10;
constexpr int MB_ICONQUESTION = 0x20;
constexpr int MB_ICONWARNING = 0x30;
constexpr int MB_ICONINFORMATION = 0x40;
constexpr int MB_DEFBUTTON2 = 0x100;  // the second button is the default
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows one modal message box and returns the answer. The window has a Qt
// implementation; tests swap in a scripted one.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // `text` joins its lines with a single carriage return, as the handlers
  // build it; an empty line is two carriage returns in a row.
  virtual int Show(const std::string& text, const std::string& caption, int flags) = 0;
};
