/*
 * Runs the grid widget against real table files and checks what its item model, painting,
 * scrolling, indicator column and options do. The tests share a fixture that holds the form, the
 * grid, a data source, a table and recorded message boxes. Typically a test writes a table, opens
 * it, shows the form, sends keys or calls the table, then compares the shown rows, the current row
 * and the file. Two helpers observe from outside: one turns Qt's model checker messages into test
 * failures, the other counts the reads that reach the table layer.
 */
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/db/TField.h"
#include "platform/db/Variant.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/vcl/qt/TDBGridFixture.h"

namespace gridtest {
namespace {

// Counts the warnings of QAbstractItemModelTester while it is in scope.
class ModelTesterWarnings {
 public:
  // The counter is static and outlives the object, so it starts from zero here before the handler
  // can raise it.
  ModelTesterWarnings() {
    count_ = 0;
    previous_ = qInstallMessageHandler(&Handler);
  }
  // Without putting the old handler back, Qt messages of later tests would still be counted and
  // swallowed here.
  ~ModelTesterWarnings() { qInstallMessageHandler(previous_); }
  int count() const { return count_; }

 private:
  // Qt takes a plain function pointer, so this must be static and has no object to work on.
  // Messages of other categories are dropped, not passed on to the previous handler, while the
  // object lives.
  static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // The category may be null, and building a std::string from null is undefined, so the null
    // test has to come first.
    if (type != QtDebugMsg && context.category != nullptr &&
        std::string(context.category) == "qt.modeltest") {
      ++count_;
      ADD_FAILURE() << text.toStdString();
    }
  }
  static inline int count_ = 0;
  QtMessageHandler previous_;
};

TEST_F(GridTest, ModelStaysConsistentThroughEveryChangeOfTheTable) {
  // Declared before the tester, so the handler is in place when the tester first checks the model
  // and is removed only after the tester is gone.
  ModelTesterWarnings warnings;
  QAbstractItemModelTester tester(grid_->model(),
                                  QAbstractItemModelTester::FailureReportingMode::Warning);
  OpenTable(Labels(8));
  ShowForm();
  EXPECT_EQ(RowTexts(), Labels(8));
  EXPECT_EQ(grid_->model()->headerData(0, Qt::Horizontal).toString(), "Name");

  // From the first record Down reaches row 1, where Insert opens the new record. Posting sorts it
  // by its key between "Etikett 02" and "Etikett 03", which is index 2.
  Press(Qt::Key_Down);
  Press(Qt::Key_Insert);
  Type("Etikett 02a");
  Press(Qt::Key_Down);    // posts; the editor stays open on the next record
  Press(Qt::Key_Escape);  // closes it
  Press(Qt::Key_End);
  Press(Qt::Key_Down);  // appends
  Press(Qt::Key_Up);    // discards
  // The answer is set before the key, because the confirmation is asked for while the key is being
  // handled. Discarding the appended record has left the last one, "Etikett 08", current, so that
  // is the one deleted.
  boxes_.Answer(IDOK);
  Press(Qt::Key_Delete, Qt::ControlModifier);
  table_.Locate("Name", Variant(std::string("etikett 04")), loCaseInsensitive);
  // "Etikett 99" is typed but never posted: one Escape takes back the text, the next cancels the
  // edit. It must therefore appear neither in the grid nor in the file.
  Press(Qt::Key_F2);
  Type("Etikett 99");
  Press(Qt::Key_Escape);
  Press(Qt::Key_Escape);
  table_.Close();
  EXPECT_EQ(grid_->RowCount(), 0);
  table_.Open();
  // Detaching the source while the table is open must empty the model just as closing does, and
  // attaching it again must bring the rows back.
  grid_->SetDataSource(nullptr);
  EXPECT_EQ(grid_->RowCount(), 0);
  grid_->SetDataSource(&source_);

  EXPECT_EQ(warnings.count(), 0);
  // Eight labels plus "Etikett 02a" make nine, and removing "Etikett 08" leaves eight: 01, 02,
  // 02a, 03 to 07.
  std::vector<std::string> expected = Labels(8);
  expected.insert(expected.begin() + 2, "Etikett 02a");
  expected.pop_back();  // the last one was deleted
  EXPECT_EQ(RowTexts(), expected);
  ExpectFile(expected);
}

// Counts what the grid reads through the table layer.
class CountingTable : public TTable {
 public:
  using TTable::TTable;
  // Mutable because the overrides below are const and still have to count.
  mutable int reads = 0;

