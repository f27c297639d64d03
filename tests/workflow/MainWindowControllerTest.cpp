/*
 * Runs the controller with its own tables and events against a recording view, where the other
 * workflow tests call the handlers on a sandbox form. The fixture supplies files and registry and
 * puts scripted message boxes into the global Application. Show has to come before import, because
 * it opens the tables; errors in a handler end up in a box and do not reach the caller.
 */
#include "workflow/MainWindowController.h"

#include <gtest/gtest.h>

#include "platform/vcl/TApplication.h"
#include "tests/support/workflow/ImporterSandbox.h"
#include "tests/support/workflow/ScriptedMessageBoxes.h"
#include "workflow/WorkflowTexts.h"

namespace {

using testsupport::ImporterSandbox;
using testsupport::NamesInFile;
using testsupport::ScriptedMessageBoxes;

// What the window would show.
class RecordingView : public MainWindowView {
 public:
  void SetTargetCaption(const std::string& text) override { caption = text; }
  void SetTargetHint(const std::string& text) override { hint = text; }
  void SetImportEnabled(bool enabled) override { import_enabled = enabled; }

  std::string caption;
  std::string hint;
  // Starts disabled, so a true value proves that the controller enabled the import.
  bool import_enabled = false;
};

// The sandbox gives the files and the registry; the controller brings its
// own tables, as a window does.
class MainWindowControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.CreateSource({{"Herma 4226"}, {"Zweckform 3475"}});
    sandbox_.CreateTarget({{"Avery L7163"}});
    sandbox_.WriteRegistry(sandbox_.profile_value());
    // Application outlives the fixture while boxes_ does not, so TearDown has to take the pointer
    // out again.
    Application->SetMessageBoxService(&boxes_);
  }
  void TearDown() override { Application->SetMessageBoxService(nullptr); }

  ImporterSandbox sandbox_;
  ScriptedMessageBoxes boxes_;
  RecordingView view_;
};

TEST_F(MainWindowControllerTest, ShowOpensBothTablesAndTellsTheViewWhereTheTargetIs) {
  MainWindowController controller(view_);
  controller.FormShow();
  EXPECT_TRUE(boxes_.shown().empty());
  EXPECT_TRUE(controller.Table1.Active());
  EXPECT_TRUE(controller.Table2.Active());
  EXPECT_EQ(view_.caption, sandbox_.target_path());
  EXPECT_EQ(view_.hint, sandbox_.target_path());
  EXPECT_TRUE(view_.import_enabled);
}

TEST_F(MainWindowControllerTest, ImportLeavesANewRecordThatClosingPosts) {
  MainWindowController controller(view_);
  controller.FormShow();
  controller.BitBtn1Click();
  ASSERT_EQ(controller.Table2.State(), dsInsert);
  // The close query posts the pending insert, so the file holds both names afterwards.
  EXPECT_TRUE(controller.CloseQuery());
  EXPECT_EQ(NamesInFile(sandbox_.target_path()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226"}));
}

TEST_F(MainWindowControllerTest, EachTableAsksBeforeARenameThroughItsOwnEvent) {
  // The source asks before its edit begins, the target once it has begun.
  struct Case {
    bool source;
    const char* question;
    TDataSetState after_cancel;
  } cases[] = {{true, texts::kRenameSource, dsBrowse}, {false, texts::kRenameTarget, dsEdit}};
  for (const Case& c : cases) {
    // A new controller per case starts with both tables browsing, so the state after the cancel
    // comes from this edit alone.
    MainWindowController controller(view_);
    controller.FormShow();
    boxes_.Clear();
    boxes_.Answer(IDCANCEL);
    // Edit goes through the data source, as an edit begun in a grid would, and Guard keeps a
    // cancelled edit from ending the test.
    Application->Guard(
        [&] { (c.source ? controller.DataSource1 : controller.DataSource2).Edit(); });
    ASSERT_EQ(boxes_.shown().size(), 1u) << c.question;
    EXPECT_EQ(boxes_.shown()[0].text, c.question);
    EXPECT_EQ((c.source ? controller.Table1 : controller.Table2).State(), c.after_cancel);
  }
}

TEST_F(MainWindowControllerTest, AFailureInAHandlerReachesTheDefaultExceptionDisplay) {
  std::filesystem::remove(sandbox_.target_path());
  // FormShow is left out on purpose, so the tables were never opened.
  MainWindowController controller(view_);
  // The import button is pressed while the target table is closed.
  controller.BitBtn1Click();
  // The call returns normally and the error shows up as one box, whereas the handler called
  // directly would throw.
  ASSERT_EQ(boxes_.shown().size(), 1u);
  EXPECT_EQ(boxes_.shown()[0].flags, MB_OK | MB_ICONERROR);
}

}  // namespace
