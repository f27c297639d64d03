#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/TField.h"
#include "platform/messagebox/MessageBoxService.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

constexpr int kRecords = 20;

// "Etikett 01" is row 0.
std::string L(int number) {
  return Labels(kRecords).at(static_cast<size_t>(number - 1));
}

std::vector<std::string> FileWith(const std::string& added, const std::string& removed = "") {
  std::vector<std::string> names;
  for (const std::string& name : Labels(kRecords)) {
    if (name != removed) names.push_back(name);
  }
  names.push_back(added);
  std::sort(names.begin(), names.end());
  return names;
}

// Start states, reached through the table layer and the grid's own keys.
using Start = std::function<void(GridTest&)>;

Start Browse(int row) {
  return [row](GridTest& t) { t.table_.MoveToDisplayRow(row); };
}
Start Appended() {
  return [](GridTest& t) {
    t.table_.Last();
    t.table_.Append();
  };
}
Start Inserted(int row, const std::string& name = "") {
  return [row, name](GridTest& t) {
    t.table_.MoveToDisplayRow(row);
    t.table_.Insert();
    // What an import leaves: a pending record with values in it.
    if (!name.empty()) t.table_.FieldByName("Name")->SetAsString(name);
  };
}
Start Typed(int row, const QString& text) {
  return [row, text](GridTest& t) {
    t.table_.MoveToDisplayRow(row);
    t.Press(Qt::Key_F2);
    t.Type(text);
  };
}
Start Stored(int row, const QString& text) {
  return [row, text](GridTest& t) {
    Typed(row, text)(t);
    t.Press(Qt::Key_Return);
  };
}

struct KeyCase {
  const char* name;
  Start start;
  int key;
  Qt::KeyboardModifiers modifiers;
  // Afterwards:
  TDataSetState state;
  int row;  // current display row
  IndicatorMark mark;
  int rows;             // rows the grid shows
  std::string shown;    // the current row's text in the grid
  bool editor = false;  // the cell editor is open
  QString editor_text = QString();
  std::vector<std::string> file = {};  // empty: as it was created
};

constexpr auto kNone = Qt::NoModifier;
constexpr auto kShift = Qt::ShiftModifier;
constexpr auto kCtrl = Qt::ControlModifier;
constexpr auto B = IndicatorMark::kBrowse;
constexpr auto E = IndicatorMark::kEdit;
constexpr auto N = IndicatorMark::kInsert;

