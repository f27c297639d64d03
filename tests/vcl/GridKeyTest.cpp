/*
 * Checks what each key does to the table, the grid and the file, with the fake view in place of a
 * window. Most cases are rows of one table: a start state, a key, and everything that must hold
 * afterwards, run by a single parameterised test. The separate tests below cover what does not fit
 * that shape: paging, a grid without its Tab handling, which keys an open editor gives up, and
 * closed or empty tables.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/TField.h"
#include "platform/messagebox/MessageBoxService.h"
#include "tests/vcl/GridControllerFixture.h"

namespace gridcore {
namespace {

// More than the six rows the fake view shows, so that Home, End and the page keys have to scroll.
constexpr int kRecords = 20;

// "Etikett 01" is row 0.
std::string L(int number) {
  return Labels(kRecords).at(static_cast<size_t>(number - 1));
}

// Sorted because ExpectFile compares in order. FileWith("Etikett 04a", L(4)) gives 20 names, with
// "Etikett 04a" between "Etikett 03" and "Etikett 05".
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
using Start = std::function<void(GridControllerTest&)>;

// The arguments are captured by value here and in the other start states, since the functions sit
// in a static table and run long after these calls have returned.
Start Browse(int row) {
  return [row](GridControllerTest& t) { t.table_.MoveToDisplayRow(row); };
}
Start Appended() {
  return [](GridControllerTest& t) {
    t.table_.Last();
    t.table_.Append();
  };
}
// The pending record takes display row `row` and the record that was there moves down by one:
// after Inserted(3), row 3 is the new record and L(4) is in row 4.
Start Inserted(int row, const std::string& name = "") {
  return [row, name](GridControllerTest& t) {
    t.table_.MoveToDisplayRow(row);
    t.table_.Insert();
    // What an import leaves: a pending record with values in it.
    if (!name.empty()) t.table_.FieldByName("Name")->SetAsString(name);
  };
}
// F2 loads the editor with all its text selected, so the first typed character replaces the old
// name: Typed(3, "Neu") leaves "Neu" in the editor, not "Etikett 04Neu". Pressing keys needs the
// focus, so ShowForm must come first.
Start Typed(int row, const std::string& text) {
  return [row, text](GridControllerTest& t) {
    t.table_.MoveToDisplayRow(row);
    t.Press(GridKeyCode::kF2);
    t.Type(text);
  };
}
// Enter moves the text into the field and closes the editor but does not post, so the table is
// left in dsEdit.
Start Stored(int row, const std::string& text) {
  return [row, text](GridControllerTest& t) {
    Typed(row, text)(t);
    t.Press(GridKeyCode::kEnter);
  };
}

struct Key {
  GridKeyCode code;
  bool ctrl = false;
  bool shift = false;
  // Not 0 sends the case through Type, and `code` is then not used.
  char typed = 0;  // a key that types this character
};
constexpr Key K(GridKeyCode code) {
  return {code};
}
constexpr Key Ctrl(GridKeyCode code) {
  return {code, true};
}
constexpr Key Shift(GridKeyCode code) {
  return {code, false, true};
}
constexpr Key Char(char c) {
  return {GridKeyCode::kOther, false, false, c};
}

struct KeyCase {
  const char* name;
  Start start;
  Key key;
  // Afterwards:
  TDataSetState state;
  int row;  // current display row
  IndicatorMark mark;
  // A pending new record counts, so 20 records and one insert make 21.
  int rows;             // rows the grid shows
  // This is the record's own text, which lags behind an open editor: after typing 'x' over
  // "Etikett 04" it is still "Etikett 04", while editor_text is "x".
  std::string shown;    // the current row's text in the grid
  bool editor = false;  // the cell editor is open
  std::string editor_text = "";
  std::vector<std::string> file = {};  // empty: as it was created
};

using C = GridKeyCode;
constexpr auto B = IndicatorMark::kBrowse;
constexpr auto E = IndicatorMark::kEdit;
constexpr auto N = IndicatorMark::kInsert;

// Rows count from 0 and labels from 1, so row 3 holds L(4). Leaving an unchanged new record
// discards it: Down from Inserted(3) ends on row 3, where L(4) has moved back up. With a value in
// it the record is posted instead: "Etikett 03a" sorts into row 3 and stays, so Down ends on row
// 4, again on L(4), and the grid shows 21 rows. Cases that end in dsInsert or dsEdit without a
// file list also prove that nothing was written yet.
const KeyCase kKeyCases[] = {
    {"UpMovesToThePreviousRecord", Browse(3), K(C::kUp), dsBrowse, 2, B, 20, L(3)},
    {"UpOnTheFirstRecordStays", Browse(0), K(C::kUp), dsBrowse, 0, B, 20, L(1)},
    {"ShiftTabMovesToThePreviousRecord", Browse(3), Shift(C::kTab), dsBrowse, 2, B, 20, L(3)},
    {"BacktabMovesToThePreviousRecord", Browse(3), K(C::kBacktab), dsBrowse, 2, B, 20, L(3)},
    {"DownMovesToTheNextRecord", Browse(3), K(C::kDown), dsBrowse, 4, B, 20, L(5)},
    {"TabMovesToTheNextRecord", Browse(3), K(C::kTab), dsBrowse, 4, B, 20, L(5)},
    {"DownOnTheLastRecordAppends", Browse(19), K(C::kDown), dsInsert, 20, N, 21, ""},
    {"TabOnTheLastRecordAppends", Browse(19), K(C::kTab), dsInsert, 20, N, 21, ""},
    {"DownOnAnUnchangedAppendedRecordDoesNothing", Appended(), K(C::kDown), dsInsert, 20, N, 21,
     ""},
    {"UpDiscardsAnUnchangedAppendedRecord", Appended(), K(C::kUp), dsBrowse, 19, B, 20, L(20)},
    {"ShiftTabDiscardsAnUnchangedAppendedRecord", Appended(), Shift(C::kTab), dsBrowse, 19, B, 20,
     L(20)},
    {"UpDiscardsAnUnchangedInsertedRecordForTheOneAbove", Inserted(3), K(C::kUp), dsBrowse, 2, B,
     20, L(3)},
    {"DownDiscardsAnUnchangedInsertedRecordForTheOneBelow", Inserted(3), K(C::kDown), dsBrowse, 3,
     B, 20, L(4)},
    {"UpOnAnUnchangedRecordInsertedAtTheTop", Inserted(0), K(C::kUp), dsBrowse, 0, B, 20, L(1)},
    {"UpPostsAChangedNewRecordFirst", Inserted(3, "Etikett 03a"), K(C::kUp), dsBrowse, 2, B, 21,
     L(3), false, "", FileWith("Etikett 03a")},
    {"DownPostsAChangedNewRecordFirst", Inserted(3, "Etikett 03a"), K(C::kDown), dsBrowse, 4, B, 21,
     L(4), false, "", FileWith("Etikett 03a")},
    {"DownPostsTheTypedNameAndTheEditorFollows", Typed(3, "Etikett 04a"), K(C::kDown), dsBrowse, 4,
     B, 20, L(5), true, "Etikett 05", FileWith("Etikett 04a", L(4))},
    {"DownAfterRenamingTheLastRecordAppends", Typed(19, "Etikett 21"), K(C::kDown), dsInsert, 20, N,
     21, "", true, "", FileWith("Etikett 21", L(20))},
    {"InsInsertsBeforeTheCurrentRecord", Browse(3), K(C::kInsert), dsInsert, 3, N, 21, ""},
    {"ShiftInsInsertsNothing", Browse(3), Shift(C::kInsert), dsBrowse, 3, B, 20, L(4)},
    {"HomeGoesToTheFirstRecord", Browse(10), K(C::kHome), dsBrowse, 0, B, 20, L(1)},
    {"CtrlHomeGoesToTheFirstRecord", Browse(10), Ctrl(C::kHome), dsBrowse, 0, B, 20, L(1)},
    {"EndGoesToTheLastRecord", Browse(10), K(C::kEnd), dsBrowse, 19, B, 20, L(20)},
    {"CtrlEndGoesToTheLastRecord", Browse(10), Ctrl(C::kEnd), dsBrowse, 19, B, 20, L(20)},
    {"F2OpensTheEditorWithoutEditing", Browse(3), K(C::kF2), dsBrowse, 3, B, 20, L(4), true,
     "Etikett 04"},
    {"EnterOpensTheEditor", Browse(3), K(C::kEnter), dsBrowse, 3, B, 20, L(4), true, "Etikett 04"},
    {"EnterStoresTheTextWithoutPosting", Typed(3, "Neu"), K(C::kEnter), dsEdit, 3, E, 20, "Neu"},
    {"EscRestoresAChangedText", Typed(3, "Neu"), K(C::kEscape), dsEdit, 3, E, 20, L(4)},
    {"EscCancelsAnEditWhoseTextWasStored", Stored(3, "Neu"), K(C::kEscape), dsBrowse, 3, B, 20,
     L(4)},
    {"EscDiscardsAnUnchangedAppendedRecord", Appended(), K(C::kEscape), dsBrowse, 19, B, 20, L(20)},
    {"EscDiscardsAnUnchangedNewRecord", Inserted(3), K(C::kEscape), dsBrowse, 3, B, 20, L(4)},
    {"EscDiscardsAPendingRecordWithValues", Inserted(3, "Import"), K(C::kEscape), dsBrowse, 3, B,
     20, L(4)},
    {"ACharacterOpensTheEditorAndReplacesTheText", Browse(3), Char('x'), dsEdit, 3, E, 20, L(4),
     true, "x"},
    {"BackspaceOpensTheEditorAndDeletesTheText", Browse(3), K(C::kBackspace), dsEdit, 3, E, 20,
     L(4), true, ""},
};

// Each table entry gets a fixture of its own, so no case sees the table or editor another one left
// behind.
class GridKeys : public GridControllerTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeys, HaveTheirEffect) {
  const KeyCase& c = GetParam();
  OpenTable(Labels(kRecords));
  ShowForm();
  // Runs after ShowForm because some start states press keys themselves.
  c.start(*this);
  if (c.key.typed != 0) {
    Type(std::string(1, c.key.typed));
  } else {
    Press(c.key.code, c.key.ctrl, c.key.shift);
  }

  // None of these keys may bring up a message box; its text is reported to show what went wrong.
  for (const auto& box : boxes_.shown()) ADD_FAILURE() << "box: " << box.text;
  EXPECT_EQ(table_.State(), c.state);
  EXPECT_EQ(CurrentRow(), c.row);
  EXPECT_TRUE(OnScreen(c.row)) << "the current row is on screen";
  // The table's cursor and the controller's own idea of the current row are checked separately, as
  // they could drift apart.
  EXPECT_EQ(grid_.CurrentRow(), c.row);
  EXPECT_EQ(grid_.IndicatorMarkOf(c.row), c.mark);
  EXPECT_EQ(view_.row_count, c.rows);
  EXPECT_EQ(ShownText(c.row), c.shown);
  EXPECT_EQ(grid_.EditorMode(), c.editor);
  EXPECT_EQ(view_.editor_open, c.editor);
  if (c.editor) {
    EXPECT_EQ(view_.editor_text, c.editor_text);
  }
  EXPECT_TRUE(view_.focus_in_grid);
  ExpectFile(c.file.empty() ? Labels(kRecords) : c.file);
}

// The entry's name becomes part of the test's name, so it must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(KeyTable, GridKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The page keys depend on how many rows the grid shows.
TEST_F(GridControllerTest, PageKeysMoveByTheRowsOnScreen) {
  OpenTable(Labels(kRecords));
  ShowForm();
  const int page = view_.visible_rows;
  // With six visible rows, Page Down goes from row 2 to 8, but from row 18 it stops at 19, the
  // last record. Ctrl+Page Up from row 19 goes to row 14, the top of a view that shows 14 to 19.
  struct Case {
    const char* what;
    int start;
    GridKeyCode key;
    bool ctrl;
    int row;
  } cases[] = {
      {"Page Down", 2, C::kPageDown, false, 2 + page},
      {"Page Down near the end", kRecords - 2, C::kPageDown, false, kRecords - 1},
      {"Page Up", 2 + page, C::kPageUp, false, 2},
      {"Page Up near the start", 1, C::kPageUp, false, 0},
      // From the first record the view shows rows 0 .. page - 1.
      {"Ctrl+Page Down: bottommost row on screen", 0, C::kPageDown, true, page - 1},
      // Moving down to the last record scrolls it to the bottom of the view.
      {"Ctrl+Page Up: topmost row on screen", kRecords - 1, C::kPageUp, true, kRecords - page},
  };
  for (const Case& c : cases) {
    // Going to the first record scrolls the view back to the top. The Ctrl cases depend on which
    // rows are showing, so each case has to start from the same view.
    table_.First();
    table_.MoveToDisplayRow(c.start);
    Press(c.key, c.ctrl);
    EXPECT_EQ(CurrentRow(), c.row) << c.what;
    EXPECT_TRUE(OnScreen(c.row)) << c.what;
  }
}

TEST_F(GridControllerTest, TabWithoutTheGridsTabsMovesTheFocusOn) {
  OpenTable(Labels(3));
  ShowForm();
  // Without dgTabs the grid passes Tab on through FocusNextControl, which the fake view records as
  // the focus leaving the grid; the record must not change.
  grid_.SetOptions(kWindowGridOptions & ~dgTabs);
  Press(GridKeyCode::kTab);
  EXPECT_FALSE(view_.focus_in_grid);
  EXPECT_EQ(CurrentRow(), 0);
}

// The fixture's EditorKey routes keys by this same function, so a wrong answer here would also
// send keys astray in the other tests. The braces give the code, then Ctrl, then Shift.
TEST_F(GridControllerTest, TheEditorLeavesTheRecordKeysToTheGrid) {
  struct Case {
    GridKey key;
    bool grid;
  } cases[] = {
      {{GridKeyCode::kUp}, true},
      {{GridKeyCode::kPageDown}, true},
      {{GridKeyCode::kEnter}, true},
      {{GridKeyCode::kEscape}, true},
      {{GridKeyCode::kF2}, true},
      {{GridKeyCode::kInsert}, true},
      {{GridKeyCode::kInsert, false, true}, false},  // Shift+Ins pastes
      {{GridKeyCode::kHome}, false},                 // the caret
      {{GridKeyCode::kEnd, true}, true},
      {{GridKeyCode::kDelete}, false},
      {{GridKeyCode::kDelete, true}, true},
      {{GridKeyCode::kDelete, true, true}, false},
      {{GridKeyCode::kBackspace}, false},
      {{GridKeyCode::kOther, false, false, false, true}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KeyBelongsToGrid(c.key), c.grid)
        << static_cast<int>(c.key.code) << " ctrl " << c.key.ctrl << " shift " << c.key.shift;
  }
}

TEST_F(GridControllerTest, AGridOverAClosedTableShowsNothingAndIgnoresEveryKey) {
  ShowForm();
  // Goes through the key codes by number up to kBackspace, so a code added after that one would
  // not be tried. Tab is among them: had it moved the focus away, the next Press would fail.
  for (int code = 0; code <= static_cast<int>(GridKeyCode::kBackspace); ++code) {
    Press(static_cast<GridKeyCode>(code));
    Press(static_cast<GridKeyCode>(code), /*ctrl=*/true);
  }
  Type("x");
  grid_.ClickRow(0, /*on_cell=*/true);
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(view_.row_count, 0);
  EXPECT_FALSE(grid_.EditorMode());
  EXPECT_TRUE(view_.focus_in_grid);
  EXPECT_EQ(grid_.IndicatorMarkOf(0), IndicatorMark::kNone);

  // Opened, it shows the records at once, and an empty table one blank row.
  OpenTable(Labels(3));
  // The grid was attached to the source before the table was opened, so these rows arrive through
  // the data link with no further call to the grid.
  EXPECT_EQ(view_.row_count, 3);
  EXPECT_EQ(ShownText(2), "Etikett 03");
  EXPECT_EQ(grid_.IndicatorMarkOf(0), IndicatorMark::kBrowse);
  table_.Close();
  // Closing takes the rows away again, unlike an open table without records, which keeps one blank
  // row.
  EXPECT_EQ(view_.row_count, 0);
}

TEST_F(GridControllerTest, AnEmptyTableShowsOneBlankCurrentRowToTypeInto) {
  OpenTable({});
  ShowForm();
  EXPECT_EQ(view_.row_count, 1);
  EXPECT_EQ(ShownText(0), "");
  EXPECT_EQ(grid_.IndicatorMarkOf(0), IndicatorMark::kBrowse);
  Press(GridKeyCode::kInsert);
  EXPECT_EQ(view_.row_count, 1) << "the new record takes the blank row's place";
  EXPECT_EQ(grid_.IndicatorMarkOf(0), IndicatorMark::kInsert);
  Type("Neu");
  Press(GridKeyCode::kUp);  // a move posts the typed record, even with nothing above
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(view_.row_count, 1);
  EXPECT_EQ(ShownText(0), "Neu");
  // Confirms that Up really wrote the record to the file, since the grid could show "Neu" without
  // it.
  ExpectFile({"Neu"});
}

}  // namespace
}  // namespace gridcore
