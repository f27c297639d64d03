#pragma once

#include <exception>
#include <string>

// The application's message box and its default exception display.
int ShowMessageBox(const std::string& text, const std::string& caption, int flags);
void ShowDefaultException(std::exception_ptr error);

inline constexpr char kApplicationTitle[] = "Etikettenformat-Import Pelora 6.5";
