// The grid's window over a real label table: the rows the window core hands
// it drawn into the grid's pixels, keys and characters reaching the core
// through the system's messages, and the editor laid over the current cell.
#include <gtest/gtest.h>

#include "labeltables/LabelTables.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/vcl/Form1Definition.h"
#include "platform/vcl/win32/Win32Form.h"
#include "platform/vcl/win32/Win32FormControls.h"
#include "platform/vcl/win32/Win32Text.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/support/TestPaths.h"

namespace {

using testsupport::LabelType;

void PumpMessages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// The grid drawn into a bitmap of its client area, as WM_PAINT draws it.
class GridPicture {
 public:
  explicit GridPicture(HWND grid) {
    GetClientRect(grid, &client_);
    HDC screen = GetDC(nullptr);
    context_ = CreateCompatibleDC(screen);
    bitmap_ = CreateCompatibleBitmap(screen, client_.right, client_.bottom);
    ReleaseDC(nullptr, screen);
    old_ = SelectObject(context_, bitmap_);
    SendMessageW(grid, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(context_), PRF_CLIENT);
  }
  ~GridPicture() {
    SelectObject(context_, old_);
    DeleteObject(bitmap_);
    DeleteDC(context_);
  }
  // How many pixels of `area` are not `background`.
  int InkIn(const RECT& area, COLORREF background) const {
    int ink = 0;
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) ink += GetPixel(context_, x, y) != background;
    }
    return ink;
  }
  COLORREF At(int x, int y) const { return GetPixel(context_, x, y); }

 private:
  RECT client_{};
  HDC context_;
  HBITMAP bitmap_;
  HGDIOBJ old_;
};

class Win32GridTest : public testing::Test {
 protected:
  void SetUp() override {
    const std::string path = (directory_ / "userlabels.db").string();
    testsupport::CreateLabelTable(path, testsupport::LabelTableSpec(), Labels());
    SetUpSourceTable(table_);
    table_.SetTableName(path);
    source_.SetDataSet(&table_);
    grid_.Controller().SetDataSource(&source_);
    table_.Open();
    form_.ShowWithCommand(ShowCommand::kNormal);
    SetForegroundWindow(form_.Handle());
    SetFocus(grid_.Handle());
    PumpMessages();
  }
  void TearDown() override { source_.SetDataSet(nullptr); }
  virtual std::vector<LabelType> Labels() const {
    return {LabelType{"Adressetikett"}, LabelType{"Briefmarke"}, LabelType{"CD-Hülle"}};
  }

  // The cell of window row `r`, inside its lines.
  RECT Cell(int r) const {
    const int height = grid_.RowHeight();
    RECT cell{12 + 1, height * (r + 1) + 1, 12 + 439 - 1, height * (r + 2) - 2};
    return cell;
  }

  void Key(HWND target, WPARAM key) {
    SendMessageW(target, WM_KEYDOWN, key, 1);
    SendMessageW(target, WM_KEYUP, key, 0xC0000001);
    PumpMessages();
  }

  testsupport::TempDir directory_;
  TTable table_{"Table1"};
  TDataSource source_;
  win32ui::Win32Form form_{Form1Definition()};
  win32ui::Win32FormControls controls_{form_, Form1Definition()};
  win32ui::Win32Grid& grid_ = controls_.Grid("DBGrid1");
};

TEST_F(Win32GridTest, DrawsTheCoresRowsWithTheCurrentOneMarkedAndHighlighted) {
  ASSERT_EQ(grid_.FirstRow(), 0);
  GridPicture picture(grid_.Handle());
  const COLORREF window = GetSysColor(COLOR_WINDOW);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  // The current record: highlighted cell, a mark in the indicator column.
  EXPECT_EQ(picture.At(Cell(0).right - 3, Cell(0).top + 2), highlight);
  const int height = grid_.RowHeight();
  EXPECT_GT(picture.InkIn(RECT{2, height + 2, 10, 2 * height - 2}, GetSysColor(COLOR_BTNFACE)), 0);
  EXPECT_EQ(picture.InkIn(RECT{2, 2 * height + 2, 10, 3 * height - 2},
                          GetSysColor(COLOR_BTNFACE)), 0);
  // The other records' texts on the window colour; nothing below the last.
  EXPECT_GT(picture.InkIn(Cell(1), window), 0);
  EXPECT_GT(picture.InkIn(Cell(2), window), 0);
  EXPECT_EQ(picture.InkIn(Cell(3), window), 0);
}

