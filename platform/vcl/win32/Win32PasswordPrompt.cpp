/*
 * Runs a modal password dialog and returns what was typed as UTF-8. AskTablePassword keeps the
 * request on its stack and passes its address to the dialog, where DialogMessage reads the prompt
 * and writes the password. That is sound because DialogBoxParamW returns only once the dialog has
 * ended.
 */
#include "platform/vcl/win32/Win32PasswordPrompt.h"

#include "platform/db/TTable.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/win32/PasswordDialogIds.h"
#include "platform/vcl/win32/Win32Headers.h"
#include "platform/vcl/win32/Win32Text.h"

namespace win32ui {
namespace {

struct PasswordRequest {
  std::wstring prompt;
  std::wstring password;
};

INT_PTR DialogMessage(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  // Still null for messages that arrive before WM_INITDIALOG, which is why that case takes the
  // request from lparam.
  auto* request = reinterpret_cast<PasswordRequest*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      request = reinterpret_cast<PasswordRequest*>(lparam);
      SetDlgItemTextW(dialog, IDC_PASSWORD_PROMPT, request->prompt.c_str());
      return TRUE;  // the focus goes to the first control that takes it: the field
    case WM_COMMAND:
      if (LOWORD(wparam) == IDOK) {
        HWND field = GetDlgItem(dialog, IDC_PASSWORD_TEXT);
        // One character more than the text, for the terminating null: "abc" needs a buffer of 4,
        // and the resize to the returned count of 3 drops the null again.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(field)) + 1, L'\0');
        text.resize(static_cast<size_t>(GetWindowTextW(field, text.data(),
                                                       static_cast<int>(text.size()))));
        request->password = text;
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

INT_PTR CALLBACK PasswordDialogProcedure(HWND dialog, UINT message, WPARAM wparam,
                                         LPARAM lparam) {
  // FALSE, meaning not handled, stands if the handler assigns no result.
  INT_PTR result = FALSE;
  Application->Guard([&] { result = DialogMessage(dialog, message, wparam, lparam); });
  return result;
}

}  // namespace

std::optional<std::string> AskTablePassword(const std::string& table_name) {
  PasswordRequest request{Wide("Kennwort für die Tabelle „" + table_name + "“:"), {}};
  const INT_PTR answer = DialogBoxParamW(
      GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_TABLE_PASSWORD), GetActiveWindow(),
      PasswordDialogProcedure, reinterpret_cast<LPARAM>(&request));
  // A dialog that could not be opened counts as cancelled too. OK with an empty field gives an
  // empty string, not nullopt.
  if (answer != IDOK) return std::nullopt;
  return Utf8(request.password);
}

void InstallWin32PasswordPrompt() {
  TTable::SetPasswordPrompt([](const std::string& table_name, std::string* password) {
    std::optional<std::string> answer = AskTablePassword(table_name);
    // On cancel the caller's password is left untouched.
    if (!answer) return false;
    *password = *answer;
    return true;
  });
}

}  // namespace win32ui
