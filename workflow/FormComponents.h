#pragma once

#include <exception>
#include <functional>
#include <string>

#include "platform/db/TTable.h"
#include "platform/messagebox/MessageBoxService.h"

// What the window's handlers work on: the two tables, the target path label,
// the import button, the application's message box and its default exception
// display. The window fills it
// from its own components; tests fill it with plain recorders, so that every
// handler runs without showing a window.
struct FormComponents {
  TTable& Table1;
  TTable& Table2;
  std::function<void(const std::string&)> SetLabelUDB2NameCaption;
  std::function<void(const std::string&)> SetLabelUDB2NameHint;
  std::function<void(bool)> SetBitBtn1Enabled;
  std::function<int(const std::string& text, const std::string& caption, int flags)> MessageBox;
  std::function<void(std::exception_ptr error)> ShowException;
};
