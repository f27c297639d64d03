/*
 * Drives a TTable against real table files in a temporary directory and checks both what the data
 * set shows and which names the file then holds. The fixture writes three records and names the
 * table; a test opens it, moves or changes records through `table_`, and compares states, rows and
 * texts. A field takes a value only after Insert or Edit. Post, a browse-mode check or a move
 * writes a modified record, while Cancel and Close drop it. The German messages are compared word
 * for word, so a changed text in the table layer breaks these tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/db/Exceptions.h"
#include "platform/db/TDataSource.h"
#include "platform/db/TTable.h"
#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/FakeClockEnv.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/support/TestPaths.h"

namespace {

using testsupport::CreateLabelTable;
using testsupport::LabelTableSpec;
using testsupport::LabelType;
using testsupport::NamesInFile;
using testsupport::TargetLabelTableSpec;

// Returns the text of whatever std::exception the action raises. The marker at the end makes an
// action that wrongly succeeds fail as a text mismatch, and shows in the test output that nothing
// was raised.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::exception& e) {
    return e.what();
  }
  return "<nothing raised>";
}

// Every test gets its own fixture and so its own files. Members are destroyed in reverse order, so
// `table_` goes before `dir_`; keep that order, since the table may still have files open in the
// directory.
class TableLayerTest : public ::testing::Test {
 protected:
  // Leaves the table closed on purpose: some tests must act before the open, such as making the
  // files read-only. The three names sort as Avery, Herma, Zweckform, and the tests count on them
  // as rows 0, 1 and 2.
  void SetUp() override {
    path_ = (dir_ / "userlabels2.db").string();
    // A row may stop early, and the fields after it are left without a value. The Avery row ends
    // after seven values, which is why its "Quer" reads as null below.
    CreateLabelTable(path_, TargetLabelTableSpec(),
                     {{"Avery L7163", 2, 7, 47, 151, 991, 381},
                      {"Herma 4226", 3, 8},
                      {"Zweckform 3475", 3, 8, 0, 45, 700, 360, 0, 0, false, 24, 1}});
    table_.SetTableName(path_);
  }

  // Follows the current record, so the tests use it after a move, a post or a cancel to see where
  // the table stands.
  std::string Name() { return table_.FieldByName("Name")->AsString(); }

  testsupport::TempDir dir_;
  std::string path_;
  // The component name given here is the "Table2: " prefix expected in the messages.
  TTable table_{"Table2"};
};

TEST_F(TableLayerTest, OpensWithTheFileStructureAndTheFirstRecordCurrent) {
  table_.Open();
  EXPECT_EQ(table_.State(), dsBrowse);
  ASSERT_EQ(table_.FieldCount(), 14);
  EXPECT_EQ(table_.Fields(0)->FieldName(), "Name");
  EXPECT_EQ(table_.Fields(0)->DataType(), ftString);
  EXPECT_EQ(table_.Fields(0)->Size(), 30);
  EXPECT_TRUE(table_.Fields(0)->Required());
  EXPECT_EQ(table_.Fields(1)->DataType(), ftSmallint);
  EXPECT_EQ(table_.Fields(3)->DataType(), ftInteger);
  EXPECT_EQ(table_.Fields(9)->DataType(), ftBoolean);
  // A default value in the validity checks keeps a field from counting as required.
  EXPECT_FALSE(table_.FieldByName("Papierformat")->Required());
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(Name(), "Avery L7163");
  // The lower-case spelling finds "SpaltenAnz": field names are matched without regard to case.
  EXPECT_EQ(table_.FieldByName("spaltenanz")->AsVariant(), Variant(2));
  EXPECT_TRUE(table_.FieldByName("Quer")->AsVariant().IsNull());
  EXPECT_EQ(table_.FieldByName("Quer")->AsString(), "");
}

// Each case names its calls and the state and modified flag they must leave. Entering insert or
// edit state does not count as a change; only writing a field does.
TEST_F(TableLayerTest, StateTransitions) {
  struct Case {
    const char* what;
    std::function<void(TTable&)> act;
    TDataSetState state;
    bool modified;
  } cases[] = {
      {"insert", [](TTable& t) { t.Insert(); }, dsInsert, false},
      {"insert then write", [](TTable& t) {
         t.Insert();
         t.FieldByName("Name")->SetAsVariant("Neu");
       }, dsInsert, true},
      {"insert then cancel", [](TTable& t) { t.Insert(); t.Cancel(); }, dsBrowse, false},
      {"edit", [](TTable& t) { t.Edit(); }, dsEdit, false},
      {"edit then cancel", [](TTable& t) { t.Edit(); t.Cancel(); }, dsBrowse, false},
      {"unmodified insert at browse-mode check",
       [](TTable& t) { t.Insert(); t.CheckBrowseMode(); }, dsBrowse, false},
      {"unmodified edit at browse-mode check",
       [](TTable& t) { t.Edit(); t.CheckBrowseMode(); }, dsBrowse, false},
      {"edit in insert state does nothing", [](TTable& t) { t.Insert(); t.Edit(); }, dsInsert,
       false},
  };
  for (const Case& c : cases) {
    // A fresh table for each case, because some cases end with a record still pending that would
    // carry over into the next one.
    TTable table("Table2");
    table.SetTableName(path_);
    table.Open();
    c.act(table);
    EXPECT_EQ(table.State(), c.state) << c.what;
    EXPECT_EQ(table.Modified(), c.modified) << c.what;
  }
  // None of the cases reaches the file. That includes "insert then write", whose modified record
  // is dropped when its table goes out of scope without a post.
  EXPECT_EQ(NamesInFile(path_),
            (std::vector<std::string>{"Avery L7163", "Herma 4226", "Zweckform 3475"}));
}

// Errors about the data set itself start with the component name, while errors about a field's
// value stand without it.
TEST_F(TableLayerTest, TableLayerMessagesCarryThePrefixWhereTheyConcernTheTable) {
  TTable unnamed("Table2");
  EXPECT_EQ(MessageOf([&] { unnamed.Open(); }), "Table2: Eigenschaft TableName fehlt");
  EXPECT_EQ(MessageOf([&] { unnamed.CheckBrowseMode(); }),
            "Table2: Operation bei geschlossener Datenmenge nicht ausführbar");
  EXPECT_EQ(MessageOf([&] { unnamed.Insert(); }),
            "Table2: Operation bei geschlossener Datenmenge nicht ausführbar");

  table_.Open();
  EXPECT_EQ(MessageOf([&] { table_.SetTableName("other.db"); }),
            "Table2: Operation bei geöffneter Datenmenge nicht ausführbar");
  EXPECT_EQ(table_.TableName(), path_);
  table_.SetTableName(path_);  // the same name: nothing happens
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("Farbe"); }),
            "Table2: Das Feld 'Farbe' wurde nicht gefunden");
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("Name")->SetAsVariant("x"); }),
            "Table2: Datenmenge weder im Editier- noch im Einfügemodus");
  EXPECT_EQ(MessageOf([&] { table_.Post(); }),
            "Table2: Datenmenge weder im Editier- noch im Einfügemodus");

  table_.Insert();
  table_.FieldByName("SpaltenAnz")->SetAsVariant(3);
  // The refused post leaves the record pending in insert state, so the assignments below can go on
  // with it.
  EXPECT_EQ(MessageOf([&] { table_.Post(); }), "Feld 'Name' muß einen Wert haben");
  EXPECT_EQ(table_.State(), dsInsert);
  // 70000 lies above the 16-bit limit of 32767. The two blanks before the range belong to the
  // expected text.
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("SpaltenAnz")->SetAsVariant(70000); }),
            "70000 ist kein gültiger Wert für das Feld 'SpaltenAnz'. Der zulässige Bereich ist  "
            "-32768 bis 32767");
  // Numbers appear with six significant digits: 2147483648 becomes 2.14748e+09, while 70000 above
  // is short enough to be written out.
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("RandL")->SetAsVariant(1e12); }),
            "1e+12 ist kein gültiger Wert für das Feld 'RandL'. Der zulässige Bereich ist  "
            "-2.14748e+09 bis 2.14748e+09");
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("RandL")->SetAsVariant("zwölf"); }),
            "Ungültiger Wert für Feld 'RandL'");
  // A character the table's code page (1252) cannot hold is refused, never replaced.
  EXPECT_EQ(MessageOf([&] { table_.FieldByName("Name")->SetAsVariant("Этикетка"); }),
            "Ungültiger Wert für Feld 'Name'");
}

TEST_F(TableLayerTest, AssignmentsConvertByTheTargetField) {
  table_.Open();
  table_.Insert();
  TField* name = table_.FieldByName("Name");
  // 40 characters go in and 30, the field's size, come back: text that is too long is cut without
  // an error, unlike a number out of range.
  name->SetAsVariant(std::string(40, 'x'));
  EXPECT_EQ(name->AsString(), std::string(30, 'x'));
  name->SetAsVariant("Größe äöü ß");
  EXPECT_EQ(name->AsString(), "Größe äöü ß");
  TField* columns = table_.FieldByName("SpaltenAnz");
  // Text given to a number field is stored as a number, so it reads back as 12 and not as "12".
  columns->SetAsVariant("12");
  EXPECT_EQ(columns->AsVariant(), Variant(12));
  columns->SetAsVariant(2.5);  // halves go to the even neighbour
  EXPECT_EQ(columns->AsVariant(), Variant(2));
  columns->SetAsVariant(Variant::Null());
  EXPECT_TRUE(columns->IsNull());
  TField* landscape = table_.FieldByName("Quer");
  landscape->SetAsVariant(true);
  EXPECT_EQ(landscape->AsVariant(), Variant(true));
  // A cleared text field is blank, and a blank required field stops the post.
  name->SetAsVariant("");
  EXPECT_TRUE(name->IsNull());
  EXPECT_EQ(MessageOf([&] { table_.Post(); }), "Feld 'Name' muß einen Wert haben");
  // The default of the validity checks is there from the start.
  EXPECT_EQ(table_.FieldByName("Papierformat")->AsString(), "A4");
  EXPECT_TRUE(table_.Modified());
}

TEST_F(TableLayerTest, LocateMatchesWholeValuesWithoutRegardToCase) {
  table_.Open();
  // Starts on the last record, so the hit on "Herma 4226" one row earlier shows that the search
  // covers the whole table and not just the rows after the current one.
  table_.Last();
  EXPECT_TRUE(table_.Locate("name", Variant("HERMA 4226"), loCaseInsensitive));
  EXPECT_EQ(Name(), "Herma 4226");
  // A prefix is not a match, and a failed search leaves the current record.
  EXPECT_FALSE(table_.Locate("Name", Variant("Herma"), loCaseInsensitive));
  EXPECT_EQ(Name(), "Herma 4226");
  // Without the option, case counts, and the same text that differs only in its "h" is not found.
  EXPECT_FALSE(table_.Locate("Name", Variant("herma 4226"), 0));
  EXPECT_TRUE(table_.Locate("Name", Variant("Herma"), loCaseInsensitive | loPartialKey));
  EXPECT_EQ(MessageOf([&] { table_.Locate("Farbe", Variant("x"), 0); }),
            "Table2: Das Feld 'Farbe' wurde nicht gefunden");
  // The browse-mode check comes first: an unmodified new record is dropped.
  table_.Insert();
  EXPECT_TRUE(table_.Locate("Name", Variant("zweckform 3475"), loCaseInsensitive));
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(table_.RecordCount(), 3);
}

TEST_F(TableLayerTest, NewRecordTakesTheRowOfTheCurrentOne) {
  table_.Open();
  table_.Next();  // "Herma 4226" at row 1
  table_.Insert();
  // The pending record counts as a row of its own: three records and the new one make four. It
  // takes row 1 and pushes "Herma 4226" to row 2.
  EXPECT_EQ(table_.DisplayRowCount(), 4);
  EXPECT_EQ(table_.CurrentDisplayRow(), 1);
  EXPECT_TRUE(table_.IsPendingRow(1));
  EXPECT_EQ(table_.DisplayText(2, 0), "Herma 4226");
  table_.Cancel();
  EXPECT_EQ(Name(), "Herma 4226");
  // Append puts the new record behind rows 0 to 2. Cancelling it leaves the last record current,
  // not "Herma 4226" where the append began, whereas a cancelled Insert returns to its starting
  // record.
  table_.Append();
  EXPECT_EQ(table_.CurrentDisplayRow(), 3);
  table_.Cancel();
  EXPECT_EQ(Name(), "Zweckform 3475");
}

TEST_F(TableLayerTest, EditFiresItsEventsAroundTheLock) {
  table_.Open();
  std::vector<std::string> events;
  table_.BeforeEdit = [&](TDataSet* d) { events.push_back("before:" + std::to_string(d->State())); };
  table_.AfterEdit = [&](TDataSet* d) { events.push_back("after:" + std::to_string(d->State())); };
  table_.Edit();
  // The numbers are the states seen by the handlers: BeforeEdit still runs in browse state (1),
  // AfterEdit already in edit state (2).
  EXPECT_EQ(events, (std::vector<std::string>{"before:1", "after:2"}));
  table_.Cancel();

  // Refused before the edit: browse state; refused after: the edit stays.
  table_.BeforeEdit = [](TDataSet*) { Abort(); };
  EXPECT_THROW(table_.Edit(), EAbort);
  EXPECT_EQ(table_.State(), dsBrowse);
  table_.BeforeEdit = nullptr;
  table_.AfterEdit = [](TDataSet*) { Abort(); };
  EXPECT_THROW(table_.Edit(), EAbort);
  EXPECT_EQ(table_.State(), dsEdit);
  events.clear();
  // The AfterEdit handler that aborts is still installed, so if the event fired again, the
  // exception would leave this call and fail the test.
  table_.Edit();  // already editing: no event
  EXPECT_EQ(table_.State(), dsEdit);
}

TEST_F(TableLayerTest, EditOnAnEmptyTableInsertsWithoutEditEvents) {
  std::string empty = (dir_ / "empty.db").string();
  CreateLabelTable(empty, LabelTableSpec(), {});
  TTable table("Table1");
  table.SetTableName(empty);
  table.Open();
  bool fired = false;
  table.BeforeEdit = table.AfterEdit = [&](TDataSet*) { fired = true; };
  // Without a current record a field reads as null instead of raising an error.
  EXPECT_TRUE(table.FieldByName("Name")->AsVariant().IsNull());
  EXPECT_FALSE(table.Locate("Name", Variant(""), loCaseInsensitive));
  table.Edit();
  EXPECT_EQ(table.State(), dsInsert);
  EXPECT_FALSE(fired);
  // Cancel has to come first, as Edit left a pending new record. Back in browse state with no
  // records, Delete has nothing to remove and raises.
  EXPECT_EQ(MessageOf([&] {
              table.Cancel();
              table.Delete();
            }),
            "Table1: Operation bei leerer Datenmenge nicht ausführbar");
}

TEST_F(TableLayerTest, ReadOnlyFilesOpenSilentlyAndRefuseChanges) {
  // Must come before the open, which is when the table finds out whether it may write. The open
  // itself raises nothing; the refusal comes with the first Insert or Edit.
  testsupport::MakeReadOnly(path_);
  table_.Open();
  EXPECT_FALSE(table_.CanModify());
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_EQ(MessageOf([&] { table_.Insert(); }),
            "Table2: Eine Datenmenge, die nur zum Lesen ist, kann nicht geändert werden");
  EXPECT_EQ(MessageOf([&] { table_.Edit(); }),
            "Table2: Eine Datenmenge, die nur zum Lesen ist, kann nicht geändert werden");
  EXPECT_EQ(table_.State(), dsBrowse);
}

TEST_F(TableLayerTest, MissingOrForeignFilesFailTheOpenWithTheEngineText) {
  TTable missing("Table1");
  missing.SetTableName((dir_ / "userlabels.db").string());
  try {
    missing.Open();
    FAIL() << "opened a missing table";
  } catch (const EDBEngineError& e) {
    EXPECT_NE(std::string(e.what()).find("userlabels.db"), std::string::npos) << e.what();
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the engine's text carries no component prefix.
    EXPECT_EQ(std::string(e.what()).rfind("Table1: ", 0), std::string::npos) << e.what();
  }
  EXPECT_FALSE(missing.Active());
}

TEST_F(TableLayerTest, ClosingDiscardsThePendingRecord) {
  table_.Open();
  table_.Insert();
  table_.FieldByName("Name")->SetAsVariant("Nie gespeichert");
  // Close drops even a modified record, unlike a move or the browse-mode check, which would post
  // it.
  table_.Close();
  EXPECT_EQ(table_.State(), dsInactive);
  EXPECT_EQ(NamesInFile(path_).size(), 3u);
}

// --- writes through the engine ---------------------------------------------

TEST_F(TableLayerTest, BrowseModeCheckPostsAModifiedNewRecordAtItsPlace) {
  table_.Open();
  table_.Insert();
  table_.FieldByName("Name")->SetAsVariant("Herma 5051");
  table_.FieldByName("SpaltenAnz")->SetAsVariant(4);
  table_.CheckBrowseMode();
  EXPECT_EQ(table_.State(), dsBrowse);
  EXPECT_EQ(Name(), "Herma 5051");
  // The record was inserted at row 0, but the post files it by key behind "Avery L7163" and "Herma
  // 4226", which makes it row 2. The table follows it there.
  EXPECT_EQ(table_.CurrentDisplayRow(), 2);
  EXPECT_EQ(NamesInFile(path_), (std::vector<std::string>{"Avery L7163", "Herma 4226",
                                                          "Herma 5051", "Zweckform 3475"}));
}

// A row change posts the pending record, which moves into its key order;
// the row the user chose must still be the record that becomes current.
TEST_F(TableLayerTest, MovingToARowFollowsThatRecordPastThePost) {
  table_.Open();
  table_.Next();  // "Herma 4226"
  table_.Insert();  // rows: Avery, <new>, Herma, Zweckform
  table_.FieldByName("Name")->SetAsVariant("Aaa");
  // Row 3 is counted with the pending record included. The post moves "Aaa" from row 1 to row 0
  // and "Avery L7163" from 0 to 1.
  table_.MoveToDisplayRow(3);
  EXPECT_EQ(Name(), "Zweckform 3475");

  table_.First();  // "Aaa"
  table_.Edit();
  table_.FieldByName("Name")->SetAsVariant("Herma 5000");  // moves behind "Herma 4226"
  // The post changes the rows from Aaa, Avery, Herma 4226, Zweckform to Avery, Herma 4226, Herma
  // 5000, Zweckform. Going to row 1 by number after the post would end on "Herma 4226"; the chosen
  // record is now at row 0.
  table_.MoveToDisplayRow(1);                               // "Avery L7163"
  EXPECT_EQ(Name(), "Avery L7163");
  EXPECT_EQ(NamesInFile(path_), (std::vector<std::string>{"Avery L7163", "Herma 4226",
                                                          "Herma 5000", "Zweckform 3475"}));
}

TEST_F(TableLayerTest, KeyViolationKeepsTheRecordPending) {
  table_.Open();
  table_.Insert();
  table_.FieldByName("Name")->SetAsVariant("Herma 4226");
  // The name is the key and "Herma 4226" already exists. The refusal must not lose the input: with
  // just the name changed, the same record posts below.
  EXPECT_THROW(table_.Post(), EDBEngineError);
  EXPECT_EQ(table_.State(), dsInsert);
  EXPECT_TRUE(table_.Modified());
  table_.FieldByName("Name")->SetAsVariant("Herma 4227");
  table_.Post();
  EXPECT_EQ(NamesInFile(path_).size(), 4u);
}

TEST_F(TableLayerTest, EditPostsTheNewNameAndDeleteRemovesTheRecord) {
  table_.Open();
  table_.Locate("Name", Variant("Avery L7163"), 0);
  table_.Edit();
  table_.FieldByName("Name")->SetAsVariant("Zweckform 9999");
  table_.Next();  // a move posts the edit
  EXPECT_EQ(NamesInFile(path_), (std::vector<std::string>{"Herma 4226", "Zweckform 3475",
                                                          "Zweckform 9999"}));
  ASSERT_TRUE(table_.Locate("Name", Variant("Zweckform 3475"), 0));
  table_.Delete();
  // After a delete, the record that followed the removed one becomes current.
  EXPECT_EQ(Name(), "Zweckform 9999");
  table_.Delete();  // the last record: the previous one becomes current
  EXPECT_EQ(Name(), "Herma 4226");
  EXPECT_EQ(NamesInFile(path_), (std::vector<std::string>{"Herma 4226"}));
}

TEST_F(TableLayerTest, ALockedRecordCannotBeEditedByAnotherHandle) {
  table_.Open();
  table_.Edit();
  TTable other("Table2");
  other.SetTableName(path_);
  other.Open();
  // Both handles stand on the first record after opening. The lock is taken by Edit and not first
  // by Post, so the second handle is refused at once, and Cancel frees the record for it.
  EXPECT_THROW(other.Edit(), EDBEngineError);
  EXPECT_EQ(other.State(), dsBrowse);
  table_.Cancel();
  other.Edit();
  EXPECT_EQ(other.State(), dsEdit);
}

// Another program (here: a second handle, whose locks exclude ours as
// another program's do) posts; the data set shows it as it shows its own.
TEST_F(TableLayerTest, AnotherProgramsPostShowsAsOurOwnDoes) {
  table_.Open();
  EXPECT_FALSE(table_.RefreshIfChanged());
  px::OpenOptions options;
  options.read_only = false;
  // Its waits pass at once.
  testsupport::FakeClockEnv other_env(*px::Env::Default());
  auto other = px::Table::Open(other_env, path_, options);
  ASSERT_TRUE(other.ok()) << other.status().message();
  std::vector<uint8_t> record = (*other)->BlankRecord();
  ASSERT_TRUE((*other)->codec().Encode(0, px::FieldValue::Text("Aaa 1"), record).ok());

  // A batch of rows holds the table: the post waits, and gives up.
  ASSERT_TRUE(table_.BeginRows());
  EXPECT_EQ((*other)->Insert(record).status().code(), px::StatusCode::kLocked);
  // The fake clock has advanced by at least the full reader wait, so the insert kept trying for
  // that long before it reported the lock.
  EXPECT_GE(other_env.clock().Elapsed(), px::TableLocks::kReaderWait);
  table_.EndRows();
  // The refused insert left nothing behind, so there is no change to show.
  EXPECT_FALSE(table_.RefreshIfChanged());

  ASSERT_TRUE((*other)->Insert(record).ok());
  EXPECT_TRUE(table_.RefreshIfChanged());
  EXPECT_EQ(table_.RecordCount(), 4);
  EXPECT_EQ(Name(), "Aaa 1");  // the first place holds the new first record
  // A refresh uses up the change: a second call without a new post reports nothing.
  EXPECT_FALSE(table_.RefreshIfChanged());

  // A batch that finds the post first: the data set knows it has news.
  ASSERT_TRUE((*other)->Delete(0, record).ok());
  ASSERT_TRUE(table_.BeginRows());
  EXPECT_TRUE(table_.ChangedSinceShown());
  table_.EndRows();
  // Noticing the change inside the batch does not use it up; the refresh afterwards still has to
  // load it, and only then is the flag cleared.
  EXPECT_TRUE(table_.RefreshIfChanged());
  EXPECT_EQ(table_.RecordCount(), 3);
  EXPECT_FALSE(table_.ChangedSinceShown());
}

}  // namespace
