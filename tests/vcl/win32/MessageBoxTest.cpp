// The application's message box as the user sees it: a real MessageBoxW,
// its buttons read back from the box's child windows, answered by keys.
#include <gtest/gtest.h>

#include "platform/vcl/win32/Win32MessageBoxService.h"
#include "platform/vcl/win32/Win32Text.h"
#include "tests/vcl/win32/BoxWatcher.h"

namespace {

struct BoxCase {
  const char* name;
  int flags;
  std::vector<std::wstring> labels;  // in the box's order of buttons
  std::function<void(HWND)> answer;
  int expected;
};

std::ostream& operator<<(std::ostream& out, const BoxCase& box_case) {
  return out << box_case.name;
}

class MessageBoxTest : public testing::TestWithParam<BoxCase> {};

TEST_P(MessageBoxTest, ShowsGermanButtonsAndReturnsTheAnswerOfAKey) {
  const BoxCase& box_case = GetParam();
  // The caption carries an umlaut: UTF-8 text must reach the box intact.
  const std::string caption = std::string("Bestätigung ") + box_case.name;
  win32ui::Win32MessageBoxService service;
  BoxWatcher watcher(win32ui::Wide(caption), box_case.answer);
  const int answer = service.Show("Erste Zeile\rzweite Zeile", caption, box_case.flags);
  watcher.Join();

  ASSERT_TRUE(watcher.Found());
  std::vector<std::wstring> labels;
  for (const auto& button : watcher.Buttons()) labels.push_back(button.text);
  EXPECT_EQ(labels, box_case.labels);
  EXPECT_EQ(answer, box_case.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, MessageBoxTest,
    testing::Values(
        BoxCase{"JaNeinEnter", MB_YESNO | MB_ICONQUESTION, {L"&Ja", L"&Nein"},
                [](HWND box) { BoxWatcher::PressKey(box, VK_RETURN); }, IDYES},
        BoxCase{"JaNeinDefaultNein", MB_YESNO | MB_DEFBUTTON2, {L"&Ja", L"&Nein"},
                [](HWND box) { BoxWatcher::PressKey(box, VK_RETURN); }, IDNO},
        BoxCase{"JaNeinAccelerator", MB_YESNO | MB_DEFBUTTON2, {L"&Ja", L"&Nein"},
                [](HWND box) { BoxWatcher::TypeCharacter(box, L'j'); }, IDYES},
        // Esc in a box without a Cancel button: the system may report
        // IDCANCEL, which means "Nein".
        BoxCase{"JaNeinEsc", MB_YESNO, {L"&Ja", L"&Nein"},
                [](HWND box) { BoxWatcher::PressKey(box, VK_ESCAPE); }, IDNO},
        BoxCase{"JaNeinClosed", MB_YESNO, {L"&Ja", L"&Nein"},
                [](HWND box) { PostMessageW(box, WM_CLOSE, 0, 0); }, IDNO},
        BoxCase{"OkAbbrechenEsc", MB_OKCANCEL | MB_ICONQUESTION, {L"OK", L"Abbrechen"},
                [](HWND box) { BoxWatcher::PressKey(box, VK_ESCAPE); }, IDCANCEL},
        BoxCase{"OkAbbrechenEnter", MB_OKCANCEL | MB_ICONQUESTION, {L"OK", L"Abbrechen"},
                [](HWND box) { BoxWatcher::PressKey(box, VK_RETURN); }, IDOK},
        BoxCase{"OkEsc", MB_OK | MB_ICONERROR, {L"OK"},
                [](HWND box) { BoxWatcher::PressKey(box, VK_ESCAPE); }, IDOK}),
    [](const testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST(MessageBoxText, LinesJoinedByCarriageReturnsBreakAtCrLf) {
  EXPECT_EQ(win32ui::WideLines("eins\rzwei\r\rvier"), L"eins\r\nzwei\r\n\r\nvier");
  EXPECT_EQ(win32ui::WideLines("schon\r\ngetrennt\r"), L"schon\r\ngetrennt\r\n");
  EXPECT_EQ(win32ui::WideLines("Größe"), L"Gr\u00f6\u00dfe");
}

}  // namespace
