#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/TField.h"
#include "platform/messagebox/MessageBoxService.h"
#include "platform/vcl/qt/QtGridKey.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

constexpr int kRecords = 20;

constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;

// The key table itself runs against the grid's rules without Qt
// (tests/vcl/GridKeyTest.cpp); here Qt's keys must arrive as those keys.
TEST(GridKeyTranslation, QtKeysBecomeTheGridsKeys) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    GridKeyCode code;
    bool ctrl, shift, alt, types_text;
  } cases[] = {
      {Qt::Key_Up, kNone, "", GridKeyCode::kUp, false, false, false, false},
      {Qt::Key_Down, Qt::KeypadModifier, "", GridKeyCode::kDown, false, false, false, false},
      {Qt::Key_Tab, kShift, "", GridKeyCode::kTab, false, true, false, false},
      {Qt::Key_Backtab, kShift, "", GridKeyCode::kBacktab, false, true, false, false},
      {Qt::Key_PageUp, kCtrl, "", GridKeyCode::kPageUp, true, false, false, false},
      {Qt::Key_PageDown, kNone, "", GridKeyCode::kPageDown, false, false, false, false},
      {Qt::Key_Home, kNone, "", GridKeyCode::kHome, false, false, false, false},
      {Qt::Key_End, kCtrl, "", GridKeyCode::kEnd, true, false, false, false},
      {Qt::Key_Insert, Qt::KeypadModifier, "", GridKeyCode::kInsert, false, false, false, false},
      {Qt::Key_Delete, kCtrl, "", GridKeyCode::kDelete, true, false, false, false},
      {Qt::Key_F2, kNone, "", GridKeyCode::kF2, false, false, false, false},
      {Qt::Key_Return, kNone, "\r", GridKeyCode::kEnter, false, false, false, false},
      {Qt::Key_Enter, Qt::KeypadModifier, "\r", GridKeyCode::kEnter, false, false, false, false},
      {Qt::Key_Escape, kNone, "", GridKeyCode::kEscape, false, false, false, false},
      {Qt::Key_Backspace, kNone, "", GridKeyCode::kBackspace, false, false, false, false},
      {Qt::Key_X, kNone, "x", GridKeyCode::kOther, false, false, false, true},
      {Qt::Key_X, kCtrl, "\x18", GridKeyCode::kOther, true, false, false, false},
      {Qt::Key_Q, kCtrl | Qt::AltModifier, "@", GridKeyCode::kOther, true, false, true, true},
  };
  for (const Case& c : cases) {
    const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
    const GridKey key = ToGridKey(&event);
    SCOPED_TRACE(c.key);
    EXPECT_EQ(key.code, c.code);
    EXPECT_EQ(key.ctrl, c.ctrl);
    EXPECT_EQ(key.shift, c.shift);
    EXPECT_EQ(key.alt, c.alt);
    EXPECT_EQ(key.types_text, c.types_text);
  }
}

// What the widget adds to the rules: Tab reaches the grid before Qt's focus
// chain, a typed key goes on into the editor it opened, the view's current
// row follows the data set.
TEST_F(GridTest, KeysReachTheRulesThroughTheWidgetAndTheViewFollows) {
  OpenTable(Labels(kRecords));
  ShowForm();
  table_.MoveToDisplayRow(3);
  Press(Qt::Key_Tab);
  EXPECT_EQ(CurrentRow(), 4);
  EXPECT_EQ(ViewRow(), 4);
  Press(Qt::Key_Backtab, kShift);
  EXPECT_EQ(ViewRow(), 3);
  Press(Qt::Key_End);
  EXPECT_EQ(ViewRow(), kRecords - 1);
  EXPECT_TRUE(grid_->viewport()->rect().contains(grid_->RowRect(kRecords - 1)));
  Type("x");
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(QApplication::focusWidget(), grid_->InplaceEditor());
  EXPECT_EQ(EditorText(), "x");
  EXPECT_EQ(table_.State(), dsEdit);
  Press(Qt::Key_Up);  // from the editor: posts and moves
  EXPECT_EQ(ViewRow(), kRecords - 2);
  EXPECT_TRUE(FocusInGrid());
  EXPECT_TRUE(boxes_.shown().empty());
  std::vector<std::string> file = Labels(kRecords);
  file.back() = "x";
  std::sort(file.begin(), file.end());
  ExpectFile(file);
}

