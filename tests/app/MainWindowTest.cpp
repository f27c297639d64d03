/*
 * Drives the main window through Qt events and checks what reaches the screen, the message boxes
 * and the table files. Each test builds a sandbox, in all but the first with both tables and a
 * registry entry, then calls Show(), which creates the form and hands it to the scripted boxes
 * before it appears. Table files are read back from disk, so a record that is only pending in the
 * form does not count as written. The sandbox is declared before the form, so the form is
 * destroyed first, while the sandbox still exists.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/TForm1.h"
#include "platform/vcl/TApplication.h"
#include "platform/vcl/qt/TBitBtn.h"
#include "platform/vcl/qt/TDBGrid.h"
#include "platform/vcl/qt/TLabel.h"
#include "tests/support/workflow/ImporterSandbox.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/qt/QtTestApplication.h"
#include "tests/support/workflow/ScriptedMessageBoxes.h"

namespace {

// The constant exists for its side effect: the call runs during static initialization, ahead of
// the tests.
const bool kQtApplication = testsupport::RegisterQtApplication();

using testsupport::ImporterSandbox;
using testsupport::NamesInFile;

using testsupport::ReadFileBytes;

// Records each box with whether the main window was on the screen then.
class WatchingBoxes : public testsupport::ScriptedMessageBoxes {
 public:
  int Show(const std::string& text, const std::string& caption, int flags) override {
    // A QWidget has no window handle until its native window is created, so both pointers are
    // tested first. One entry is pushed per box, which keeps window_visible in step with shown().
    window_visible.push_back(window != nullptr && window->windowHandle() != nullptr &&
                             window->windowHandle()->isVisible());
    return ScriptedMessageBoxes::Show(text, caption, flags);
  }
  // Borrowed from the test's form; while it is null each box is recorded as not visible.
  QWidget* window = nullptr;
  std::vector<bool> window_visible;
};

class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Application->Title = "Etikettenformat-Import Pelora 6.5";
    Application->SetMessageBoxService(&boxes_);
  }
  // Detached here because boxes_ is destroyed with the fixture and must not be reachable after
  // that.
  void TearDown() override { Application->SetMessageBoxService(nullptr); }

  // A sandbox with both tables and the registry entry.
  void Prepare(ImporterSandbox& s) {
    s.CreateSource({{"Herma 4226", 3, 8}, {"Zweckform 3475", 3, 8}});
    s.CreateTarget({{"Avery L7163"}});
    s.WriteRegistry(s.profile_value());
  }

  std::unique_ptr<TForm1> Show() {
    auto form = std::make_unique<TForm1>();
    // Set before ShowWithCommand(), since a box raised during that call would otherwise be
    // recorded as false whatever the window did.
    boxes_.window = form.get();
    form->ShowWithCommand(ShowCommand::kNormal);
    return form;
  }

  WatchingBoxes boxes_;
};

TEST_F(MainWindowTest, StartUpBoxesComeBeforeTheWindowIsOnTheScreen) {
  ImporterSandbox s;  // no tables at all
  auto form = Show();
  ASSERT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(boxes_.shown()[0].caption, "Zweck dieses Tools");
  EXPECT_EQ(boxes_.window_visible, (std::vector<bool>{false, false}));
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->BitBtn1->isEnabled());
  EXPECT_EQ(form->LabelUDB2Name->Caption(), "Noch keine Ziel-DB geöffnet");
}

TEST_F(MainWindowTest, OpenedWindowShowsTheTablesAndTheTargetPath) {
  ImporterSandbox s;
  Prepare(s);
  auto form = Show();
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_TRUE(form->BitBtn1->isEnabled());
  EXPECT_EQ(form->LabelUDB2Name->Caption(), s.target_path());
  EXPECT_EQ(form->LabelUDB2Name->Hint(), s.target_path());
  EXPECT_EQ(form->DBGrid1->RowCount(), 2);
  EXPECT_EQ(form->DBGrid2->RowCount(), 1);
  // Focus may arrive only through the event loop, so the test polls for up to 1000 ms rather than
  // checking once.
  EXPECT_EQ(QTest::qWaitFor([&] { return QApplication::focusWidget() == form->DBGrid1; }, 1000),
            true);
  EXPECT_EQ(form->windowTitle(), QString("Etikettenformat-Import Pelora 6.5"));
}

TEST_F(MainWindowTest, ClickOnTheButtonImportsAndTheNextClickPosts) {
  ImporterSandbox s;
  Prepare(s);
  auto form = Show();
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  // The first click only fills a new record: dsInsert means it is pending, and the 2 grid rows are
  // one stored record plus this one.
  EXPECT_EQ(form->Table2.State(), dsInsert);
  EXPECT_EQ(form->Table2.FieldByName("Name")->AsString(), "Herma 4226");
  EXPECT_EQ(form->DBGrid2->RowCount(), 2);
  // Selects "Zweckform 3475" as the next source. The second click posts "Herma 4226" before it
  // starts that import, which is why the file holds two names and not three.
  form->Table1.Next();
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  EXPECT_EQ(NamesInFile(s.target_path()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226"}));
  // A failure of the handler reaches the default exception display.
  form->Table2.Cancel();
  // A record without a Name: the click has to post it first, and the required field refuses.
  form->Table2.Insert();
  form->Table2.FieldByName("SpaltenAnz")->SetAsVariant(1);
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  // The exception's own text has no full stop, as TableLayerTest shows; the one here is added on
  // the way to the box.
  EXPECT_EQ(boxes_.shown()[0].text, "Feld 'Name' muß einen Wert haben.");
  EXPECT_EQ(boxes_.shown()[0].caption, "Etikettenformat-Import Pelora 6.5");
}

// Closing posts what the user saw pending, as a row change would.
TEST_F(MainWindowTest, ClosingPostsAPendingImport) {
  ImporterSandbox s;
  Prepare(s);
  auto form = Show();
  QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(NamesInFile(s.target_path()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226"}));
}

TEST_F(MainWindowTest, ClosingWithARecordThatCannotBePostedAsksAndNeinKeepsTheWindow) {
  ImporterSandbox s;
  Prepare(s);
  auto form = Show();
  std::string before = ReadFileBytes(s.target_path());
  form->Table2.Insert();
  form->Table2.FieldByName("SpaltenAnz")->SetAsVariant(2);
  // Answers are queued in the order of the boxes: the first acknowledges the post error, the
  // second declines to close.
  boxes_.Answer(IDOK);
  boxes_.Answer(IDNO);
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(boxes_.shown().size(), 2u);
  EXPECT_EQ(boxes_.shown()[0].text, "Feld 'Name' muß einen Wert haben.");
  // MB_DEFBUTTON2 makes No the default button, so a hasty Enter keeps the window and the record.
  EXPECT_EQ(boxes_.shown()[1].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
  EXPECT_EQ(form->Table2.State(), dsInsert);
  EXPECT_EQ(ReadFileBytes(s.target_path()), before);
  // "Ja" closes and the record is lost, unwritten.
  boxes_.Answer(IDOK);
  boxes_.Answer(IDYES);
  EXPECT_TRUE(form->close());
  EXPECT_EQ(boxes_.shown().size(), 4u);
  EXPECT_EQ(ReadFileBytes(s.target_path()), before);
}

TEST_F(MainWindowTest, ClosingDiscardsAnUnmodifiedNewRecordSilently) {
  ImporterSandbox s;
  Prepare(s);
  auto form = Show();
  std::string before = ReadFileBytes(s.target_path());
  // Nothing is assigned after Append(), so the record counts as unmodified and is dropped. An
  // attempt to post it would fail on the empty Name and raise a box.
  form->Table2.Append();
  EXPECT_TRUE(form->close());
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_EQ(ReadFileBytes(s.target_path()), before);
}

TEST_F(MainWindowTest, RenameTypedInTheUpperGridIsPostedOnClose) {
  ImporterSandbox s;
  Prepare(s);
  auto form = Show();
  QApplication::setActiveWindow(form.get());
  form->DBGrid1->setFocus();
  // The first key goes to the grid and opens the editor with "H" in place of the selected name;
  // the other keys must go to the editor, which makes "Herma 9999".
  QTest::keyClicks(form->DBGrid1, "H");
  ASSERT_TRUE(form->DBGrid1->EditorMode());
  QTest::keyClicks(form->DBGrid1->InplaceEditor(), "erma 9999");
  QTest::keyClick(form->DBGrid1->InplaceEditor(), Qt::Key_Return);
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].caption, "Sicher?");
  // The test changes no row after the edit, so the name has to be in the file by the close at the
  // latest.
  EXPECT_TRUE(form->close());
  EXPECT_EQ(NamesInFile(s.source_path()),
            (std::vector<std::string>{"Herma 9999", "Zweckform 3475"}));
}

}  // namespace
