#pragma once

#include <string>

// Flags and answers of the modal message box, numbered as Windows numbers
// them, because the handlers pass these numbers and tests compare them.
// <windows.h> defines each of them as a macro of the same number; where it
// came first, its macro stands in for ours.
#ifndef MB_OK
constexpr int MB_OK = 0x00;
#endif
#ifndef MB_OKCANCEL
constexpr int MB_OKCANCEL = 0x01;
#endif
#ifndef MB_YESNO
constexpr int MB_YESNO = 0x04;
#endif
#ifndef MB_ICONERROR
constexpr int MB_ICONERROR = 0x10;
#endif
#ifndef MB_ICONQUESTION
constexpr int MB_ICONQUESTION = 0x20;
#endif
#ifndef MB_ICONWARNING
constexpr int MB_ICONWARNING = 0x30;
#endif
#ifndef MB_ICONINFORMATION
constexpr int MB_ICONINFORMATION = 0x40;
#endif
#ifndef MB_DEFBUTTON2
constexpr int MB_DEFBUTTON2 = 0x100;  // the second button is the default
#endif
#ifndef IDOK
constexpr int IDOK = 1;
#endif
#ifndef IDCANCEL
constexpr int IDCANCEL = 2;
#endif
#ifndef IDYES
constexpr int IDYES = 6;
#endif
#ifndef IDNO
constexpr int IDNO = 7;
#endif

// Shows one modal message box and returns the answer. The window has a Qt
// implementation; tests swap in a scripted one.
class MessageBoxService {
 public:
  virtual ~MessageBoxService() = default;
  // `text` joins its lines with a single carriage return, as the handlers
  // build it; an empty line is two carriage returns in a row.
  virtual int Show(const std::string& text, const std::string& caption, int flags) = 0;
};