const KeyCase kKeyCases[] = {
    {"UpMovesToThePreviousRecord", Browse(3), Qt::Key_Up, kNone, dsBrowse, 2, B, 20, L(3)},
    {"UpOnTheFirstRecordStays", Browse(0), Qt::Key_Up, kNone, dsBrowse, 0, B, 20, L(1)},
    {"ShiftTabMovesToThePreviousRecord", Browse(3), Qt::Key_Tab, kShift, dsBrowse, 2, B, 20, L(3)},
    {"DownMovesToTheNextRecord", Browse(3), Qt::Key_Down, kNone, dsBrowse, 4, B, 20, L(5)},
    {"TabMovesToTheNextRecord", Browse(3), Qt::Key_Tab, kNone, dsBrowse, 4, B, 20, L(5)},
    {"DownOnTheLastRecordAppends", Browse(19), Qt::Key_Down, kNone, dsInsert, 20, N, 21, ""},
    {"TabOnTheLastRecordAppends", Browse(19), Qt::Key_Tab, kNone, dsInsert, 20, N, 21, ""},
    {"DownOnAnUnchangedAppendedRecordDoesNothing", Appended(), Qt::Key_Down, kNone, dsInsert, 20, N,
     21, ""},
    {"UpDiscardsAnUnchangedAppendedRecord", Appended(), Qt::Key_Up, kNone, dsBrowse, 19, B, 20,
     L(20)},
    {"ShiftTabDiscardsAnUnchangedAppendedRecord", Appended(), Qt::Key_Tab, kShift, dsBrowse, 19, B,
     20, L(20)},
    {"UpDiscardsAnUnchangedInsertedRecordForTheOneAbove", Inserted(3), Qt::Key_Up, kNone, dsBrowse,
     2, B, 20, L(3)},
    {"DownDiscardsAnUnchangedInsertedRecordForTheOneBelow", Inserted(3), Qt::Key_Down, kNone,
     dsBrowse, 3, B, 20, L(4)},
    {"UpOnAnUnchangedRecordInsertedAtTheTop", Inserted(0), Qt::Key_Up, kNone, dsBrowse, 0, B, 20,
     L(1)},
    {"UpPostsAChangedNewRecordFirst", Inserted(3, "Etikett 03a"), Qt::Key_Up, kNone, dsBrowse, 2, B,
     21, L(3), false, "", FileWith("Etikett 03a")},
    {"DownPostsAChangedNewRecordFirst", Inserted(3, "Etikett 03a"), Qt::Key_Down, kNone, dsBrowse,
     4, B, 21, L(4), false, "", FileWith("Etikett 03a")},
    {"DownPostsTheTypedNameAndTheEditorFollows", Typed(3, "Etikett 04a"), Qt::Key_Down, kNone,
     dsBrowse, 4, B, 20, L(5), true, "Etikett 05", FileWith("Etikett 04a", L(4))},
    {"DownAfterRenamingTheLastRecordAppends", Typed(19, "Etikett 21"), Qt::Key_Down, kNone,
     dsInsert, 20, N, 21, "", true, "", FileWith("Etikett 21", L(20))},
    {"InsInsertsBeforeTheCurrentRecord", Browse(3), Qt::Key_Insert, kNone, dsInsert, 3, N, 21, ""},
    {"HomeGoesToTheFirstRecord", Browse(10), Qt::Key_Home, kNone, dsBrowse, 0, B, 20, L(1)},
    {"CtrlHomeGoesToTheFirstRecord", Browse(10), Qt::Key_Home, kCtrl, dsBrowse, 0, B, 20, L(1)},
    {"EndGoesToTheLastRecord", Browse(10), Qt::Key_End, kNone, dsBrowse, 19, B, 20, L(20)},
    {"CtrlEndGoesToTheLastRecord", Browse(10), Qt::Key_End, kCtrl, dsBrowse, 19, B, 20, L(20)},
    {"F2OpensTheEditorWithoutEditing", Browse(3), Qt::Key_F2, kNone, dsBrowse, 3, B, 20, L(4), true,
     "Etikett 04"},
    {"EnterOpensTheEditor", Browse(3), Qt::Key_Return, kNone, dsBrowse, 3, B, 20, L(4), true,
     "Etikett 04"},
    {"EnterStoresTheTextWithoutPosting", Typed(3, "Neu"), Qt::Key_Return, kNone, dsEdit, 3, E, 20,
     "Neu"},
    {"EscRestoresAChangedText", Typed(3, "Neu"), Qt::Key_Escape, kNone, dsEdit, 3, E, 20, L(4)},
    {"EscCancelsAnEditWhoseTextWasStored", Stored(3, "Neu"), Qt::Key_Escape, kNone, dsBrowse, 3, B,
     20, L(4)},
    {"EscDiscardsAnUnchangedAppendedRecord", Appended(), Qt::Key_Escape, kNone, dsBrowse, 19, B, 20,
     L(20)},
    {"EscDiscardsAnUnchangedNewRecord", Inserted(3), Qt::Key_Escape, kNone, dsBrowse, 3, B, 20,
     L(4)},
    {"EscDiscardsAPendingRecordWithValues", Inserted(3, "Import"), Qt::Key_Escape, kNone, dsBrowse,
     3, B, 20, L(4)},
    {"ACharacterOpensTheEditorAndReplacesTheText", Browse(3), Qt::Key_X, kNone, dsEdit, 3, E, 20,
     L(4), true, "x"},
    {"BackspaceOpensTheEditorAndDeletesTheText", Browse(3), Qt::Key_Backspace, kNone, dsEdit, 3, E,
     20, L(4), true, ""},
};

class GridKeys : public GridTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeys, HaveTheirEffect) {
  const KeyCase& c = GetParam();
  OpenTable(Labels(kRecords));
  ShowForm();
  c.start(*this);
  Press(c.key, c.modifiers);

  for (const auto& box : boxes_.shown()) ADD_FAILURE() << "box: " << box.text;
  EXPECT_EQ(table_.State(), c.state);
  EXPECT_EQ(CurrentRow(), c.row);
  EXPECT_EQ(ViewRow(), c.row) << "the view follows the data set";
  EXPECT_EQ(grid_->IndicatorMarkOf(c.row), c.mark);
  EXPECT_EQ(grid_->RowCount(), c.rows);
  EXPECT_EQ(ShownText(c.row), c.shown);
  EXPECT_TRUE(
      grid_->viewport()->rect().contains(grid_->RowRect(c.row)))
      << "the current row is on screen";
  EXPECT_EQ(grid_->EditorMode(), c.editor);
  if (c.editor) {
    EXPECT_EQ(EditorText(), c.editor_text);
  }
  EXPECT_TRUE(FocusInGrid());
  ExpectFile(c.file.empty() ? Labels(kRecords) : c.file);
}

INSTANTIATE_TEST_SUITE_P(KeyTable, GridKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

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