// The page keys depend on how many rows the grid shows.
TEST_F(GridTest, PageKeysMoveByTheRowsOnScreen) {
  OpenTable(Labels(kRecords));
  ShowForm();
  const int page = grid_->VisibleRowCount();
  ASSERT_GE(page, 3);
  ASSERT_LT(2 * page, kRecords) << "the table must be longer than two pages";
  struct Case {
    const char* what;
    int start;
    int key;
    Qt::KeyboardModifiers modifiers;
    int row;
  } cases[] = {
      {"Page Down", 2, Qt::Key_PageDown, kNone, 2 + page},
      {"Page Down near the end", kRecords - 2, Qt::Key_PageDown, kNone, kRecords - 1},
      {"Page Up", 2 + page, Qt::Key_PageUp, kNone, 2},
      {"Page Up near the start", 1, Qt::Key_PageUp, kNone, 0},
      // From the first record the view shows rows 0 .. page - 1.
      {"Ctrl+Page Down: bottommost row on screen", 0, Qt::Key_PageDown, kCtrl, page - 1},
      // Moving down to the last record scrolls it to the bottom of the view.
      {"Ctrl+Page Up: topmost row on screen", kRecords - 1, Qt::Key_PageUp, kCtrl, kRecords - page},
  };
  for (const Case& c : cases) {
    table_.First();
    table_.MoveToDisplayRow(c.start);
    Press(c.key, c.modifiers);
    EXPECT_EQ(CurrentRow(), c.row) << c.what;
    EXPECT_EQ(ViewRow(), c.row) << c.what;
    EXPECT_EQ(grid_->IndicatorMarkOf(c.row), IndicatorMark::kBrowse) << c.what;
  }
}

TEST_F(GridTest, AFailedPostKeepsTheRecordPendingAndShowsTheError) {
  OpenTable(Labels(6));
  ShowForm();
  table_.MoveToDisplayRow(3);
  Press(Qt::Key_F2);
  Type("Etikett 01");  // a key another record has
  Press(Qt::Key_Down);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_EQ(CurrentRow(), 3);
  EXPECT_EQ(grid_->IndicatorMarkOf(3), IndicatorMark::kEdit);
  EXPECT_EQ(EditorText(), "Etikett 01");
  ExpectFile(Labels(6));

  // The failure comes back with every move until the record is cancelled.
  Press(Qt::Key_Up);
  EXPECT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(CurrentRow(), 3);
  Press(Qt::Key_Escape);  // the text is the field's already: cancels the edit
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(CurrentName(), "Etikett 04");
  Press(Qt::Key_Up);
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_EQ(boxes_.shown().size(), 2u);
  ExpectFile(Labels(6));
}

TEST_F(GridTest, AGridOverAClosedTableShowsNothingAndIgnoresEveryKey) {
  ShowForm();
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_Up, kNone},     {Qt::Key_Down, kNone},   {Qt::Key_Tab, kNone},
              {Qt::Key_Tab, kShift},   {Qt::Key_PageUp, kNone}, {Qt::Key_PageDown, kCtrl},
              {Qt::Key_Home, kNone},   {Qt::Key_End, kCtrl},    {Qt::Key_Insert, kNone},
              {Qt::Key_Delete, kCtrl}, {Qt::Key_F2, kNone},     {Qt::Key_Return, kNone},
              {Qt::Key_Escape, kNone}, {Qt::Key_X, kNone},      {Qt::Key_Backspace, kNone}};
  for (const auto& k : keys) Press(k.key, k.modifiers);
  QTest::mouseClick(grid_->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(40, 8));
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(grid_->RowCount(), 0);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_TRUE(FocusInGrid());
  EXPECT_EQ(grid_->IndicatorMarkOf(0), IndicatorMark::kNone);

  // Opened, it shows the records at once; closed again, none.
  OpenTable(Labels(3));
  EXPECT_EQ(RowTexts(), Labels(3));
  EXPECT_EQ(grid_->IndicatorMarkOf(0), IndicatorMark::kBrowse);
  table_.Close();
  EXPECT_EQ(grid_->RowCount(), 0);
}

}  // namespace
}  // namespace gridtest
