/*
 * Runs pxtool's insert and delete on tables in temporary folders and compares exit codes, printed
 * texts and the rows left behind. Two tests look at the table itself: the fixture creates it
 * empty, CSV text is written to a numbered file and inserted, and a dump shows the result. The
 * third goes through a list of calls with their exact messages, where marks such as {T} stand for
 * paths known only at run time. It builds new tables for each call, then fills the marks in the
 * arguments first and in the expected error text after the run.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

using testsupport::RunPxtool;

class InsertDeleteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = (dir_ / "labels.db").string();
    // The table has to exist before a test body can insert into it. ASSERT in SetUp makes gtest
    // skip the body when create fails, so the failure is reported once and with pxtool's own error
    // text.
    auto created = RunPxtool({"create", table_, "--fields", "Name:A30!,SpaltenAnz:S", "--key", "1"});
    ASSERT_EQ(created.exit_code, 0) << created.err;
  }
  // The counter gives each call its own file, so a second insert in the same test doesn't
  // overwrite the rows of the first. The stream is a temporary that closes at the end of its
  // statement, so the text is on disk before pxtool gets the path. Binary mode keeps the "\n" line
  // ends as written.
  std::string Csv(const std::string& text) {
    std::string path = (dir_ / ("rows" + std::to_string(++files_) + ".csv")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Hands back standard output only; a dump that fails shows up as a mismatch with the expected
  // rows, not through its exit code.
  std::string Dump() { return RunPxtool({"dump", table_}).out; }

  testsupport::TempDir dir_;
  std::string table_;
  int files_ = 0;
};

TEST_F(InsertDeleteCommandTest, InsertsEachRowAtItsKeyAndStopsAtTheFirstError) {
  auto inserted = RunPxtool({"insert", table_, Csv("Name,SpaltenAnz\nZweckform 3475,3\nHerma 4226,\n")});
  EXPECT_EQ(inserted.exit_code, 0) << inserted.err;
  // Herma was given second but comes out first, because rows are dumped in key order. Its empty
  // number comes back empty, not as 0.
  EXPECT_EQ(Dump(), "Name,SpaltenAnz\r\nHerma 4226,\r\nZweckform 3475,3\r\n");

  // The second row repeats a key: the first row stays in, the third never comes.
  auto failed = RunPxtool(
      {"insert", table_, Csv("Name,SpaltenAnz\nAvery L7163,2\nHerma 4226,1\nXerox,4\n")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("3"), std::string::npos) << failed.err;  // the line of the bad row
  // Herma still has no number: the refused row carried a 1 and must not overwrite the stored
  // record.
  EXPECT_EQ(Dump(), "Name,SpaltenAnz\r\nAvery L7163,2\r\nHerma 4226,\r\nZweckform 3475,3\r\n");
  EXPECT_EQ(RunPxtool({"check", table_}).exit_code, 0);
}

TEST_F(InsertDeleteCommandTest, DeletesByKeyAndReportsAKeyThatIsNotThere) {
  ASSERT_EQ(RunPxtool({"insert", table_, Csv("Name,SpaltenAnz\nA,1\nB,2\nC,3\n")}).exit_code, 0);
  EXPECT_EQ(RunPxtool({"delete", table_, "B"}).exit_code, 0);
  // Keys are worked off in the order given: C is deleted, Q isn't found and ends the run, so A is
  // never reached and is the one row in the dump below.
  auto missing = RunPxtool({"delete", table_, "C", "Q", "A"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("Q"), std::string::npos) << missing.err;
  EXPECT_EQ(Dump(), "Name,SpaltenAnz\r\nA,1\r\n");
  // Wrong usage, here no key at all, exits with 2; a run that was understood but failed exits with
  // 1.
  EXPECT_EQ(RunPxtool({"delete", table_}).exit_code, 2);
}

// What insert and delete say when they refuse or stop, word for word, and
// the count of what they did until then. In the arguments and the texts,
// {T} is a table keyed by Name (A30) holding A and B, {N} one keyed by a
// Short field Nr, {P} one without key, and {F} the CSV file of "F:…".
struct Call {
  std::vector<std::string> args;
  int exit_code;
  // Compared as it stands, without replacing marks; only `args` and `err` may contain them.
  std::string out;
  std::string err;
};

// The tables of one call, made afresh for it.
class MessageTables {
 public:
  // Only labels.db gets rows; the other two tables stay empty. The checks are EXPECT because
  // gtest's ASSERT macros return from the function, which a constructor can't do with them.
  MessageTables() {
    Create("labels.db", "Name:A30!,SpaltenAnz:S", "1");
    Create("numbers.db", "Nr:S,Name:A10", "1");
    Create("plain.db", "Name:A10", "0");
    const std::string rows = Csv("Name,SpaltenAnz\nA,1\nB,2\n");
    auto filled = RunPxtool({"insert", Table("labels.db"), rows});
    EXPECT_EQ(filled.exit_code, 0) << filled.err;
  }
  // Also remembers the path for {F}, so the mark means the file written last. After the
  // constructor that is the file of the starting rows, until a call writes its own.
  std::string Csv(const std::string& text) {
    csv_ = (dir_ / ("rows" + std::to_string(++files_) + ".csv")).string();
    std::ofstream(csv_, std::ios::binary) << text;
    return csv_;
  }
  // `text` with each mark replaced by the path it stands for.
  std::string Substituted(std::string text) const {
    // Built anew on each call, because `csv_` changes whenever a CSV file is written.
    const std::pair<std::string, std::string> names[] = {
        {"{T}", Table("labels.db")}, {"{N}", Table("numbers.db")},
        {"{P}", Table("plain.db")},  {"{F}", csv_}};
    for (const auto& [mark, path] : names) {
      for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at)) {
        text.replace(at, mark.size(), path);
        // The search goes on behind the inserted path, so a path that itself contained a mark
        // would not be replaced again and the loop ends.
        at += path.size();
      }
    }
    return text;
  }

 private:
  void Create(const std::string& name, const std::string& fields, const std::string& key) {
    auto created = RunPxtool({"create", Table(name), "--fields", fields, "--key", key});
    EXPECT_EQ(created.exit_code, 0) << created.err;
  }
  std::string Table(const std::string& name) const { return (dir_ / name).string(); }

  testsupport::TempDir dir_;
  std::string csv_;
  int files_ = 0;
};

TEST(InsertDeleteMessagesTest, SayWhatTheyRefuseAndHowFarTheyGot) {
  const std::string keyless =
      "pxtool: Die Tabelle '{P}' hat keinen Schlüssel; Datensätze lassen sich nicht über ihn "
      "löschen.\n";
  const Call calls[] = {
      {{"insert"}, 2, "", "pxtool insert: die Tabelle fehlt (siehe pxtool --help)\n"},
      {{"insert", "{T}", "F:", "x"}, 2, "", "pxtool insert: zu viele Argumente (siehe pxtool --help)\n"},
      {{"insert", "{T}", "--bogus"}, 2, "",
       "pxtool insert: unbekannte Option --bogus (siehe pxtool --help)\n"},
      {{"insert", "{T}", "--password"}, 2, "",
       "pxtool insert: bei --password fehlt der Wert (siehe pxtool --help)\n"},
      {{"insert", "{T}", "/nicht/da.csv"}, 1, "",
       "pxtool: Die Datei '/nicht/da.csv' kann nicht gelesen werden.\n"},
      {{"insert", "{T}", "F:Name,\"Spalten\n"}, 1, "",
       "pxtool: Die Datensätze in '{F}' sind kein CSV: Zeile 1: das Anführungszeichen wird nicht "
       "geschlossen.\n"},
      {{"insert", "{T}", "F:"}, 1, "", "pxtool: In '{F}' fehlt die Kopfzeile mit den Feldnamen.\n"},
      {{"insert", "{T}", "F:Name,Breite\n"}, 1, "",
       "pxtool: Die Spalte 'Breite' ist kein Feld der Tabelle.\n"},
      {{"insert", "{T}", "F:name,NAME\n"}, 1, "",
       "pxtool: Das Feld 'Name' steht zweimal in der Kopfzeile.\n"},
      {{"insert", "{T}", "F:Name,SpaltenAnz\n"}, 0, "0 Datensätze eingefügt.\n", ""},
      {{"insert", "{T}", "F:Name\nC,1\n"}, 1, "", "pxtool: Zeile 2: 2 Spalten statt 1.\n"},
      {{"insert", "{T}", "F:Name,SpaltenAnz\nC,zwei\n"}, 1, "",
       "pxtool: Zeile 2: Feld 'SpaltenAnz': 'zwei' ist keine Zahl.\n"},
      {{"insert", "{T}", "F:Name,SpaltenAnz\nC,70000\n"}, 1, "",
       "pxtool: Zeile 2: Ungültiger Wert für Feld 'SpaltenAnz' der Tabelle '{T}': die Zahl liegt "
       "außerhalb des Bereichs.\n"},
      {{"insert", "{T}", "F:SpaltenAnz,Name\n3,C\n4,A\n5,D\n"}, 1, "1 Datensatz eingefügt.\n",
       "pxtool: Zeile 3: Schlüsselverletzung: In der Tabelle '{T}' gibt es bereits einen "
       "Datensatz mit diesem Schlüssel.\n"},
      {{"delete"}, 2, "", "pxtool delete: die Tabelle fehlt (siehe pxtool --help)\n"},
      {{"delete", "{T}"}, 2, "", "pxtool delete: kein Schlüssel angegeben (siehe pxtool --help)\n"},
      {{"delete", "--bogus", "{T}"}, 2, "",
       "pxtool delete: unbekannte Option --bogus (siehe pxtool --help)\n"},
      {{"delete", "{T}", "--password"}, 2, "",
       "pxtool delete: bei --password fehlt der Wert (siehe pxtool --help)\n"},
      {{"delete", "{P}", "A"}, 1, "", keyless},
      {{"delete", "{T}", "--", "-x"}, 1, "0 Datensätze gelöscht.\n", "pxtool: Schlüssel 1 ('-x'): Der Datensatz ist in der Tabelle '{T}' nicht vorhanden; "
       "vielleicht hat ein anderes Programm ihn gelöscht oder seinen Schlüssel geändert.\n"},
      {{"delete", "{T}", "--", "A"}, 0, "1 Datensatz gelöscht.\n", ""},
      {{"delete", "{T}", "B", "A"}, 0, "2 Datensätze gelöscht.\n", ""},
      {{"delete", "{T}", "B", "A,1"}, 1, "1 Datensatz gelöscht.\n",
       "pxtool: Schlüssel 2 ('A,1'): die Tabelle hat 1 Schlüsselfelder, angegeben sind 2.\n"},
      {{"delete", "{T}", "\"A"}, 1, "0 Datensätze gelöscht.\n",
       "pxtool: Schlüssel 1 ('\"A'): kein gültiger Schlüssel: Zeile 1: das Anführungszeichen wird "
       "nicht geschlossen.\n"},
      {{"delete", "{T}", "A\nB"}, 1, "0 Datensätze gelöscht.\n",
       "pxtool: Schlüssel 1 ('A\nB'): kein gültiger Schlüssel.\n"},
      {{"delete", "{T}", std::string(31, 'x')}, 1, "0 Datensätze gelöscht.\n",
       "pxtool: Schlüssel 1 ('" + std::string(31, 'x') +
           "'): Ungültiger Wert für Feld 'Name' der Tabelle '{T}': 31 Zeichen, erlaubt sind 30.\n"},
      {{"delete", "{N}", "zwei"}, 1, "0 Datensätze gelöscht.\n",
       "pxtool: Schlüssel 1 ('zwei'): Feld 'Nr': 'zwei' ist keine Zahl.\n"},
  };
  for (const Call& call : calls) {
    std::string shown;
    for (const std::string& arg : call.args) shown += arg + " ";
    SCOPED_TRACE(shown);
    // Calls such as deleting B and A empty the table, so sharing one would make the results depend
    // on the order of the list.
    MessageTables tables;
    std::vector<std::string> args;
    for (const std::string& arg : call.args) {
      // `rfind` with position 0 tests for a prefix only. The text behind "F:" goes into the file
      // unchanged, and a bare "F:" gives an empty file.
      args.push_back(arg.rfind("F:", 0) == 0 ? tables.Csv(arg.substr(2)) : tables.Substituted(arg));
    }
    const auto run = RunPxtool(args);
    EXPECT_EQ(run.exit_code, call.exit_code);
    EXPECT_EQ(run.out, call.out);
    // Must come after the arguments are built, since {F} has to name the file this call wrote.
    EXPECT_EQ(run.err, tables.Substituted(call.err));
  }
}

}  // namespace
