/*
 * Clicks the import button of a form that works on real table files in a sandbox, then looks at
 * the target table, the message boxes and the bytes on disk. The files and the registry value have
 * to exist before FormShow, which opens Table1 as the source and Table2 as the target. An import
 * searches the target for the source's name and, if it is new, copies the current record into an
 * inserted one that stays pending in Table2. The next import posts it, so the file lags one record
 * behind the table.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/db/Exceptions.h"
#include "platform/messagebox/MessageBoxService.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/env/Env.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/PxlibReader.h"
#include "tests/support/workflow/ImporterSandbox.h"
#include "workflow/Handlers.h"
#include "workflow/WorkflowTexts.h"

namespace {

using testsupport::ImporterSandbox;
using testsupport::LabelTableSpec;
using testsupport::LabelType;
using testsupport::NamesInFile;

using testsupport::ReadFileBytes;

// The empty string means that no exception came out, not that a record was imported: a refused
// duplicate gives it too, so callers also check the boxes or the state of Table2.
std::string ImportFailure(ImporterSandbox& s) {
  try {
    BitBtn1Click(s.form);
  } catch (const std::exception& e) {
    return e.what();
  }
  return "";
}

// A sandbox whose show handler has opened both tables.
void Start(ImporterSandbox& s, std::vector<LabelType> source, std::vector<LabelType> target) {
  s.CreateSource(std::move(source));
  s.CreateTarget(std::move(target));
  s.WriteRegistry(s.profile_value());
  FormShow(s.form);
  ASSERT_TRUE(s.boxes.empty());
  ASSERT_TRUE(s.button_enabled);
}

// Reads Table2's current record, which after a successful import is the pending one and not yet in
// the file.
std::string Target(ImporterSandbox& s, const char* field) {
  return s.Table2.FieldByName(field)->AsString();
}

TEST(ImportTest, CopiesTheCurrentRecordIntoAPendingNewRecord) {
  ImporterSandbox s;
  // The values stand in the order of the table's fields: 3 is SpaltenAnz, 8 ZeilenAnz, 360 Hoehe
  // and true Quer.
  Start(s, {{"Herma 4226", 3, 8, 0, 45, 700, 360, 1, 2, true, 24, 1}, {"Zweckform 3475", 3, 8}},
        {{"Avery L7163"}, {"Zweckform L7160"}});
  // Makes row 1 current, so that the insert has to take that row; from row 0 it could not be told
  // from an insert at the top.
  s.Table2.Last();
  EXPECT_EQ(ImportFailure(s), "");
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_EQ(s.Table2.State(), dsInsert);
  EXPECT_TRUE(s.Table2.Modified());
  // In the row of the record that was current, which moved down.
  EXPECT_EQ(s.Table2.CurrentDisplayRow(), 1);
  EXPECT_EQ(Target(s, "Name"), "Herma 4226");
  EXPECT_EQ(Target(s, "SpaltenAnz"), "3");
  EXPECT_EQ(Target(s, "Hoehe"), "360");
  EXPECT_EQ(Target(s, "Quer"), "True");
  // Fields the source lacks keep what a new record starts with.
  EXPECT_EQ(Target(s, "Papierformat"), "A4");
  EXPECT_TRUE(s.Table2.FieldByName("Randlos")->IsNull());
  // Nothing reaches the file, and the source is neither moved nor written.
  EXPECT_EQ(NamesInFile(s.target_path()).size(), 2u);
  EXPECT_EQ(s.Table1.State(), dsBrowse);
  EXPECT_EQ(s.Table1.FieldByName("Name")->AsString(), "Herma 4226");
}

TEST(ImportTest, NameFoundWithoutRegardToCaseIsRefusedWithTheDuplicateBox) {
  ImporterSandbox s;
  Start(s, {{"HERMA 4226"}}, {{"Avery L7163"}, {"herma 4226"}, {"Zweckform 3475"}});
  EXPECT_EQ(ImportFailure(s), "");
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].caption, "Existiert schon!");
  EXPECT_EQ(s.boxes[0].flags, MB_OK | MB_ICONERROR);
  EXPECT_EQ(s.boxes[0].text, texts::kDuplicate);
  // The breaks in the box's text are bare carriage returns; a line feed among them would fail
  // here.
  EXPECT_NE(s.boxes[0].text.find("importieren...\r\rUm den Datensatz"), std::string::npos);
  EXPECT_EQ(s.Table2.State(), dsBrowse);
  EXPECT_EQ(Target(s, "Name"), "herma 4226");
}

TEST(ImportTest, WholeNamesAreComparedAndNullsCleared) {
  ImporterSandbox s;
  // ABC is the start of ABCD, so a search for partial names would refuse it. The target's record
  // is full of nines, so a value carried over from it would show where a null is expected.
  Start(s, {{"ABC", std::nullopt, 4}}, {{"ABCD", 9, 9, 9, 9, 9, 9, 9, 9, true, 9, 9}});
  EXPECT_EQ(ImportFailure(s), "");
  EXPECT_EQ(s.Table2.State(), dsInsert);
  EXPECT_EQ(Target(s, "Name"), "ABC");
  EXPECT_TRUE(s.Table2.FieldByName("SpaltenAnz")->IsNull());
  EXPECT_TRUE(s.Table2.FieldByName("Quer")->IsNull());
  EXPECT_EQ(Target(s, "ZeilenAnz"), "4");
}

TEST(ImportTest, EmptySourceStartsARecordOfNulls) {
  ImporterSandbox s;
  Start(s, {}, {{"Avery L7163"}});
  EXPECT_EQ(ImportFailure(s), "");
  EXPECT_EQ(s.Table2.State(), dsInsert);
  EXPECT_TRUE(s.Table2.Modified());
  EXPECT_TRUE(s.Table2.FieldByName("Name")->IsNull());
  EXPECT_EQ(Target(s, "Papierformat"), "A4");
}

TEST(ImportTest, AFailureDuringTheCopyLeavesNoHalfCopiedRecordBehind) {
  struct Case {
    const char* what;
    std::function<void(px::TableSpec&)> change_target;
    std::function<void(px::TableSpec&)> change_source;
    LabelType source;
    std::string message;
  } cases[] = {
      {"source field missing in the target",
       [](px::TableSpec& t) { t.fields.erase(t.fields.begin() + 11); }, nullptr,
       {"Herma 4226", 3, 8, 1, 1, 1, 1, 1, 1, false, 7, 2},
       "Table2: Das Feld 'Drucktyp' wurde nicht gefunden"},
      {"value outside the target's range",
       [](px::TableSpec& t) { t.fields[3].type = px::FieldType::kShort; },
       nullptr,
       {"Herma 4226", 3, 8, 70000},
       "70000 ist kein gültiger Wert für das Feld 'RandL'. Der zulässige Bereich ist  -32768 bis "
       "32767"},
  };
  for (const Case& c : cases) {
    ImporterSandbox s;
    px::TableSpec target = testsupport::TargetLabelTableSpec();
    // The first case drops field 11, Drucktyp, from the target; the second narrows field 3, RandL,
    // to 16 bits, where 70000 exceeds the maximum of 32767. Both tables still open, so the failure
    // comes from the copy itself.
    c.change_target(target);
    testsupport::CreateLabelTable(s.target_path(), target, {{"Avery L7163"}});
    s.CreateSource({c.source});
    s.WriteRegistry(s.profile_value());
    FormShow(s.form);
    ASSERT_TRUE(s.button_enabled) << c.what;
    const std::string before = ReadFileBytes(s.target_path());
    EXPECT_EQ(ImportFailure(s), c.message) << c.what;
    // The error is all that is left: no pending record, the row that was
    // current before is current again.
    EXPECT_EQ(s.Table2.State(), dsBrowse) << c.what;
    // A pending record takes a display row of its own, so a single row means the insert was
    // undone.
    EXPECT_EQ(s.Table2.DisplayRowCount(), 1) << c.what;
    EXPECT_EQ(Target(s, "Name"), "Avery L7163") << c.what;
    // Neither the next import nor closing the window writes a part of it.
    EXPECT_EQ(ImportFailure(s), c.message) << c.what;
    EXPECT_TRUE(FormCloseQuery(s.form)) << c.what;
    EXPECT_TRUE(s.boxes.empty()) << c.what;
    EXPECT_EQ(ReadFileBytes(s.target_path()), before) << c.what;
  }
}

TEST(ImportTest, LongNameIsCutToTheTargetField) {
  ImporterSandbox s;
  px::TableSpec target = testsupport::TargetLabelTableSpec();
  // Field 0 is Name. Ten characters of the source's name are the nine of Zweckform and the blank
  // after it, and the blank stays.
  target.fields[0].size = 10;
  testsupport::CreateLabelTable(s.target_path(), target, {});
  s.CreateSource({{"Zweckform Ordnerrücken breit"}});
  s.WriteRegistry(s.profile_value());
  FormShow(s.form);
  EXPECT_EQ(ImportFailure(s), "");
  EXPECT_EQ(Target(s, "Name"), "Zweckform ");
}

TEST(ImportTest, ReadOnlyTargetStillSearchesButRefusesTheNewRecord) {
  ImporterSandbox s;
  s.CreateSource({{"Herma 4226"}, {"avery l7163"}});
  s.CreateTarget({{"Avery L7163"}});
  testsupport::MakeReadOnly(s.target_path());
  s.WriteRegistry(s.profile_value());
  FormShow(s.form);
  // The name is searched for before the insert: a new name gets as far as the refused insert and
  // its exception, while the duplicate below gets its box as in a writable table.
  EXPECT_EQ(ImportFailure(s),
            "Table2: Eine Datenmenge, die nur zum Lesen ist, kann nicht geändert werden");
  EXPECT_EQ(s.Table2.State(), dsBrowse);
  s.Table1.Next();  // "avery l7163"
  EXPECT_EQ(ImportFailure(s), "");
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].caption, "Existiert schon!");
}

TEST(ImportTest, PendingRenameInTheSourceIsWhatGetsImported) {
  ImporterSandbox s;
  Start(s, {{"Herma 4226", 3}}, {{"Avery L7163"}});
  s.Table1.Edit();
  s.Table1.FieldByName("Name")->SetAsVariant("Herma 4226 neu");
  // The import reads the source's edit buffer and leaves the edit open: Table1 stays in dsEdit and
  // its file keeps the old name.
  EXPECT_EQ(ImportFailure(s), "");
  EXPECT_EQ(Target(s, "Name"), "Herma 4226 neu");
  EXPECT_EQ(s.Table1.State(), dsEdit);
  EXPECT_EQ(NamesInFile(s.source_path()), (std::vector<std::string>{"Herma 4226"}));
}

TEST(ImportTest, ClosingRightAfterAnImportLeavesTheFileUnchanged) {
  ImporterSandbox s;
  Start(s, {{"Herma 4226"}}, {{"Avery L7163"}});
  std::string before = ReadFileBytes(s.target_path());
  EXPECT_EQ(ImportFailure(s), "");
  s.Table2.Close();
  EXPECT_EQ(ReadFileBytes(s.target_path()), before);
}

// --- the next import posts the pending one -----------------------------------

TEST(ImportTest, TheNextImportPostsThePendingRecordFirst) {
  ImporterSandbox s;
  Start(s, {{"Herma 4226", 3, 8}, {"Zweckform 3475"}}, {{"Avery L7163"}});
  EXPECT_EQ(ImportFailure(s), "");
  s.Table1.Next();
  // Posts Herma 4226, then starts the record for Zweckform 3475. The file therefore has two names
  // while the current record is already the third.
  EXPECT_EQ(ImportFailure(s), "");
  EXPECT_EQ(NamesInFile(s.target_path()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226"}));
  EXPECT_EQ(Target(s, "Name"), "Zweckform 3475");
  // Importing the same one again: it is posted, found, and refused.
  EXPECT_EQ(ImportFailure(s), "");
  ASSERT_EQ(s.boxes.size(), 1u);
  EXPECT_EQ(s.boxes[0].caption, "Existiert schon!");
  EXPECT_EQ(NamesInFile(s.target_path()),
            (std::vector<std::string>{"Avery L7163", "Herma 4226", "Zweckform 3475"}));
}

// The posted import, read back by an independent reader and the checker.
TEST(ImportTest, PostedImportIsAtItsPlaceAndTheTableStaysSound) {
  ImporterSandbox s;
  // Fotoetiketten sorts between Avery and Herma, so posting has to put the record between existing
  // ones, not at the end.
  Start(s, {{"Fotoetiketten 10x15", 2, 3, 5, 5, 1000, 1500, 0, 0, true, 6, 2}, {"Zweckform 3475"}},
        {{"Avery L7163"}, {"Herma 4226"}, {"Zweckform L7160"}});
  EXPECT_EQ(ImportFailure(s), "");
  s.Table1.Next();
  EXPECT_EQ(ImportFailure(s), "");  // posts "Fotoetiketten 10x15"
  s.Table2.Close();                 // "Zweckform 3475" stays pending and is lost

  std::string error;
  auto read = testsupport::ReadWithPxlib(s.target_path(), &error);
  ASSERT_TRUE(read.has_value()) << error;
  std::vector<std::string> names;
  // c_str() ends the name at the first zero byte, so zero padding in the field does not take part
  // in the comparison.
  for (const auto& record : read->records) names.push_back(record[0].bytes.c_str());
  EXPECT_EQ(names, (std::vector<std::string>{"Avery L7163", "Fotoetiketten 10x15", "Herma 4226",
                                             "Zweckform L7160"}));
  const auto& imported = read->records[1];
  EXPECT_EQ(imported[1].integer, 2);     // SpaltenAnz
  EXPECT_EQ(imported[6].integer, 1500);  // Hoehe
  EXPECT_EQ(imported[9].integer, 1);     // Quer: true
  EXPECT_EQ(imported[12].bytes.c_str(), std::string("A4"));  // the target's default
  EXPECT_TRUE(imported[13].is_null);                         // Randlos: not in the source

  // ok() says only that the check could run; what it found is in the list, and each finding fails
  // the test.
  auto findings = px::CheckTable(*px::Env::Default(), s.target_path(), {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  for (const auto& finding : *findings) ADD_FAILURE() << finding.Text();
}

TEST(ImportTest, APendingRecordThatCannotBePostedStopsTheNextImport) {
  ImporterSandbox s;
  Start(s, {{"Herma 4226"}, {"Zweckform 3475"}}, {{"Avery L7163"}});
  s.Table2.Insert();
  s.Table2.FieldByName("SpaltenAnz")->SetAsVariant(2);  // no name: cannot be posted
  // The exception leaves the handler before a new record is inserted, so the incomplete one stays
  // pending with its null name. The message is about that record, not the one to be imported.
  EXPECT_EQ(ImportFailure(s), "Feld 'Name' muß einen Wert haben");
  EXPECT_EQ(s.Table2.State(), dsInsert);
  EXPECT_TRUE(s.Table2.FieldByName("Name")->IsNull());
  EXPECT_TRUE(s.boxes.empty());
  EXPECT_EQ(NamesInFile(s.target_path()), (std::vector<std::string>{"Avery L7163"}));
}

}  // namespace
