// The form and its controls as Win32 windows: scaling by the monitor's DPI,
// centring, the label's tooltip, the glyph button and the focus after a box.
#include <gtest/gtest.h>

#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32FormControls.h"
#include "platform/vcl/win32/Win32MessageBoxService.h"
#include "platform/vcl/win32/Win32Text.h"
#include "tests/vcl/win32/BoxWatcher.h"

namespace {

using win32ui::Win32Form;

// Returns as soon as the queue is empty; it does not wait for messages that are still to come.
void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

SIZE ClientSize(HWND window) {
  RECT client{};
  GetClientRect(window, &client);
  return SIZE{client.right, client.bottom};
}

// A null source window means screen coordinates. The RECT is passed as two POINTs, its top left
// and bottom right corners, hence the count of 2.
RECT PlaceInParent(HWND control) {
  RECT place{};
  GetWindowRect(control, &place);
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&place), 2);
  return place;
}

// Plays the part of the system when a window moves to a monitor of another DPI. The suggested
// rectangle is just the window's current one, so a new size has to come from the form's own
// scaling.
void ChangeDpi(Win32Form& form, UINT dpi) {
  RECT suggested{};
  GetWindowRect(form.Handle(), &suggested);
  SendMessageW(form.Handle(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
               reinterpret_cast<LPARAM>(&suggested));
}

// The main window's form with its controls, as the program builds it.
struct TestForm : Win32Form {
  TestForm() : Win32Form(Form1Definition()) {}
  // Members are initialised in the order of declaration: the controls must be built before the
  // references below look them up by name.
  win32ui::Win32FormControls controls{*this, Form1Definition()};
  win32ui::Win32Label& wrapped = controls.Label("Label3");
  win32ui::Win32Label& path = controls.Label("LabelUDB2Name");
  win32ui::Win32Grid& upper = controls.Grid("DBGrid1");
  win32ui::Win32Grid& lower = controls.Grid("DBGrid2");
  win32ui::Win32GlyphButton& button = controls.Button("BitBtn1");
};

// Expected results in physical pixels: the size of the client area and the button's edges relative
// to it.
struct DpiCase {
  UINT dpi;
  SIZE client;
  RECT button;
};

class FormDpiTest : public testing::TestWithParam<DpiCase> {};

TEST_P(FormDpiTest, ScalesClientAreaAndControlsByTheMonitorsDpi) {
  TestForm form;
  const DpiCase& dpi_case = GetParam();
  ChangeDpi(form, dpi_case.dpi);
  EXPECT_EQ(form.Dpi(), dpi_case.dpi);
  const SIZE client = ClientSize(form.Handle());
  EXPECT_EQ(client.cx, dpi_case.client.cx);
  EXPECT_EQ(client.cy, dpi_case.client.cy);
  const RECT button = PlaceInParent(form.button.Handle());
  EXPECT_EQ(button.left, dpi_case.button.left);
  EXPECT_EQ(button.top, dpi_case.button.top);
  EXPECT_EQ(button.right, dpi_case.button.right);
  EXPECT_EQ(button.bottom, dpi_case.button.bottom);
  // The wrapped label keeps its scaled width; its font grows with the DPI.
  const RECT wrapped = PlaceInParent(form.wrapped.Handle());
  // MulDiv rounds to the nearest pixel: at 144 DPI 445 becomes 667.5 and so 668, at 120 DPI 556.25
  // becomes 556.
  EXPECT_EQ(wrapped.right - wrapped.left, MulDiv(445, static_cast<int>(dpi_case.dpi), 96));
  LOGFONTW font{};
  GetObjectW(form.Font(), sizeof font, &font);
  // A negative lfHeight asks for a character height instead of a cell height. 11 pixels at 96 DPI
  // become 13.75, rounded to 14, at 120 DPI.
  EXPECT_EQ(font.lfHeight, -MulDiv(11, static_cast<int>(dpi_case.dpi), 96));
  // The glyph's images grow with it.
  int glyph_width = 0;
  int glyph_height = 0;
  ImageList_GetIconSize(form.button.Images(), &glyph_width, &glyph_height);
  EXPECT_EQ(glyph_width, MulDiv(16, static_cast<int>(dpi_case.dpi), 96));
}

// The button's position and size are scaled and rounded separately. At 120 DPI left 201 becomes
// 251 and the width 89 becomes 111, so right is 362; scaling the right edge 290 directly would
// give 362.5 and so 363.
INSTANTIATE_TEST_SUITE_P(Resolutions, FormDpiTest,
                         testing::Values(DpiCase{96, {491, 404}, {201, 216, 290, 241}},
                                         DpiCase{120, {614, 505}, {251, 270, 362, 301}},
                                         DpiCase{144, {737, 606}, {302, 324, 436, 362}},
                                         DpiCase{168, {859, 707}, {352, 378, 508, 422}}));

TEST(FormWindow, HasASingleBorderWithMinimiseAndMaximiseButtons) {
  TestForm form;
  const LONG_PTR style = GetWindowLongPtrW(form.Handle(), GWL_STYLE);
  // Without WS_THICKFRAME the border cannot be dragged to resize the window, although it can still
  // be maximised.
  EXPECT_EQ(style & WS_THICKFRAME, 0);
  EXPECT_NE(style & WS_MINIMIZEBOX, 0);
  EXPECT_NE(style & WS_MAXIMIZEBOX, 0);
  EXPECT_NE(style & WS_SYSMENU, 0);
  wchar_t title[64] = {};
  GetWindowTextW(form.Handle(), title, 64);
  EXPECT_STREQ(title, L"Etikettenformat-Import Pelora 6.5");
}

TEST(FormShow, RunsTheShowHandlerWhileTheWindowIsStillHidden) {
  TestForm form;
  // Starts as true so that the test also fails when the handler is never called.
  bool visible_in_handler = true;
  form.OnShow = [&] { visible_in_handler = IsWindowVisible(form.Handle()) != FALSE; };
  form.ShowWithCommand(ShowCommand::kNormal);
  EXPECT_FALSE(visible_in_handler);
  EXPECT_TRUE(IsWindowVisible(form.Handle()));
}

TEST(FormShow, MinimisedStartWaitsWithTheShowHandlerUntilRestored) {
  TestForm form;
  int shows = 0;
  form.OnShow = [&] { ++shows; };
  form.ShowWithCommand(ShowCommand::kMinNoActive);
  PumpMessages();
  EXPECT_EQ(shows, 0);
  EXPECT_TRUE(IsIconic(form.Handle()));
  // The command the system menu sends for Restore; the handler held back at the start must run
  // now, and only once.
  SendMessageW(form.Handle(), WM_SYSCOMMAND, SC_RESTORE, 0);
  PumpMessages();
  EXPECT_EQ(shows, 1);
  EXPECT_FALSE(IsIconic(form.Handle()));
}

TEST(LabelAutoSize, FollowsTheCaptionAndWrapsWithinItsWidth) {
  TestForm form;
  const RECT first = PlaceInParent(form.path.Handle());
  form.path.SetCaption("C:\\Programme\\Ein sehr langer Ordnername\\userlabels2.db");
  const RECT longer = PlaceInParent(form.path.Handle());
  EXPECT_GT(longer.right - longer.left, first.right - first.left);
  // An unchanged height shows that the longer caption widened the label instead of wrapping.
  EXPECT_EQ(longer.bottom - longer.top, first.bottom - first.top);

  const RECT wrapped = PlaceInParent(form.wrapped.Handle());
  EXPECT_EQ(wrapped.right - wrapped.left, 445);
  // The height of the other label, which has one line, serves as the measure of a line here.
  EXPECT_GE(wrapped.bottom - wrapped.top, 2 * (first.bottom - first.top));
}

// The tooltip control finds a tool by the pair of hwnd and uId, so both must match those it was
// registered with: the form's window and the label's handle. The text stays empty if nothing is
// written to the buffer.
std::wstring TooltipText(HWND tooltip, HWND parent, HWND tool) {
  wchar_t text[256] = {};
  TOOLINFOW info{};
  info.cbSize = sizeof info;
  info.hwnd = parent;
  info.uId = reinterpret_cast<UINT_PTR>(tool);
  info.lpszText = text;
  SendMessageW(tooltip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&info));
  return text;
}

