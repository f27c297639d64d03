/*
 * Checks what happens to a pending target record when the window is about to close: it is posted
 * silently if it can be, and otherwise the user decides whether to lose it. Start writes a one-row
 * source and a one-row target and runs the show handler, since both tests need open tables. The
 * sandbox records message boxes and supplies their answers, so the tests can compare texts, flags,
 * table state and file bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/messagebox/MessageBoxService.h"
#include "tests/support/workflow/ImporterSandbox.h"
#include "tests/support/ProgramRun.h"
#include "workflow/Handlers.h"
#include "workflow/WorkflowTexts.h"

namespace {

using testsupport::ImporterSandbox;
using testsupport::NamesInFile;
using testsupport::ReadFileBytes;

void Start(ImporterSandbox& s) {
  s.CreateSource({{"Herma 4226"}});
  s.CreateTarget({{"Avery L7163"}});
  s.WriteRegistry(s.profile_value());
  FormShow(s.form);
  ASSERT_TRUE(s.button_enabled);
}

TEST(CloseQueryTest, ClosingPostsWhatCanBePostedWithoutAQuestion) {
  ImporterSandbox s;
  Start(s);
  // Nothing is pending before the import, so this call has nothing to post; the one after the
  // import does.
  EXPECT_TRUE(FormCloseQuery(s.form));
  BitBtn1Click(s.form);
  EXPECT_TRUE(FormCloseQuery(s.form));
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_EQ(NamesInFile(s.target_path()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226"}));
}

TEST(CloseQueryTest, ARecordThatCannotBePostedAsksWhetherToCloseAnyway) {
  ImporterSandbox s;
  Start(s);
  const std::string before = ReadFileBytes(s.target_path());
  s.Table2.Insert();
  s.Table2.FieldByName("SpaltenAnz")->SetAsVariant(2);  // no name: cannot be posted

  // Anything but "Ja" keeps the window and the record.
  for (int answer : {IDNO, IDOK}) {
    s.boxes.clear();
    s.answers = {answer};
    EXPECT_FALSE(FormCloseQuery(s.form)) << answer;
    // The failed post reports its own error first, then comes the question.
    ASSERT_EQ(s.boxes.size(), 2u) << answer;
    EXPECT_EQ(s.boxes[0].text, "Feld 'Name' muß einen Wert haben");
    EXPECT_EQ(s.boxes[0].caption, testsupport::kApplicationTitle);
    EXPECT_EQ(s.boxes[1].text,
              "Die Änderung konnte nicht gespeichert werden. Trotzdem schließen? Sie geht dann "
              "verloren.");
    EXPECT_EQ(s.boxes[1].caption, "Sicher?");
    EXPECT_EQ(s.boxes[1].flags, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2);
    EXPECT_EQ(s.Table2.State(), dsInsert);
    EXPECT_EQ(s.Table2.FieldByName("SpaltenAnz")->AsString(), "2");
  }

  s.boxes.clear();
  s.answers = {IDYES};
  EXPECT_TRUE(FormCloseQuery(s.form));
  EXPECT_EQ(s.boxes.size(), 2u);
  // "Ja" drops the unposted insert: the table is browsing again and the file is unchanged.
  EXPECT_EQ(s.Table2.State(), dsBrowse);
  EXPECT_EQ(ReadFileBytes(s.target_path()), before);
}

}  // namespace