 protected:
  void InternalReadField(int64_t ordinal, int field, px::FieldValue* value) const override {
    ++reads;
    TTable::InternalReadField(ordinal, field, value);
  }
  // A whole record counts as one read, the same as a single field above.
  std::vector<px::FieldValue> InternalReadRecord(int64_t ordinal) const override {
    ++reads;
    return TTable::InternalReadRecord(ordinal);
  }
};

TEST_F(GridTest, ReadsOnlyTheRowsOnScreenOfALargeTable) {
  constexpr int kLarge = 20000;
  CreateTable(Labels(kLarge));
  CountingTable large("Table2");
  large.SetTableName(path_);
  // The fixture's source outlives the local table, so it is pointed back at table_ before this
  // test ends.
  source_.SetDataSet(&large);
  large.Open();
  ShowForm();
  // With 10 full rows this gives 11 rows and a budget of 44 reads, against 20000 records in the
  // table.
  const int rows_on_screen = grid_->VisibleRowCount() + 1;  // the last one may be cut
  // Each action may read the rows on screen a few times (a paint, the
  // current record), but never anything like the table.
  const int budget = 4 * rows_on_screen;
  // An empty `current` skips the check of the current record, for steps whose result depends on
  // the page size or that leave a new record. The steps build on each other: Esc drops the record
  // that Ins began.
  struct Step {
    const char* what;
    std::function<void()> act;
    std::string current;
  } steps[] = {
      {"showing", [] {}, "Etikett 00001"},
      {"Ctrl+End", [this] { Press(Qt::Key_End, Qt::ControlModifier); }, "Etikett 20000"},
      {"Page Up", [this] { Press(Qt::Key_PageUp); }, ""},
      {"Ins", [this] { Press(Qt::Key_Insert); }, ""},
      {"Esc", [this] { Press(Qt::Key_Escape); }, ""},
      {"Home", [this] { Press(Qt::Key_Home); }, "Etikett 00001"},
  };
  for (const Step& step : steps) {
    // Reset for each step, so the budget covers one action and the two paints that follow it.
    large.reads = 0;
    step.act();
    // Grabbing paints at once. Otherwise the reads of a pending paint could be missed or fall into
    // a later step.
    grid_->viewport()->grab();
    grid_->verticalHeader()->viewport()->grab();
    EXPECT_LE(large.reads, budget) << step.what;
    EXPECT_GT(large.reads, 0) << step.what << ": the rows on screen are read";
    // Qt's views keep data for every row of their model: it must hold only
    // the rows on screen.
    EXPECT_LE(grid_->model()->rowCount(), rows_on_screen) << step.what;
    EXPECT_LE(grid_->verticalHeader()->count(), rows_on_screen) << step.what;
    if (!step.current.empty()) {
      EXPECT_EQ(large.FieldByName("Name")->AsString(), step.current) << step.what;
      EXPECT_EQ(QString::fromStdString(ShownText(ViewRow())), QString::fromStdString(step.current))
          << step.what;
    }
  }
  // Closed while still attached, then detached, so the grid never refers to a destroyed table.
  large.Close();
  source_.SetDataSet(&table_);
}

TEST_F(GridTest, WheelAndScrollBarMoveTheViewNotTheCurrentRecord) {
  OpenTable(Labels(30));
  ShowForm();
  const int page = grid_->VisibleRowCount();
  // Leaves enough records below the first page for the wheel and the scroll bar to have room to
  // move.
  ASSERT_LT(page + 3, 30);
  table_.MoveToDisplayRow(1);
  Press(Qt::Key_F2);  // the editor goes with its row
  ASSERT_TRUE(grid_->EditorMode());
  EXPECT_TRUE(grid_->RowRect(1).contains(grid_->InplaceEditor()->geometry()));

  // An angle delta of -120 is one notch towards the user, which scrolls down. sendEvent delivers
  // it synchronously, so the top row can be read right after.
  QWheelEvent wheel(QPointF(20, 20), grid_->viewport()->mapToGlobal(QPointF(20, 20)), QPoint(),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(grid_->viewport(), &wheel);
  const int top = grid_->TopRow();
  EXPECT_GT(top, 1) << "one notch scrolls a few rows";
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_EQ(ViewRow(), -1) << "the current record is off screen";
  EXPECT_EQ(ShownText(top), Labels(30)[top]);
  // The editor belongs to row 1 and has to leave the visible area with it, not float over other
  // records.
  EXPECT_FALSE(grid_->viewport()->rect().intersects(grid_->InplaceEditor()->geometry()));

  // At the maximum the last record sits at the bottom: with a page of 10 the top row is 20 and
  // rows 20 to 29 show.
  grid_->RecordScrollBar()->setValue(grid_->RecordScrollBar()->maximum());
  EXPECT_EQ(grid_->TopRow(), 30 - page);
  EXPECT_EQ(ShownText(29), "Etikett 30");
  EXPECT_EQ(CurrentRow(), 1);

  // A key brings the current record back into view, scrolling as little as
  // needed: from below, it comes in at the top.
  Press(Qt::Key_Down);
  EXPECT_EQ(CurrentRow(), 2);
  EXPECT_EQ(ViewRow(), 2);
  EXPECT_EQ(grid_->TopRow(), 2);
  // Down moved from row 1 to row 2 with the editor still open, so it now holds the text of the
  // third record.
  EXPECT_EQ(EditorText(), "Etikett 03");
  EXPECT_TRUE(grid_->RowRect(2).contains(grid_->InplaceEditor()->geometry()));
  EXPECT_TRUE(grid_->viewport()->rect().contains(grid_->InplaceEditor()->geometry()));
  ExpectFile(Labels(30));
}

TEST_F(GridTest, ANewRecordAppearsInTheRowOfTheRecordThatWasCurrent) {
  OpenTable(Labels(20));
  ShowForm();
  table_.MoveToDisplayRow(12);  // scrolls down
  table_.MoveToDisplayRow(10);  // a row in the middle of the view
  const int top = grid_->TopRow();
  // The test needs a scrolled view. With the top at 0, an unwanted jump to the start of the table
  // would go unnoticed.
  ASSERT_GT(top, 0);
  const int y = grid_->RowRect(10).top();
  struct Case {
    const char* what;
    QWidget* focus;
    std::function<void()> insert;
  } cases[] = {
      // An import starts its record while the focus is on the button.
      {"table layer", button_, [this] { table_.Insert(); }},
      {"Ins key", grid_, [this] { Press(Qt::Key_Insert); }},
  };
  for (const Case& c : cases) {
    // The first case inserts while the grid lacks the focus, so the row must stay put without any
    // key passing through the grid.
    c.focus->setFocus();
    c.insert();
    EXPECT_EQ(CurrentRow(), 10) << c.what;
    EXPECT_EQ(grid_->TopRow(), top) << c.what;
    EXPECT_EQ(grid_->RowRect(10).top(), y) << c.what;
    EXPECT_EQ(grid_->IndicatorMarkOf(10), IndicatorMark::kInsert) << c.what;
    // Row n shows label n + 1, so row 10 held "Etikett 11". The blank record takes its place and
    // pushes it down to row 11.
    EXPECT_EQ(ShownText(10), "") << c.what;
    EXPECT_EQ(ShownText(11), "Etikett 11") << c.what;
    // Escape has to reach the grid, also after the case that focused the button. It discards the
    // new record and restores the starting state for the next case.
    grid_->setFocus();
    Press(Qt::Key_Escape);
    EXPECT_EQ(ShownText(10), "Etikett 11") << c.what;
  }
}

TEST_F(GridTest, LocateCentresTheFoundRecordAsFarAsTheTableAllows) {
  OpenTable(Labels(30));
  ShowForm();
  const int row_height = grid_->rowHeight(0);
  const int middle = grid_->viewport()->height() / 2;
  // The order matters, since each search starts from the scroll position the last one left.
  // "Etikett 12" follows "Etikett 30" and so is approached from below.
  struct Case {
    const char* name;
    int row;
    const char* where;  // "middle", "top" or "bottom"
  } cases[] = {
      {"etikett 16", 15, "middle"},
      {"ETIKETT 02", 1, "top"},
      {"Etikett 30", 29, "bottom"},
      {"Etikett 12", 11, "middle"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(table_.Locate("Name", Variant(std::string(c.name)), loCaseInsensitive)) << c.name;
    EXPECT_EQ(CurrentRow(), c.row) << c.name;
    EXPECT_EQ(ViewRow(), c.row) << c.name;
    const int centre = grid_->RowRect(c.row).center().y();
    const std::string where = c.where;
    // The row's centre may miss the middle of the view by up to one row height.
    if (where == "middle") {
      EXPECT_LE(std::abs(centre - middle), row_height) << c.name;
    } else if (where == "top") {
      EXPECT_EQ(grid_->TopRow(), 0) << c.name;
    } else {
      // Row 29 cannot be centred because no records follow it, so the view must stop at its end
      // with that row as the last full one.
      EXPECT_EQ(grid_->RecordScrollBar()->value(), grid_->RecordScrollBar()->maximum()) << c.name;
      EXPECT_EQ(grid_->TopRow() + grid_->VisibleRowCount() - 1, c.row) << c.name;
    }
  }
}

// Counts pixels with a grey value below 64 of 255. QRect's bottom and right are inclusive, hence
// the <= in both loops, and an empty area gives 0. The area must lie inside the image.
int DarkPixels(const QImage& image, const QRect& area) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 64) ++count;
    }
  }
  return count;
}