TEST(LabelHint, ShowsAsTooltipOnlyWhileNotEmptyAndOnlyWhereShowHintIsOn) {
  TestForm form;
  EXPECT_EQ(form.path.Tooltip(), nullptr);
  form.path.SetHint("C:\\Pelora\\Profil\\userlabels2.db");
  HWND tooltip = form.path.Tooltip();
  ASSERT_NE(tooltip, nullptr);
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(TooltipText(tooltip, form.Handle(), form.path.Handle()),
            L"C:\\Pelora\\Profil\\userlabels2.db");
  // A second hint must replace the text of the registered tool, not add another: the count stays
  // 1. An empty hint then removes the tool, while the tooltip window remains and can still be
  // asked for its count.
  form.path.SetHint("D:\\Größe\\userlabels2.db");
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 1);
  EXPECT_EQ(TooltipText(tooltip, form.Handle(), form.path.Handle()),
            L"D:\\Gr\u00f6\u00dfe\\userlabels2.db");
  form.path.SetHint("");
  EXPECT_EQ(SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0), 0);

  form.wrapped.SetHint("Kein Hinweis: ShowHint ist aus");
  EXPECT_EQ(form.wrapped.Tooltip(), nullptr);
}

TEST(GlyphButton, EnterAndSpacePressItAndTabFollowsTheTabOrder) {
  TestForm form;
  // The button starts disabled, and a disabled window would get neither the focus nor the keys.
  form.button.SetEnabled(true);
  int clicks = 0;
  form.button.OnClick = [&] { ++clicks; };
  form.ShowWithCommand(ShowCommand::kNormal);
  SetForegroundWindow(form.Handle());
  SetFocus(form.button.Handle());
  PumpMessages();
  ASSERT_EQ(GetFocus(), form.button.Handle());

  SendMessageW(form.button.Handle(), WM_KEYDOWN, VK_RETURN, 1);
  PumpMessages();
  EXPECT_EQ(clicks, 1);
  // Space is sent as a full press and release, since a Win32 button clicks when Space is let go;
  // Enter above has to click on the key going down.
  SendMessageW(form.button.Handle(), WM_KEYDOWN, VK_SPACE, 1);
  SendMessageW(form.button.Handle(), WM_KEYUP, VK_SPACE, 0xC0000001);
  PumpMessages();
  EXPECT_EQ(clicks, 2);

  // The form's tab order: the upper grid (0), the lower one (1), the button (2).
  SendMessageW(form.button.Handle(), WM_KEYDOWN, VK_TAB, 1);
  // The button is last in the order, so Tab wraps round to the first control.
  EXPECT_EQ(GetFocus(), form.upper.Handle());
  SetFocus(form.button.Handle());
  // GetKeyState brings this thread's key table up to date before GetKeyboardState copies it.
  GetKeyState(0);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  // The high bit marks a key as down. Shift is set in the thread's key table because a sent
  // WM_KEYDOWN carries no modifiers; Tab then has to go back from 2 to 1.
  keys[VK_SHIFT] = 0x80;
  SetKeyboardState(keys);
  SendMessageW(form.button.Handle(), WM_KEYDOWN, VK_TAB, 1);
  // SendMessageW has returned by now, so Tab is already handled and Shift can be let go before it
  // affects later input.
  keys[VK_SHIFT] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(GetFocus(), form.lower.Handle());
}

