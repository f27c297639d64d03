/*
 * Converts between UTF-8 and UTF-16 through px::win32; WideLines builds on Wide and then repairs
 * line ends.
 */
#include "platform/vcl/win32/Win32Text.h"

#include "platform/paradox/env/win32/WideText.h"

namespace win32ui {

std::wstring Wide(std::string_view text) { return px::win32::ToWide(text).value_or(L""); }

std::string Utf8(std::wstring_view text) { return px::win32::FromWide(text); }

std::wstring WideLines(std::string_view text) {
  std::wstring wide = Wide(text);
  std::wstring lines;
  lines.reserve(wide.size() + 8);
  for (size_t i = 0; i < wide.size(); ++i) {
    lines += wide[i];
    // CR LF pairs pass unchanged, and a final CR counts as lone: "a\rb\r" becomes "a\r\nb\r\n".
    if (wide[i] == L'\r' && (i + 1 == wide.size() || wide[i + 1] != L'\n')) lines += L'\n';
  }
  return lines;
}

}  // namespace win32ui
