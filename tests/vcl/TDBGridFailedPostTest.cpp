#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

#include "platform/vcl/TDBGrid.h"
#include "tests/vcl/TDBGridFixture.h"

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
      {"End", 3, [](GridTest& t) { t.Press(Qt::Key_Return); t.Press(Qt::Key_End); }},
      {"Home", 6, [](GridTest& t) { t.Press(Qt::Key_Return); t.Press(Qt::Key_Home); }},
      {"click below", 1, [](GridTest& t) { t.ClickRow(4); }},
      {"click above", 4, [](GridTest& t) { t.ClickRow(0); }},
      {"indicator", 3, [](GridTest& t) { t.ClickIndicator(1); }},
      {"title", 3, [](GridTest& t) { t.ClickTitle(); t.Press(Qt::Key_Down); }},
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
      EXPECT_TRUE(grid_->RowRect(c.insert_row).contains(grid_->InplaceEditor()->geometry().center()));
    }
    EXPECT_EQ(RowTexts(), expected);
    ExpectFile(names);
  }
}

}  // namespace
}  // namespace gridtest
