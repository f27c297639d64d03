#pragma once

#include <optional>
#include <string>

namespace win32ui {

// Asks for the password of `table_name` in the modal dialog of
// PasswordDialog.rc; nullopt when the user cancels.
std::optional<std::string> AskTablePassword(const std::string& table_name);

// Lets the table layer ask for a table's password through AskTablePassword.
void InstallWin32PasswordPrompt();

}  // namespace win32ui
