#pragma once

#include <string>
#include <string_view>

// Text is UTF-8 inside the program and UTF-16 only at the Win32 calls.
namespace win32ui {

// Invalid UTF-8 (no text of ours is) becomes an empty text rather than a
// half-converted one.
std::wstring Wide(std::string_view text);
std::string Utf8(std::wstring_view text);

// Lines of our messages are joined by a lone carriage return; the system's
// text drawing breaks lines reliably only at CR LF.
std::wstring WideLines(std::string_view text);

}  // namespace win32ui
