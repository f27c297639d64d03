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

// The index counts in the list as passed in, before sorting. Sorting afterwards gives the order
// the keyed file has: with index 3, "Etikett 04" becomes "Etikett 04a" and stays fourth.
std::vector<std::string> Renamed(std::vector<std::string> names, size_t index,
                                 const std::string& name) {
  names[index] = name;
  std::sort(names.begin(), names.end());
  return names;
}

TEST_F(GridControllerTest, ClickOnAnotherRowStoresTheTextClosesTheEditorAndPostsOnTheMove) {
  OpenTable(Labels(6));
  ShowForm();
  table_.MoveToDisplayRow(3);
  Press(GridKeyCode::kF2);
  Type("Etikett 04a");
  // The click has to store the text before it moves, because leaving the row is what posts the
  // record. The editor does not open again on the new row.
  grid_.ClickRow(1, /*on_cell=*/true);
  EXPECT_FALSE(grid_.EditorMode());
  EXPECT_FALSE(view_.editor_open);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(grid_.IndicatorMarkOf(1), IndicatorMark::kBrowse);
  ExpectFile(Renamed(Labels(6), 3, "Etikett 04a"));
}

TEST_F(GridControllerTest, ClickTakesTheFocusAndOnlyOnTheCurrentCellOpensTheEditor) {
  OpenTable(Labels(6));
  // The current row is 0 at first, so this click only moves. The same click further down finds row
  // 2 current and opens the editor.
  grid_.ClickRow(2, /*on_cell=*/true);
  EXPECT_TRUE(view_.focus_in_grid);
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_FALSE(grid_.EditorMode());

  grid_.ClickRow(2, /*on_cell=*/false);  // the current row's indicator
  EXPECT_FALSE(grid_.EditorMode());
  grid_.ClickRow(-1, /*on_cell=*/false);  // below the rows
  EXPECT_EQ(CurrentRow(), 2);
  grid_.ClickRow(2, /*on_cell=*/true);
  EXPECT_TRUE(view_.editor_open);
  EXPECT_EQ(view_.editor_text, "Etikett 03");
  EXPECT_TRUE(view_.editor_all_selected);
  // An open editor alone is no edit: the table enters dsEdit only when text is typed.
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_TRUE(before_edit_texts_.empty());

  // A control that keeps the focus keeps the click too.
  view_.focus_in_grid = false;
  // The fake view now refuses to hand over the focus, so the grid must stay on row 2.
  view_.focus_held_elsewhere = true;
  grid_.ClickRow(4, /*on_cell=*/true);
  EXPECT_EQ(CurrentRow(), 2);
}

TEST_F(GridControllerTest, ClickOnTheTitleOnlyStoresTheTextAndClosesTheEditor) {
  OpenTable(Labels(6));
  ShowForm();
  table_.MoveToDisplayRow(3);
  Press(GridKeyCode::kF2);
  Type("Neu");
  grid_.ClickTitle();
  EXPECT_FALSE(view_.editor_open);
  // The text is in the record but not posted: a title click does not change the row, so the file
  // keeps the old name.
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_EQ(CurrentName(), "Neu");
  ExpectFile(Labels(6));
}

TEST_F(GridControllerTest, LeavingTheGridDiscardsAnUnchangedNewRecordOnly) {
  OpenTable(Labels(6));
  ShowForm();
  struct Case {
    const char* what;
    TDBGridOptions options;
    std::function<void()> make;
    TDataSetState state_after;
  } cases[] = {
      {"appended", kWindowGridOptions,
       [this] {
         // Down on the last row is what appends a record.
         table_.Last();
         Press(GridKeyCode::kDown);
       },
       dsBrowse},
      {"inserted", kWindowGridOptions, [this] { Press(GridKeyCode::kInsert); }, dsBrowse},
      {"inserted, typed into", kWindowGridOptions,
       [this] {
         Press(GridKeyCode::kInsert);
         Type("Neu");
       },
       dsInsert},
      {"without dgCancelOnExit", kWindowGridOptions & ~dgCancelOnExit,
       [this] { Press(GridKeyCode::kInsert); }, dsInsert},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    grid_.SetOptions(c.options);
    // The previous case took the focus away, so it is given back before the keys are pressed.
    view_.focus_in_grid = true;
    c.make();
    ASSERT_EQ(table_.State(), dsInsert);
    view_.focus_in_grid = false;
    grid_.FocusLeft();
    EXPECT_EQ(table_.State(), c.state_after);
    // Six records, plus the new row for as long as it is kept.
    EXPECT_EQ(view_.row_count, c.state_after == dsInsert ? 7 : 6);
    EXPECT_FALSE(view_.editor_open);
    // Ends the insert in the cases that keep it, so that the next one starts from dsBrowse with
    // six rows.
    table_.Cancel();
  }
  EXPECT_TRUE(boxes_.shown().empty());
  ExpectFile(Labels(6));
}

// A numeric column: text the field refuses when it is stored.
TEST_F(GridControllerTest, LeavingWithATextThatCannotBeStoredHoldsTheFocusAndShowsTheErrorAfter) {
  OpenTable(Labels(6));
  grid_.SetColumn("SpaltenAnz", "Spalten", 439);
  ShowForm();
  Type("abc");
  ASSERT_EQ(table_.State(), dsEdit);
  view_.focus_in_grid = false;
  grid_.FocusLeft();
  EXPECT_TRUE(view_.focus_in_grid);
  EXPECT_TRUE(view_.click_held);
  EXPECT_TRUE(view_.editor_open);
  EXPECT_EQ(view_.editor_text, "abc");
  EXPECT_TRUE(boxes_.shown().empty()) << "not while the click is on its way";

  // The message was only posted, so it appears when the scheduler runs, and the held click is
  // released then.
  scheduler_.RunPosted();
  EXPECT_FALSE(view_.click_held);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].text, "Ungültiger Wert für Feld 'SpaltenAnz'");
  EXPECT_EQ(boxes_.shown()[0].flags, MB_OK | MB_ICONERROR);
}

TEST_F(GridControllerTest, ACharacterTheFieldCannotHoldIsRefusedWithABeepAndStartsNoEdit) {
  OpenTable(Labels(6));
  ShowForm();
  Press(GridKeyCode::kF2);
  Type("ő");  // not in Windows-1252, the table's code page
  EXPECT_EQ(view_.beeps, 1);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_TRUE(before_edit_texts_.empty());
  EXPECT_EQ(view_.editor_text, "Etikett 01");
  Type("€");  // in it
  // Still the one beep from before. The accepted character replaces the whole old text.
  EXPECT_EQ(view_.beeps, 1);
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_EQ(view_.editor_text, "€");
}

}  // namespace
}  // namespace gridcore