TEST_F(GridTest, IndicatorDrawsEachMarkInTheCurrentRowOnly) {
  OpenTable(Labels(6));
  ShowForm();
  table_.MoveToDisplayRow(2);
  QHeaderView* indicator = grid_->verticalHeader();
  EXPECT_EQ(indicator->width(), TDBGrid::kIndicatorWidth + 1) << "11 pixels and the grid line";
  // Leaves out the grid lines, one pixel at the right and one at the bottom, so that only the mark
  // itself can count as dark.
  auto section = [&](int row) {
    return QRect(0, indicator->sectionViewportPosition(row), TDBGrid::kIndicatorWidth,
                 indicator->sectionSize(row) - 1);
  };
  // Pictures are saved only when this variable names a directory. Unset, it gives null and the
  // test just compares.
  const char* screenshots = std::getenv("IMPORTER_SCREENSHOT_DIR");
  // Each case continues from the state of the one before, so they can't be reordered: the insert
  // case first has to escape from the edit.
  struct Case {
    IndicatorMark mark;
    std::function<void()> reach;
    const char* screenshot;
  } cases[] = {
      {IndicatorMark::kBrowse, [] {}, nullptr},
      {IndicatorMark::kEdit,
       [this] {
         Press(Qt::Key_F2);
         // With the editor open, End acts in the text and not on the table: the mark is still
         // expected in row 2 afterwards.
         Press(Qt::Key_End);
         Type(" neu");
       },
       "grid-editing.png"},
      {IndicatorMark::kInsert,
       [this] {
         Press(Qt::Key_Escape);
         Press(Qt::Key_Escape);
         Press(Qt::Key_Insert);
       },
       "grid-new-record.png"},
  };
  std::vector<QImage> marks;
  for (const Case& c : cases) {
    c.reach();
    // A failure here leaves the test, so the comparisons after the loop always find an image for
    // each case.
    ASSERT_EQ(grid_->IndicatorMarkOf(2), c.mark);
    const QImage image = indicator->viewport()->grab().toImage();
    EXPECT_GT(DarkPixels(image, section(2)), 4) << static_cast<int>(c.mark);
    for (int row : {0, 1, 3, 4}) {
      EXPECT_EQ(DarkPixels(image, section(row)), 0) << static_cast<int>(c.mark) << " row " << row;
    }
    // Kept in case order: browse, edit, insert. The pairwise comparison below proves that the
    // marks differ in shape and not just in state.
    marks.push_back(image.copy(section(2)));
    if (screenshots != nullptr && c.screenshot != nullptr) {
      form_.grab(grid_->geometry().adjusted(-8, -8, 8, 8))
          .save(QString::fromUtf8(screenshots) + "/" + c.screenshot);
    }
  }
  EXPECT_NE(marks[0], marks[1]);
  EXPECT_NE(marks[1], marks[2]);
  EXPECT_NE(marks[0], marks[2]);
}

