#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/qt/TDBGrid.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

// After a post that fails as the user leaves a new record, the grid must
// still show the table's records and the pending one, each once and in its
// place: a row shown twice or a record missing looks like a deleted label
// type.
TEST_F(GridTest, AfterAFailedPostEveryRecordAndThePendingOneAreShownOnce) {
  struct Case {
    const char* what;
    int insert_row;
    std::function<void(GridTest&)> leave;
  };
  const Case cases[] = {
      {"Down", 2, [](GridTest& t) { t.Press(Qt::Key_Down); }},
      {"Up", 2, [](GridTest& t) { t.Press(Qt::Key_Up); }},
      {"Tab", 5, [](GridTest& t) { t.Press(Qt::Key_Tab); }},
      {"Page Down", 0, [](GridTest& t) { t.Press(Qt::Key_PageDown); }},
      // The open editor keeps Home and End for its caret; Enter closes it.
      {"End", 3,
       [](GridTest& t) {
         t.Press(Qt::Key_Return);
         t.Press(Qt::Key_End);
       }},
      {"Home", 6,
       [](GridTest& t) {
         t.Press(Qt::Key_Return);
         t.Press(Qt::Key_Home);
       }},
      {"click below", 1, [](GridTest& t) { t.ClickRow(4); }},
      {"click above", 4, [](GridTest& t) { t.ClickRow(0); }},
      {"indicator", 3, [](GridTest& t) { t.ClickIndicator(1); }},
      {"title", 3,
       [](GridTest& t) {
         t.ClickTitle();
         t.Press(Qt::Key_Down);
       }},
      {"scrolled away, click", 1,
       [](GridTest& t) {
         QScrollBar* bar = t.grid_->RecordScrollBar();
         bar->setValue(bar->maximum());
         t.ClickRow(t.grid_->TopRow() + 1);
       }},
      {"wheel, then Down", 6,
       [](GridTest& t) {
         t.grid_->RecordScrollBar()->setValue(0);
         t.Press(Qt::Key_Down);
       }},
  };
  const std::vector<std::string> names = Labels(12);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table_.Close();
    path_ = (dir_ / (std::string("t") + std::to_string(&c - cases) + ".db")).string();
    OpenTable(names);
    ShowForm();
    table_.MoveToDisplayRow(c.insert_row);
    Press(Qt::Key_Insert);
    Type("Etikett 09");  // another record's key: the post fails
    const size_t boxes_before = boxes_.shown().size();
    c.leave(*this);
    ASSERT_EQ(boxes_.shown().size(), boxes_before + 1);
    ASSERT_EQ(table_.State(), dsInsert);

    std::vector<std::string> expected = names;
    expected.insert(expected.begin() + c.insert_row, "Etikett 09");
    EXPECT_EQ(CurrentRow(), c.insert_row);
    EXPECT_EQ(grid_->RowCount(), static_cast<int>(expected.size()));
    // What is on screen now, without scrolling.
    for (int row = grid_->TopRow();
         row < grid_->TopRow() + grid_->VisibleRowCount() && row < grid_->RowCount(); ++row) {
      EXPECT_EQ(ShownText(row), expected[static_cast<size_t>(row)]) << "row " << row;
      EXPECT_EQ(grid_->IndicatorMarkOf(row) == IndicatorMark::kInsert, row == c.insert_row)
          << "row " << row;
    }
    // An open editor covers the pending row, not a neighbour.
    if (grid_->EditorMode()) {
      EXPECT_TRUE(
          grid_->RowRect(c.insert_row).contains(grid_->InplaceEditor()->geometry().center()));
    }
    EXPECT_EQ(RowTexts(), expected);
    ExpectFile(names);
  }
}

// The engine reads the table again before it writes, so a failed post may
// bring another program's records along; the grid shows them at once, with
// the pending record still in its row.
TEST_F(GridTest, RecordsAnotherProgramAddedAppearWithTheFailedPost) {
  const std::vector<std::string> names = Labels(6);
  OpenTable(names);
  ShowForm();
  table_.MoveToDisplayRow(1);
  Press(Qt::Key_Insert);
  Type("Etikett 03a");

  // The label application adds the same name and one more.
  TTable other("Other");
  other.SetTableName(path_);
  other.Open();
  for (const char* name : {"Etikett 03a", "Etikett 00"}) {
    other.Insert();
    other.FieldByName("Name")->SetAsString(name);
    other.Post();
  }
  other.Close();

  Press(Qt::Key_Down);  // a key violation now
  ASSERT_EQ(boxes_.shown().size(), 1u);
  ASSERT_EQ(table_.State(), dsInsert);
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(RowTexts(), (std::vector<std::string>{"Etikett 00", "Etikett 03a", "Etikett 01",
                                                  "Etikett 02", "Etikett 03", "Etikett 03a",
                                                  "Etikett 04", "Etikett 05", "Etikett 06"}));
  Press(Qt::Key_Escape);
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(RowTexts(),
            (std::vector<std::string>{"Etikett 00", "Etikett 01", "Etikett 02", "Etikett 03",
                                      "Etikett 03a", "Etikett 04", "Etikett 05", "Etikett 06"}));
}

}  // namespace
}  // namespace gridtest
