/*
 * Follows the show handler from the source table through the registry's profile folder to the
 * target table. A step that fails ends the road, so what comes after it stays closed, unnamed or
 * disabled. The table-driven test compares all visible results for each stopping point, and the
 * later tests look closer at single points: box texts, the created key, a read-only target, and
 * Windows paths under Wine. The last one checks the path joining by itself, without a sandbox.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/messagebox/MessageBoxService.h"
#include "tests/support/workflow/ImporterSandbox.h"
#include "tests/support/ProgramRun.h"
#include "workflow/Handlers.h"
#include "workflow/WorkflowTexts.h"

namespace {

using testsupport::ImporterSandbox;

using testsupport::ReadFileBytes;

// The flags are separate because the steps fail separately: with no target table, Table2 is closed
// although its name, the label and the hint have already been set.
struct Expected {
  std::vector<std::string> captions;  // of the boxes, in order
  bool table1_open;
  bool table2_open;
  bool table2_named_in_profile;  // else its design-time name
  bool label_shows_path;
  bool button_enabled;
};

// Checks boxes, tables, label, hint and button together, so a change that fixes one but forgets
// another shows up. `what` names the failing case in the output.
void ExpectOutcome(ImporterSandbox& s, const Expected& e, const char* what) {
  std::vector<std::string> captions;
  for (const auto& box : s.boxes) captions.push_back(box.caption);
  EXPECT_EQ(captions, e.captions) << what;
  EXPECT_EQ(s.Table1.Active(), e.table1_open) << what;
  EXPECT_EQ(s.Table2.Active(), e.table2_open) << what;
  // The design-time name must survive when no profile folder was obtained; a full path here means
  // the registry step succeeded, not that the table could be opened.
  EXPECT_EQ(s.Table2.TableName(),
            e.table2_named_in_profile ? s.target_path() : std::string("userlabels2.db"))
      << what;
  if (e.label_shows_path) {
    EXPECT_EQ(s.caption, s.target_path()) << what;
    EXPECT_EQ(s.hint, s.target_path()) << what;
  } else {
    EXPECT_EQ(s.caption, "Noch keine Ziel-DB geöffnet") << what;
    EXPECT_EQ(s.hint, "") << what;
  }
  EXPECT_EQ(s.button_enabled, e.button_enabled) << what;
}

TEST(FormShowTest, EveryOutcomeOfTheRoad) {
  struct Case {
    const char* what;
    bool source, target;
    enum { kValue, kValueWithoutSeparator, kNoValue, kNoKey, kReadOnlyRegistry } registry;
    Expected expected;
  } cases[] = {
      {"everything there", true, true, Case::kValue,
       {{}, true, true, true, true, true}},
      {"profile value without separator", true, true, Case::kValueWithoutSeparator,
       {{}, true, true, true, true, true}},
      {"no source table", false, true, Case::kValue,
       {{"Zweck dieses Tools", "Keine 6.0-Etikettentypen gefunden"}, false, false, false, false,
        false}},
      {"no profile value", true, true, Case::kNoValue,
       {{"Problem"}, true, false, false, false, false}},
      {"no registry key", true, true, Case::kNoKey, {{"Problem"}, true, false, false, false, false}},
      {"registry not writable", true, true, Case::kReadOnlyRegistry,
       {{"Fehler"}, true, false, false, false, false}},
      {"no target table", true, false, Case::kValue,
       {{"Fehler!"}, true, false, true, true, false}},
  };
  for (const Case& c : cases) {
    // A fresh sandbox per case keeps files, registry and recorded boxes from leaking into the next
    // one.
    ImporterSandbox s;
    if (c.source) s.CreateSource({{"Herma 4226", 3, 8}});
    if (c.target) s.CreateTarget({{"Avery L7163"}});
    switch (c.registry) {
      case Case::kValue:
        s.WriteRegistry(s.profile_value());
        break;
      case Case::kValueWithoutSeparator:
        // Without the trailing separator the expected target path is still the same, so the
        // handler has to supply the separator itself.
        s.WriteRegistry(s.profile_dir().string());
        break;
      case Case::kNoValue:
        s.WriteRegistry(std::nullopt);
        break;
      case Case::kNoKey:
        // Nothing is written, so user.reg does not exist when the handler runs.
        break;
      case Case::kReadOnlyRegistry:
        s.WriteRegistry(s.profile_value());
        // The value is present and readable, yet the expected outcome is an error: the handler
        // needs a registry it can also write to.
        std::filesystem::permissions(s.wine_prefix() / "user.reg",
                                     std::filesystem::perms::owner_read);
        break;
    }
    FormShow(s.form);
    ExpectOutcome(s, c.expected, c.what);
  }
}

TEST(FormShowTest, BoxesCarryTheirTextsAndFlags) {
  ImporterSandbox s;
  FormShow(s.form);  // no source table at all
  ASSERT_EQ(s.boxes.size(), 2u);
  EXPECT_EQ(s.boxes[0].text, texts::kPurpose);
  EXPECT_EQ(s.boxes[0].flags, MB_OK | MB_ICONINFORMATION);
  EXPECT_EQ(s.boxes[1].flags, MB_OK | MB_ICONERROR);
  // The carriage returns are counted because they are the line breaks of the box text.
  EXPECT_EQ(std::count(s.boxes[1].text.begin(), s.boxes[1].text.end(), '\r'), 2);
  // The 65 characters are the 64 of the first line plus its carriage return.
  EXPECT_EQ(s.boxes[1].text.substr(0, 65),
            "Es wurde keine Etikettentypen-Datenbank von Pelora 6.0 gefunden!\r");
  // Without the source table the registry is never consulted: no key is created.
  EXPECT_FALSE(std::filesystem::exists(s.wine_prefix() / "user.reg"));

  ImporterSandbox t;
  t.CreateSource({{"Herma 4226"}});
  t.WriteRegistry(std::nullopt);
  FormShow(t.form);
  // With the source table present the purpose box stays away, and only the warning about the
  // missing setting appears.
  ASSERT_EQ(t.boxes.size(), 1u);
  EXPECT_EQ(t.boxes[0].flags, MB_OK | MB_ICONWARNING);
  EXPECT_NE(t.boxes[0].text.find("noch nicht eingestellt"), std::string::npos);
  EXPECT_EQ(std::count(t.boxes[0].text.begin(), t.boxes[0].text.end(), '\r'), 1);
}

TEST(FormShowTest, MissingKeyIsCreatedEmpty) {
  ImporterSandbox s;
  s.CreateSource({{"Herma 4226"}});
  FormShow(s.form);
  std::string reg = ReadFileBytes(s.wine_prefix() / "user.reg");
  // The file stores each backslash of a key name doubled, and the C++ literal doubles it again,
  // hence four in a row.
  EXPECT_NE(reg.find("[Software\\\\Tandrel-Software\\\\PELORA]"), std::string::npos) << reg;
  // Only the key is created; an invented value would look like a configured folder on the next
  // start.
  EXPECT_EQ(reg.find("ProfileDir"), std::string::npos) << reg;
}

TEST(FormShowTest, ReadOnlyTargetCountsAsOpened) {
  ImporterSandbox s;
  s.CreateSource({{"Herma 4226"}});
  s.CreateTarget({{"Avery L7163"}});
  testsupport::MakeReadOnly(s.target_path());
  s.WriteRegistry(s.profile_value());
  FormShow(s.form);
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_TRUE(s.Table2.Active());
  // Opening succeeds without a box, and the button stays enabled because the duplicate search
  // still works; only a new record is refused later.
  EXPECT_FALSE(s.Table2.CanModify());
  EXPECT_TRUE(s.button_enabled);
}

// A Windows program's settings under Wine: the value is a Windows path in
// other letter case than the folders, and the tables were named in upper case.
TEST(FormShowTest, WindowsProfilePathUnderWine) {
  namespace fs = std::filesystem;
  ImporterSandbox s;
  s.CreateSource({{"Herma 4226", 3, 8}});
  s.CreateTarget({{"Avery L7163"}});
  for (const char* extension : {".db", ".px", ".val"}) {
    fs::rename(s.program_dir() / ("userlabels" + std::string(extension)),
               s.program_dir() / ("USERLABELS" + std::string(extension)));
  }
  fs::rename(s.profile_dir() / "userlabels2.db", s.profile_dir() / "USERLABELS2.DB");
  fs::create_directories(s.wine_prefix() / "dosdevices");
  fs::create_directory_symlink(s.profile_dir().parent_path(), s.wine_prefix() / "dosdevices/c:");
  s.WriteRegistry("c:\\Profile\\");

  FormShow(s.form);
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_TRUE(s.Table1.Active());
  ASSERT_TRUE(s.Table2.Active());
  // Label and hint show the path as Windows would write it, not the resolved file with its
  // upper-case name.
  EXPECT_EQ(s.caption, "c:\\Profile\\userlabels2.db");
  EXPECT_EQ(s.hint, s.caption);
  EXPECT_TRUE(s.button_enabled);

  BitBtn1Click(s.form);
  // The import only leaves a pending record, so it takes this post to reach the file.
  s.Table2.Post();
  EXPECT_EQ(testsupport::NamesInFile((s.profile_dir() / "USERLABELS2.DB").string()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226"}));
  // The post must go into the existing upper-case file; a lower-case file beside it would mean the
  // name was not matched on writing.
  EXPECT_FALSE(fs::exists(s.profile_dir() / "userlabels2.db"));
}

// A drive letter or a leading double backslash marks a Windows path, which is joined with a
// backslash; other paths get a slash. A separator already at the end is not doubled. "profile\"
// has neither mark, so its backslash does not count as a separator and a slash is added after it.
TEST(FormShowTest, TheSeparatorFollowsTheFormOfTheProfilePath) {
  const struct {
    const char* directory;
    const char* joined;
  } cases[] = {
      {"C:\\Users\\anna\\Pelora\\", "C:\\Users\\anna\\Pelora\\userlabels2.db"},
      {"C:\\Users\\anna\\Pelora", "C:\\Users\\anna\\Pelora\\userlabels2.db"},
      {"c:/Users/anna/Pelora/", "c:/Users/anna/Pelora/userlabels2.db"},
      {"\\\\server\\labels", "\\\\server\\labels\\userlabels2.db"},
      {"/home/anna/pelora/", "/home/anna/pelora/userlabels2.db"},
      {"/home/anna/pelora", "/home/anna/pelora/userlabels2.db"},
      {"profile\\", "profile\\/userlabels2.db"},  // a backslash is part of a POSIX name
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinProfilePath(c.directory, "userlabels2.db"), c.joined) << c.directory;
  }
}

}  // namespace