TEST_F(GridTest, ADamagedRecordShowsOneErrorAndTheRestOfTheTable) {
  std::vector<testsupport::LabelType> labels(5);
  for (int i = 0; i < 5; ++i) {
    labels[i].name = Labels(5)[static_cast<size_t>(i)];
    // Only "Etikett 03" gets a true value, so its byte can be told from the false ones before it
    // is overwritten.
    labels[i].landscape = i == 2;
  }
  testsupport::CreateLabelTable(path_, testsupport::TargetLabelTableSpec(), labels);
  {
    // "Quer" lies 58 bytes into the record, after "Name" and eight numbers;
    // 0x81 is true, 0x55 no logical value at all.
    std::fstream file(path_, std::ios::in | std::ios::out | std::ios::binary);
    // The iterators read from the stream's buffer and don't set its end-of-file state, so the same
    // stream can seek and write afterwards.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const size_t record = bytes.find("Etikett 03");
    ASSERT_NE(record, std::string::npos);
    // Guards the offset: if the record layout changes, the test stops here instead of damaging
    // some other field.
    ASSERT_EQ(static_cast<unsigned char>(bytes[record + 58]), 0x81);
    file.seekp(static_cast<std::streamoff>(record + 58));
    // The end of the block closes the stream and so writes the byte out before table_ opens the
    // file.
    file.put(static_cast<char>(0x55));
  }
  table_.SetTableName(path_);
  table_.Open();
  grid_->SetColumn("Quer", "Quer", 439);
  ShowForm();
  // Painting repeatedly, with events handled in between, gives a second box the chance to appear
  // if the error were reported again.
  for (int paint = 0; paint < 3; ++paint) {
    grid_->viewport()->grab();
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(boxes_.shown().size(), 1u) << "one box, not one per paint";
  EXPECT_NE(boxes_.shown()[0].text.find("userlabels2.db"), std::string::npos)
      << boxes_.shown()[0].text;
  EXPECT_EQ(ShownText(1), "False");
  // Only the damaged value stays blank. The rows before and after it still show theirs.
  EXPECT_EQ(ShownText(2), "");
  EXPECT_EQ(ShownText(3), "False");
}

// Another program (a second handle: its locks exclude ours as another
// program's do) posts while the grid shows the table: the grid shows the new
// state as after a post of its own, the current record keeping its row.
TEST_F(GridTest, AnotherProgramsPostShowsAsOurOwnDoes) {
  OpenTable(Labels(5));
  ShowForm();
  Press(Qt::Key_Down);
  px::OpenOptions options;
  options.read_only = false;
  auto other = px::Table::Open(*px::Env::Default(), path_, options);
  ASSERT_TRUE(other.ok()) << other.status().message();
  std::vector<uint8_t> record = (*other)->BlankRecord();
  // Field 0 is the key, and "Etikett 00" sorts ahead of "Etikett 01", so the new record becomes
  // row 0.
  ASSERT_TRUE((*other)->codec().Encode(0, px::FieldValue::Text("Etikett 00"), record).ok());
  ASSERT_TRUE((*other)->Insert(record).ok());

  // A paint reads its rows under the table's lock and finds the post; the
  // grid then follows without waiting for its regular look.
  EXPECT_FALSE(table_.ChangedSinceShown());
  (void)grid_->grab();  // paints, also offscreen
  EXPECT_TRUE(table_.ChangedSinceShown());
  // The paint only notices the change. The grid reloads its rows once the event loop runs.
  QApplication::processEvents();
  std::vector<std::string> expected = Labels(5);
  expected.insert(expected.begin(), "Etikett 00");
  EXPECT_EQ(RowTexts(), expected);
  // The row number is what stays: row 1 held "Etikett 02" before the post and holds "Etikett 01"
  // after it.
  EXPECT_EQ(CurrentRow(), 1);

  ASSERT_TRUE((*other)->Delete(0, record).ok());
  // Called directly, so the test needn't wait for the grid's regular look or paint first.
  grid_->FollowOtherPrograms();
  EXPECT_EQ(RowTexts(), Labels(5));
  EXPECT_EQ(CurrentRow(), 1);
  EXPECT_TRUE(boxes_.shown().empty());
}

TEST_F(GridTest, OptionsShapeTheGrid) {
  OpenTable(Labels(6));
  ShowForm();
  QHeaderView* titles = grid_->horizontalHeader();
  QHeaderView* indicator = grid_->verticalHeader();

  // The window's grids: one fixed column of 439 pixels and its line.
  EXPECT_EQ(grid_->columnWidth(0), 439 + 1);
  EXPECT_EQ(titles->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_FALSE(titles->sectionsMovable());
  EXPECT_FALSE(titles->isHidden());
  EXPECT_FALSE(indicator->isHidden());
  EXPECT_EQ(titles->model()->headerData(0, Qt::Horizontal).toString(), "Name");

  // Every call passes a complete set built from kWindowGridOptions, so a flag added for one check
  // doesn't carry over to the next.
  grid_->SetOptions(kWindowGridOptions | dgColumnResize);
  EXPECT_EQ(titles->sectionResizeMode(0), QHeaderView::Interactive);
  grid_->SetOptions(kWindowGridOptions & ~(dgTitles | dgIndicator | dgColLines));
  EXPECT_TRUE(titles->isHidden());
  EXPECT_TRUE(indicator->isHidden());
  // Without column lines the extra pixel goes and the width is the plain 439.
  EXPECT_EQ(grid_->columnWidth(0), 439);

  // Without dgEditing, or with whole rows selected, nothing edits.
  for (TDBGridOptions options :
       {kWindowGridOptions & ~dgEditing, kWindowGridOptions | dgRowSelect}) {
    grid_->SetOptions(options);
    Press(Qt::Key_F2);
    Type("x");
    EXPECT_FALSE(grid_->EditorMode());
    EXPECT_EQ(table_.State(), dsBrowse);
    // Only a missing dgEditing also forbids inserting, deleting and appending. End followed by
    // Down would otherwise append a record, and Ctrl+Delete would ask for confirmation.
    if (!(options & dgEditing)) {
      Press(Qt::Key_Insert);
      Press(Qt::Key_Delete, Qt::ControlModifier);
      Press(Qt::Key_End);
      Press(Qt::Key_Down);
      EXPECT_EQ(table_.State(), dsBrowse);
      EXPECT_TRUE(boxes_.shown().empty());
    }
  }

  // dgAlwaysShowEditor: open whenever the grid has the focus, even after Esc.
  grid_->SetOptions(kWindowGridOptions | dgAlwaysShowEditor);
  EXPECT_TRUE(grid_->EditorMode());
  Press(Qt::Key_Escape);
  EXPECT_TRUE(grid_->EditorMode());
  // The editor follows the focus: it closes when the button takes it and opens again when the grid
  // gets it back, with no key pressed.
  button_->setFocus();
  EXPECT_FALSE(grid_->EditorMode());
  grid_->setFocus();
  EXPECT_TRUE(grid_->EditorMode());
  ExpectFile(Labels(6));
}

}  // namespace
}  // namespace gridtest
