/*
 * Sends mouse clicks and focus changes to a form with one or two grids and a button, and checks
 * where the focus ends, whether the editor is open and how far a typed text has got. A text passes
 * through three stages that the tests tell apart: it is in the editor, then stored in the field
 * with the table still in dsEdit, then posted to the file. A click on another row goes through all
 * three, one on the title or the button stops at the second, and a text the field refuses stays in
 * the first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/TField.h"
#include "platform/messagebox/MessageBoxService.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

// Gives the names a table holds after one record was renamed. The index refers to the list before
// sorting and must be within it; sorting afterwards mirrors the table's key order. Index 3 renamed
// to "Etikett 04a" stays at place 3, between "Etikett 03" and "Etikett 05".
std::vector<std::string> Renamed(std::vector<std::string> names, size_t index,
                                 const std::string& name) {
  names[index] = name;
  std::sort(names.begin(), names.end());
  return names;
}

void ClickButton(QPushButton* button) {
  QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

TEST_F(GridTest, ClickOnAnotherRowStoresTheTextClosesTheEditorAndPostsOnTheMove) {
  for (bool on_indicator : {false, true}) {
    SCOPED_TRACE(on_indicator ? "indicator" : "cell");
    // Each round works on a file of its own, so the rename of the first cannot disturb the second.
    // The table is closed before the path changes.
    table_.Close();
    path_ = (dir_ / (on_indicator ? "indicator.db" : "cell.db")).string();
    OpenTable(Labels(6));
    ShowForm();
    table_.MoveToDisplayRow(3);
    Press(Qt::Key_F2);
    Type("Etikett 04a");
    if (on_indicator) {
      ClickIndicator(1);
    } else {
      ClickRow(1);
    }
    EXPECT_FALSE(grid_->EditorMode());
    EXPECT_TRUE(FocusInGrid());
    EXPECT_EQ(table_.State(), dsBrowse);
    EXPECT_EQ(CurrentRow(), 1);
    EXPECT_EQ(grid_->IndicatorMarkOf(1), IndicatorMark::kBrowse);
    ExpectFile(Renamed(Labels(6), 3, "Etikett 04a"));
  }
}

TEST_F(GridTest, ClickTakesTheFocusAndOnTheCurrentCellOpensTheEditor) {
  OpenTable(Labels(6));
  ShowForm();
  button_->setFocus();
  // Row 2 is not current yet, so this click only moves there; the editor opens on a later click on
  // the cell that is already current.
  ClickRow(2);
  EXPECT_TRUE(FocusInGrid());
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_FALSE(grid_->EditorMode());

  ClickIndicator(2);  // the current row, but not its cell
  EXPECT_FALSE(grid_->EditorMode());
  ClickRow(2);
  EXPECT_TRUE(grid_->EditorMode());
  EXPECT_EQ(grid_->InplaceEditor()->selectedText(), "Etikett 03");
  // Opening the editor alone does not start an edit: the table stays in browse state until
  // something is typed.
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_TRUE(before_edit_texts_.empty());
}

TEST_F(GridTest, ClickOnTheTitleOnlyStoresTheTextAndClosesTheEditor) {
  OpenTable(Labels(6));
  ShowForm();
  table_.MoveToDisplayRow(3);
  Press(Qt::Key_F2);
  Type("Neu");
  ClickTitle();
  EXPECT_FALSE(grid_->EditorMode());
  // The text has reached the field but not the file: the record is still being edited, and the
  // file check below finds the old labels.
  EXPECT_EQ(table_.State(), dsEdit);
  EXPECT_EQ(CurrentName(), "Neu");
  EXPECT_EQ(CurrentRow(), 3);
  ExpectFile(Labels(6));
}

TEST_F(GridTest, TabAndShiftTabNeverLeaveTheGrid) {
  ShowForm();
  struct Case {
    const char* what;
    std::function<void()> start;
    int key;
    Qt::KeyboardModifiers modifiers;
  } cases[] = {
      {"closed table", [] {}, Qt::Key_Tab, Qt::NoModifier},
      {"closed table, backwards", [] {}, Qt::Key_Tab, Qt::ShiftModifier},
      {"first record, backwards", [this] { OpenTable(Labels(3)); }, Qt::Key_Tab, Qt::ShiftModifier},
      {"first record, Backtab", [] {}, Qt::Key_Backtab, Qt::NoModifier},
      {"last record", [this] { table_.Last(); }, Qt::Key_Tab, Qt::NoModifier},
      {"new record at the end", [] {}, Qt::Key_Tab, Qt::NoModifier},
      {"editor open", [this] { Press(Qt::Key_F2); }, Qt::Key_Tab, Qt::NoModifier},
      {"editor open, backwards", [this] { Press(Qt::Key_F2); }, Qt::Key_Tab, Qt::ShiftModifier},
  };
  // The order of the cases matters, as each starts from the state the previous one left: the table
  // is opened only in the third, and the sixth goes on from wherever Tab on the last record led.
  for (const Case& c : cases) {
    c.start();
    Press(c.key, c.modifiers);
    EXPECT_TRUE(FocusInGrid()) << c.what;
  }
  EXPECT_TRUE(boxes_.shown().empty());

  // Without dgTabs Tab is the window's again.
  grid_->SetOptions(kWindowGridOptions & ~dgTabs);
  // The last case opened the editor; Escape comes first so that Tab is pressed in the grid itself.
  Press(Qt::Key_Escape);
  Press(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), button_);
}

// Which records leaving discards is a rule of the controller
// (tests/vcl/GridClickTest.cpp); here a click on another control must reach
// it as leaving the grid.
TEST_F(GridTest, AClickOnAnotherControlLeavesTheGrid) {
  OpenTable(Labels(6));
  ShowForm();
  Press(Qt::Key_Insert);
  // Makes sure there is a pending record to discard; otherwise the checks after the click would
  // pass without testing anything.
  ASSERT_EQ(table_.State(), dsInsert);
  ClickButton(button_);
  EXPECT_EQ(QApplication::focusWidget(), button_);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(grid_->RowCount(), 6);
  EXPECT_FALSE(grid_->EditorMode());
  EXPECT_TRUE(boxes_.shown().empty());
  ExpectFile(Labels(6));
}

// A numeric column: the only text the editor lets through and the field
// then refuses.
TEST_F(GridTest, LeavingWithATextThatCannotBeStoredKeepsTheFocusAndSwallowsTheClick) {
  OpenTable(Labels(6));
  grid_->SetColumn("SpaltenAnz", "Spalten", 439);
  // The other grid outlives these two: its data source tells it when it goes.
  TTable other_table("Table1");
  TDataSource other_source;
  const std::string other_path = (dir_ / "userlabels.db").string();
  {
    // CreateTable writes to path_, so the path is swapped for the second file and then put back
    // for the table under test.
    const std::string own = path_;
    path_ = other_path;
    CreateTable(Labels(6));
    path_ = own;
  }
  other_table.SetTableName(other_path);
  other_table.Open();
  other_source.SetDataSet(&other_table);
  auto* other_grid = new TDBGrid(&form_);
  other_grid->setGeometry(8, 168, 473, 120);
  other_grid->SetOptions(kWindowGridOptions);
  other_grid->SetColumn("Name", "Name", 439);
  other_grid->SetDataSource(&other_source);
  // The second grid reaches down to 288 pixels, so the form must grow for clicks on it to land in
  // the visible area.
  form_.resize(489, 300);
  ShowForm();
  QSignalSpy button_clicks(button_, &QPushButton::clicked);

  Type("abc");
  ASSERT_EQ(table_.State(), dsEdit);
  struct Target {
    const char* what;
    std::function<void()> click;
  } targets[] = {
      {"the button", [&] { ClickButton(button_); }},
      {"a row of the other grid",
       [&] {
         const QRect cell = other_grid->RowRect(4);
         QTest::mouseClick(other_grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
       }},
  };
  for (const Target& target : targets) {
    SCOPED_TRACE(target.what);
    boxes_.Clear();
    target.click();
    // The focus has to be back in the editor as soon as the click returns. Events are processed
    // only afterwards, so that a message queued by the refusal is counted as well.
    EXPECT_EQ(QApplication::focusWidget(), grid_->InplaceEditor());
    QCoreApplication::processEvents();
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].text, "Ungültiger Wert für Feld 'SpaltenAnz'");
    EXPECT_EQ(boxes_.shown()[0].flags, MB_OK | MB_ICONERROR);
    EXPECT_EQ(EditorText(), "abc");
    EXPECT_EQ(button_clicks.count(), 0);
    // The click on row 4 of the other grid must not have moved its record either; it is still at
    // row 0.
    EXPECT_EQ(other_table.CurrentDisplayRow(), 0);
  }

  // Once the text can be stored, the next click goes where it was meant to.
  Press(Qt::Key_A, Qt::ControlModifier);
  Type("3");
  ClickButton(button_);
  QCoreApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), button_);
  EXPECT_EQ(button_clicks.count(), 1);
  EXPECT_EQ(table_.FieldByName("SpaltenAnz")->AsString(), "3");
  EXPECT_EQ(table_.State(), dsEdit) << "stored, not posted";
  // Nothing of the refused clicks is left over: the other grid takes one.
  boxes_.Clear();
  const QRect cell = other_grid->RowRect(4);
  QTest::mouseClick(other_grid->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  EXPECT_EQ(other_table.CurrentDisplayRow(), 4);
  EXPECT_TRUE(boxes_.shown().empty());
}

// The current cell's colour, sampled right of its text.
QRgb CurrentCellColour(TDBGrid* grid) {
  // The current index counts from the top of the view, since the model holds only the rows on
  // screen. With top row 4 and index row 1, the cell is that of table row 5.
  const QRect cell = grid->RowRect(grid->TopRow() + grid->currentIndex().row());
  const QImage image = grid->viewport()->grab().toImage();
  // Sets the alpha bits to opaque, because QColor::rgb() gives an opaque value and the two are
  // compared as whole numbers.
  return image.pixel(cell.right() - 8, cell.center().y()) | 0xFF000000u;
}

TEST_F(GridTest, OnlyAGridThatAlwaysShowsItsSelectionKeepsTheHighlightWithoutTheFocus) {
  // Fixed colours make the pixel comparison independent of the platform's theme.
  QPalette palette = form_.palette();
  const QColor highlight(0, 0, 128);
  palette.setColor(QPalette::Highlight, highlight);
  palette.setColor(QPalette::Base, Qt::white);
  form_.setPalette(palette);
  OpenTable(Labels(6));
  auto* upper = new TDBGrid(&form_);
  upper->setGeometry(8, 168, 473, 120);
  upper->SetOptions(kWindowGridOptions | dgAlwaysShowSelection);
  upper->SetColumn("Name", "Name", 439);
  // Both grids use the same data source and so the same current record; they differ in
  // dgAlwaysShowSelection, which is what the cases compare.
  upper->SetDataSource(&source_);
  form_.resize(489, 300);
  ShowForm();
  table_.MoveToDisplayRow(2);

  struct Case {
    const char* focus;
    QWidget* widget;
    bool lower_highlighted;
    bool upper_highlighted;
  } cases[] = {
      {"button", button_, false, true},
      {"lower grid", grid_, true, true},
      {"upper grid", upper, false, true},
  };
  for (const Case& c : cases) {
    c.widget->setFocus();
    EXPECT_EQ(grid_->IsHighlighted(2), c.lower_highlighted) << c.focus;
    EXPECT_EQ(upper->IsHighlighted(2), c.upper_highlighted) << c.focus;
    // Checks the painted pixel besides the grid's own answer, so that the two cannot drift apart.
    EXPECT_EQ(CurrentCellColour(grid_) == highlight.rgb(), c.lower_highlighted) << c.focus;
    EXPECT_EQ(CurrentCellColour(upper) == highlight.rgb(), c.upper_highlighted) << c.focus;
    // The indicator marks the current record whatever has the focus.
    EXPECT_EQ(grid_->IndicatorMarkOf(2), IndicatorMark::kBrowse) << c.focus;
    EXPECT_EQ(upper->IndicatorMarkOf(2), IndicatorMark::kBrowse) << c.focus;
  }
}

}  // namespace
}  // namespace gridtest
