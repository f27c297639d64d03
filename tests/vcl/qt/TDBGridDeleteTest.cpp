/*
 * Checks Ctrl+Del in the grid: the question it asks, what each answer does, and when it does
 * nothing. A test scripts the answer in boxes_ first, since the box is answered while the key is
 * being handled. It then compares the table's state and current row, the rows on screen and the
 * file on disk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/db/TField.h"
#include "platform/messagebox/MessageBoxService.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

// Works on its own copy. The index counts from 0 and must be below the size: index 3 of six labels
// drops "Etikett 04".
std::vector<std::string> Without(std::vector<std::string> names, size_t index) {
  names.erase(names.begin() + static_cast<long>(index));
  return names;
}

TEST_F(GridTest, CtrlDelAsksFirstAndOnlyOkDeletes) {
  int after_edit_calls = 0;
  table_.AfterEdit = [&](TDataSet*) { ++after_edit_calls; };
  // The current row stays where it was if a record follows: deleting row 3 brings "Etikett 05" up
  // into it. Deleting row 5, the last of six, moves it back to row 4.
  struct Case {
    const char* what;
    int row;
    int answer;
    std::vector<std::string> file;
    int current_row;
    std::string current;
  } cases[] = {
      {"Abbrechen", 3, IDCANCEL, Labels(6), 3, "Etikett 04"},
      {"OK", 3, IDOK, Without(Labels(6), 3), 3, "Etikett 05"},
      {"OK on the last record", 5, IDOK, Without(Labels(6), 5), 4, "Etikett 05"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_.Close();
    // Answer and row together give each case its own file.
    path_ = (dir_ / (std::to_string(c.answer) + "-" + std::to_string(c.row) + ".db")).string();
    OpenTable(Labels(6));
    ShowForm();
    table_.MoveToDisplayRow(c.row);
    // Forgets the previous case's box, so that the count below is for this key press alone.
    boxes_.Clear();
    boxes_.Answer(c.answer);
    Press(Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "Datensatz löschen?");
    EXPECT_EQ(boxes_.shown()[0].caption, "Bestätigung");
    EXPECT_EQ(boxes_.shown()[0].flags, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(table_.State(), dsBrowse);
    // The table and the view keep separate current rows, and both must agree after the deletion.
    EXPECT_EQ(CurrentRow(), c.current_row);
    EXPECT_EQ(ViewRow(), c.current_row);
    EXPECT_EQ(CurrentName(), c.current);
    EXPECT_EQ(RowTexts(), c.file);
    ExpectFile(c.file);
  }
  EXPECT_TRUE(before_edit_texts_.empty()) << "a deletion asks no rename question";
  EXPECT_EQ(after_edit_calls, 0);
}

TEST_F(GridTest, CtrlDelOnAPendingNewRecordDiscardsIt) {
  OpenTable(Labels(6));
  ShowForm();
  table_.MoveToDisplayRow(3);
  // What an import leaves in the lower grid: a new record with values.
  table_.Insert();
  table_.FieldByName("Name")->SetAsString("Importiert");
  // The new record takes row 3 and pushes "Etikett 04" down to row 4.
  ASSERT_EQ(grid_->IndicatorMarkOf(3), IndicatorMark::kInsert);

  boxes_.Answer(IDCANCEL);
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(table_.State(), dsInsert) << "Abbrechen keeps it";
  EXPECT_EQ(grid_->RowCount(), 7);

  boxes_.Answer(IDOK);
  Press(Qt::Key_Delete, Qt::ControlModifier);
  // The list was not cleared in between, so it holds both questions.
  EXPECT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(RowTexts(), Labels(6));
  EXPECT_EQ(CurrentName(), "Etikett 04");
  ExpectFile(Labels(6));
}

TEST_F(GridTest, CtrlDelDoesNothingWithTheEditorOpenOrWithoutRecords) {
  OpenTable(Labels(3));
  ShowForm();
  Press(Qt::Key_F2);
  // Puts the caret before the text, where a Ctrl+Del taken by the editor would have a word to
  // delete.
  Press(Qt::Key_Home);
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(EditorText(), "Etikett 01") << "not a word deleted either";
  EXPECT_EQ(table_.State(), dsBrowse);

  table_.Close();
  path_ = (dir_ / "empty.db").string();
  OpenTable({});
  Press(Qt::Key_Delete, Qt::ControlModifier);
  // Covers the press with the editor open as well, as the boxes are not cleared in this test.
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(table_.State(), dsBrowse);
}

TEST_F(GridTest, WithoutConfirmDeleteCtrlDelDeletesAtOnce) {
  grid_->SetOptions(kWindowGridOptions & ~dgConfirmDelete);
  OpenTable(Labels(3));
  ShowForm();
  Press(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_TRUE(boxes_.shown().empty());
  // The table opens on its first record, so that is the one deleted.
  ExpectFile(Without(Labels(3), 0));
}

}  // namespace
}  // namespace gridtest
