/*
 * Checks when the "Sicher?" question appears while a name is changed in either grid, and what each
 * answer does to the table state, the cell text and the record lock. Start() rebuilds sandbox,
 * form and box log, and SetUp() runs it before each test. Keys go mainly through Type(), answers
 * are queued on boxes_ beforehand, and a second table handle tells whether a record is locked. The
 * two grids differ in order: the upper one asks before the edit begins, the lower one once the
 * record is already in edit state, and many expectations follow from that.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <functional>

#include "app/TForm1.h"
#include "platform/db/Exceptions.h"
#include "platform/vcl/qt/GridCellEditor.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/TDBGrid.h"
#include "tests/support/workflow/ImporterSandbox.h"
#include "tests/support/qt/QtTestApplication.h"
#include "tests/support/workflow/ScriptedMessageBoxes.h"

namespace {

const bool kQtApplication = testsupport::RegisterQtApplication();

using testsupport::ImporterSandbox;
using testsupport::NamesInFile;

class RenameConfirmationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Title = "Etikettenformat-Import Pelora 6.5";
    Application->SetMessageBoxService(&boxes_);
    // Runs last, since the form may raise boxes as it opens and needs the service in place.
    Start();
  }
  void TearDown() override {
    // The form goes first because it has the sandbox's tables open. The service is detached last,
    // so a box raised during the teardown still reaches boxes_.
    form_.reset();
    sandbox_.reset();
    Application->SetMessageBoxService(nullptr);
  }

  // A fresh sandbox with both tables and the window open on them.
  void Start() {
    form_.reset();
    sandbox_.reset();
    // Start() is also called in the middle of a test, so boxes from an earlier round must not
    // count in the next one.
    boxes_.Clear();
    sandbox_ = std::make_unique<ImporterSandbox>();
    sandbox_->CreateSource({{"Herma 4226"}, {"Zweckform 3475"}});
    sandbox_->CreateTarget({{"Avery L7163"}, {"Zweckform L7160"}});
    sandbox_->WriteRegistry(sandbox_->profile_value());
    form_ = std::make_unique<TForm1>();
    form_->ShowWithCommand(ShowCommand::kNormal);
    // Focus given to a grid takes effect only in the active window, and Type() relies on it.
    QApplication::setActiveWindow(form_.get());
    ASSERT_TRUE(boxes_.shown().empty());
  }

  // Types `text` into `grid` as a user does: the first character opens the
  // cell editor, the rest go to the editor.
  void Type(TDBGrid* grid, const QString& text) {
    grid->setFocus();
    for (QChar c : text) {
      // Chosen anew for each character, because the first one can open the editor: for "Neu" the
      // grid gets "N" and the editor gets "e" and "u".
      QWidget* target = grid->EditorMode() ? static_cast<QWidget*>(grid->InplaceEditor()) : grid;
      QTest::keyClicks(target, QString(c));
    }
  }
  QString CellText(TDBGrid* grid) { return grid->InplaceEditor()->text(); }
  int Questions() {
    int n = 0;
    // The comparison adds 1 or 0, so error boxes and other confirmations are not counted.
    for (const auto& box : boxes_.shown()) n += box.caption == "Sicher?";
    return n;
  }
  // Whether another handle on the same file can lock the current record.
  bool LockedForOthers(TTable& table, const std::string& path, const std::string& name) {
    TTable other(table.Name());
    other.SetTableName(path);
    other.Open();
    // The name must be the one stored in the file, since a rename that is typed but not posted is
    // invisible to this handle. Option 0 compares with regard to case.
    EXPECT_TRUE(other.Locate("Name", Variant(name), 0));
    try {
      // Edit() takes the record lock at once, so an engine error here is read as a lock held
      // elsewhere. When it succeeds, the Cancel() below gives the lock back and the probe leaves
      // nothing behind.
      other.Edit();
    } catch (const EDBEngineError&) {
      return true;
    }
    other.Cancel();
    return false;
  }

  testsupport::ScriptedMessageBoxes boxes_;
  std::unique_ptr<ImporterSandbox> sandbox_;
  std::unique_ptr<TForm1> form_;
};

TEST_F(RenameConfirmationTest, EachGridAndAnswerLeavesWhatItShould) {
  struct Case {
    bool upper;
    int answer;
    TDataSetState state;
    bool locked;
    QString text_after_first_key;  // the cell after typing "X" over the selected name
  } cases[] = {
      {true, IDOK, dsEdit, true, "X"},
      {true, IDCANCEL, dsBrowse, false, "Herma 4226"},
      {false, IDOK, dsEdit, true, "X"},
      {false, IDCANCEL, dsEdit, true, "Avery L7163"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.upper ? "upper" : "lower") + (c.answer == IDOK ? " OK" : " Cancel"));
    // Fresh files, form and box log for each case, so an edit or a lock left by the previous one
    // cannot leak in.
    Start();
    TDBGrid* grid = c.upper ? form_->DBGrid1 : form_->DBGrid2;
    TTable& table = c.upper ? form_->Table1 : form_->Table2;
    const std::string path = c.upper ? sandbox_->source_path() : sandbox_->target_path();
    const std::string name = c.upper ? "Herma 4226" : "Avery L7163";
    boxes_.Answer(c.answer);
    Type(grid, "X");
    ASSERT_EQ(boxes_.shown().size(), 1u);
    EXPECT_EQ(boxes_.shown()[0].flags, MB_OKCANCEL | MB_ICONQUESTION);
    EXPECT_NE(boxes_.shown()[0].text.find(c.upper ? "Original-Datenbank von Pelora 6.0"
                                                   : "Datenbank von Pelora 6.5"),
              std::string::npos);
    EXPECT_EQ(table.State(), c.state);
    EXPECT_EQ(CellText(grid), c.text_after_first_key);
    EXPECT_EQ(LockedForOthers(table, path, name), c.locked);

    // The next keystroke asks again only where the edit was refused before it began.
    Type(grid, "Y");
    // In the upper grid Cancel leaves browse state, so "Y" tries to start an edit again and makes
    // 2 questions. In the other three cases the table is already in dsEdit, no new edit begins,
    // and the count stays 1.
    EXPECT_EQ(Questions(), c.upper && c.answer != IDOK ? 2 : 1);
  }
}

TEST_F(RenameConfirmationTest, ConfirmedRenameIsWrittenAtTheNextRowChange) {
  boxes_.Answer(IDOK);
  Type(form_->DBGrid2, "Briefmarken");
  QTest::keyClick(form_->DBGrid2->InplaceEditor(), Qt::Key_Return);
  // The move to another row is what posts the record, as Next() does after an edit in
  // TableLayerTest.
  QTest::keyClick(form_->DBGrid2, Qt::Key_Down);
  EXPECT_EQ(form_->Table2.State(), dsBrowse);
  EXPECT_EQ(NamesInFile(sandbox_->target_path()),
            (std::vector<std::string>{"Briefmarken", "Zweckform L7160"}));
  EXPECT_EQ(Questions(), 1);
}

TEST_F(RenameConfirmationTest, CancelInTheLowerGridThenEscLeavesEditState) {
  boxes_.Answer(IDCANCEL);
  Type(form_->DBGrid2, "X");
  ASSERT_EQ(form_->Table2.State(), dsEdit);
  // The declined question still left the record in edit state and locked, so Esc has to undo both.
  QTest::keyClick(form_->DBGrid2->InplaceEditor(), Qt::Key_Escape);
  EXPECT_EQ(form_->Table2.State(), dsBrowse);
  EXPECT_FALSE(LockedForOthers(form_->Table2, sandbox_->target_path(), "Avery L7163"));
}

TEST_F(RenameConfirmationTest, NewRecordsDeletionsAndOpeningTheEditorAskNothing) {
  // An import's record, renamed before it is posted.
  QTest::mouseClick(form_->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(form_->Table2.State(), dsInsert);
  Type(form_->DBGrid2, "Neu");
  // A row inserted with Ins in the upper grid.
  form_->DBGrid1->setFocus();
  QTest::keyClick(form_->DBGrid1, Qt::Key_Insert);
  Type(form_->DBGrid1, "Eingefuegt");
  // One Esc goes to the editor and one to the grid. The inserted row never reaches the file, as
  // the name check at the end shows.
  QTest::keyClick(form_->DBGrid1->InplaceEditor(), Qt::Key_Escape);
  QTest::keyClick(form_->DBGrid1, Qt::Key_Escape);
  // F2 and Enter open the editor, the caret moves: no change, no question.
  QTest::keyClick(form_->DBGrid1, Qt::Key_F2);
  QTest::keyClick(form_->DBGrid1->InplaceEditor(), Qt::Key_Left);
  QTest::keyClick(form_->DBGrid1->InplaceEditor(), Qt::Key_Return);
  QTest::keyClick(form_->DBGrid1, Qt::Key_Return);
  EXPECT_EQ(form_->Table1.State(), dsBrowse);
  // A deletion asks its own confirmation only.
  QTest::keyClick(form_->DBGrid1->InplaceEditor(), Qt::Key_Escape);
  // No answer is scripted for this box, yet the record is gone from the file below, so the default
  // answer of the boxes confirms.
  QTest::keyClick(form_->DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(Questions(), 0);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].caption, "Bestätigung");
  EXPECT_EQ(NamesInFile(sandbox_->source_path()), (std::vector<std::string>{"Zweckform 3475"}));
}

TEST_F(RenameConfirmationTest, ReadOnlyTableAsksNothingAndTakesNothing) {
  // The form is rebuilt so that its tables are opened on the file after it became read-only.
  form_.reset();
  testsupport::MakeReadOnly(sandbox_->source_path());
  form_ = std::make_unique<TForm1>();
  form_->ShowWithCommand(ShowCommand::kNormal);
  QApplication::setActiveWindow(form_.get());
  Type(form_->DBGrid1, "X");
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(form_->Table1.State(), dsBrowse);
}

TEST_F(RenameConfirmationTest, RecordLockedElsewhereAsksFirstOnlyInTheUpperGrid) {
  TTable holder1("Table1"), holder2("Table2");
  holder1.SetTableName(sandbox_->source_path());
  holder2.SetTableName(sandbox_->target_path());
  holder1.Open();
  holder2.Open();
  // A freshly opened table stands on its first record, so these two calls lock "Herma 4226" and
  // "Avery L7163", the same records the form has current.
  holder1.Edit();
  holder2.Edit();

  Type(form_->DBGrid1, "X");  // question, OK, then the lock error
  ASSERT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(boxes_.shown()[0].caption, "Sicher?");
  EXPECT_EQ(boxes_.shown()[1].caption, "Etikettenformat-Import Pelora 6.5");
  EXPECT_EQ(form_->Table1.State(), dsBrowse);
  // The lock error comes after the question was answered, and the cell falls back to the stored
  // name.
  EXPECT_EQ(CellText(form_->DBGrid1), "Herma 4226");

  boxes_.Clear();
  // In the lower grid the lock is attempted before the question would come, so the edit fails
  // without one.
  Type(form_->DBGrid2, "X");  // the error alone
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].caption, "Etikettenformat-Import Pelora 6.5");
  EXPECT_EQ(form_->Table2.State(), dsBrowse);
}

}  // namespace