TEST_F(Win32GridTest, KeysAndCharactersReachTheCoreThroughTheSystemsMessages) {
  Key(grid_.Handle(), VK_DOWN);
  EXPECT_EQ(grid_.Controller().CurrentRow(), 1);

  // A typed character opens the editor over the current cell and replaces
  // its text, which puts the table into edit mode.
  SendMessageW(grid_.Handle(), WM_CHAR, L'Z', 1);
  PumpMessages();
  ASSERT_TRUE(IsWindowVisible(grid_.Editor()));
  EXPECT_EQ(GetFocus(), grid_.Editor());
  EXPECT_EQ(grid_.EditorText(), "Z");
  EXPECT_EQ(table_.State(), dsEdit);
  RECT editor{};
  GetWindowRect(grid_.Editor(), &editor);
  MapWindowPoints(nullptr, grid_.Handle(), reinterpret_cast<POINT*>(&editor), 2);
  EXPECT_GE(editor.top, Cell(1).top - 1);
  EXPECT_LE(editor.bottom, Cell(1).bottom + 2);

  // Esc in the editor belongs to the grid: the typed text goes, then the
  // edit of the record.
  Key(grid_.Editor(), VK_ESCAPE);
  Key(GetFocus(), VK_ESCAPE);
  EXPECT_FALSE(IsWindowVisible(grid_.Editor()));
  EXPECT_EQ(table_.FieldByName("Name")->AsString(), "Briefmarke");
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(GetFocus(), grid_.Handle());
}

TEST_F(Win32GridTest, ACharacterTheTableCannotHoldIsRefusedBeforeTheEditStarts) {
  Key(grid_.Handle(), VK_F2);
  ASSERT_TRUE(IsWindowVisible(grid_.Editor()));
  SendMessageW(grid_.Editor(), WM_CHAR, 0x4E2D, 1);  // a CJK character: not in code page 1252
  PumpMessages();
  EXPECT_EQ(grid_.EditorText(), "Adressetikett");
  EXPECT_EQ(table_.State(), dsBrowse);
  SendMessageW(grid_.Editor(), WM_CHAR, L'\u00e4', 1);  // "ä" is
  PumpMessages();
  EXPECT_EQ(grid_.EditorText(), "ä");
  EXPECT_EQ(table_.State(), dsEdit);
}

TEST_F(Win32GridTest, APressOnARowMakesItCurrent) {
  const RECT cell = Cell(2);
  SendMessageW(grid_.Handle(), WM_LBUTTONDOWN, MK_LBUTTON,
               MAKELPARAM(cell.left + 20, cell.top + 3));
  SendMessageW(grid_.Handle(), WM_LBUTTONUP, 0, MAKELPARAM(cell.left + 20, cell.top + 3));
  PumpMessages();
  EXPECT_EQ(grid_.Controller().CurrentRow(), 2);
}

// More rows than the grid shows, for its scroll bar.
class Win32GridScrollTest : public Win32GridTest {
 protected:
  static constexpr int kRows = 40;
  std::vector<LabelType> Labels() const override {
    std::vector<LabelType> labels;
    for (int i = 0; i < kRows; ++i) labels.push_back(LabelType{"Etikett " + std::to_string(100 + i)});
    return labels;
  }
};

TEST_F(Win32GridScrollTest, TheScrollBarsRequestsMoveTheRowsShown) {
  const int page = grid_.VisibleRowCount();
  ASSERT_GT(page, 2);
  ASSERT_LT(page, kRows / 2);
  struct Step {
    WORD request;
    int64_t first_row;  // after the request
  };
  const Step steps[] = {
      {SB_LINEUP, 0},          {SB_LINEDOWN, 1},           {SB_LINEDOWN, 2},
      {SB_PAGEDOWN, 2 + page}, {SB_ENDSCROLL, 2 + page},   {SB_PAGEUP, 2},
      {SB_PAGEUP, 0},          {SB_BOTTOM, kRows - page},  {SB_LINEDOWN, kRows - page},
      {SB_TOP, 0},
  };
  for (const Step& step : steps) {
    SendMessageW(grid_.Handle(), WM_VSCROLL, MAKEWPARAM(step.request, 0), 0);
    PumpMessages();
    EXPECT_EQ(grid_.FirstRow(), step.first_row) << "request " << step.request;
  }
}

}  // namespace
