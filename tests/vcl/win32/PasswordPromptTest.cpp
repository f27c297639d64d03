// The table password dialog from its DIALOGEX resource, answered as a user
// would: the password typed into its field, then Enter; or Esc.
#include <gtest/gtest.h>

#include "platform/vcl/win32/PasswordDialogIds.h"
#include "platform/vcl/win32/Win32PasswordPrompt.h"
#include "tests/vcl/win32/BoxWatcher.h"

namespace {

// The buffer holds 255 characters and the terminator; longer text is cut.
std::wstring TextOf(HWND box, int id) {
  wchar_t text[256] = {};
  GetDlgItemTextW(box, id, text, 256);
  return text;
}

TEST(PasswordPrompt, NamesTheTableAndReturnsWhatWasTyped) {
  std::wstring prompt;
  // The callback runs on the watcher's thread and writes prompt, which is read only after Join.
  BoxWatcher watcher(L"Kennwort erforderlich", [&](HWND box) {
    prompt = TextOf(box, IDC_PASSWORD_PROMPT);
    // The umlaut and the blank must survive the way from UTF-16 in the field to the UTF-8 string
    // returned.
    SetDlgItemTextW(box, IDC_PASSWORD_TEXT, L"Gr\u00fcn 42");
    BoxWatcher::PressKey(box, VK_RETURN);
  });
  const std::optional<std::string> password = win32ui::AskTablePassword("Etiketten_Jürgen.db");
  watcher.Join();
  ASSERT_TRUE(watcher.Found());
  EXPECT_EQ(prompt, L"Kennwort f\u00fcr die Tabelle \u201eEtiketten_J\u00fcrgen.db\u201c:");
  std::vector<std::wstring> labels;
  for (const auto& button : watcher.Buttons()) labels.push_back(button.text);
  EXPECT_EQ(labels, (std::vector<std::wstring>{L"OK", L"Abbrechen"}));
  ASSERT_TRUE(password.has_value());
  EXPECT_EQ(*password, "Grün 42");
}

TEST(PasswordPrompt, EscCancels) {
  BoxWatcher watcher(L"Kennwort erforderlich", [](HWND box) {
    // The field is filled before Esc, so the test shows that cancelling drops text already entered
    // and yields no value.
    SetDlgItemTextW(box, IDC_PASSWORD_TEXT, L"geheim");
    BoxWatcher::PressKey(box, VK_ESCAPE);
  });
  const std::optional<std::string> password = win32ui::AskTablePassword("userlabels.db");
  watcher.Join();
  // Without this check a box that never appeared could pass for a cancelled one.
  ASSERT_TRUE(watcher.Found());
  EXPECT_FALSE(password.has_value());
}

}  // namespace