TEST(GlyphButton, StartsDisabledAndTakesNoClickThen) {
  TestForm form;
  int clicks = 0;
  form.button.OnClick = [&] { ++clicks; };
  EXPECT_FALSE(form.button.Enabled());
  EXPECT_EQ(ImageList_GetImageCount(form.button.Images()), 6);
  SendMessageW(form.button.Handle(), BM_CLICK, 0, 0);
  PumpMessages();
  EXPECT_EQ(clicks, 0);
}

TEST(FormFocus, ReturnsToTheControlThatHadItAfterABox) {
  TestForm form;
  form.ActiveControl = &form.upper;
  form.ShowWithCommand(ShowCommand::kNormal);
  SetForegroundWindow(form.Handle());
  PumpMessages();
  EXPECT_EQ(GetFocus(), form.upper.Handle());
  // Moves the focus away from ActiveControl, so that a form which merely focused that control
  // again after the box would fail.
  SetFocus(form.lower.Handle());
  ASSERT_EQ(GetFocus(), form.lower.Handle());

  win32ui::Win32MessageBoxService service;
  // The watcher must be running before Show, which blocks this thread until the box is answered.
  BoxWatcher watcher(L"Fokusprobe", [](HWND box) { BoxWatcher::PressKey(box, VK_RETURN); });
  service.Show("Nach dem Schließen hat das untere Gitter den Fokus wieder.", "Fokusprobe",
               MB_OK);
  watcher.Join();
  PumpMessages();
  EXPECT_EQ(GetFocus(), form.lower.Handle());
}

}  // namespace
