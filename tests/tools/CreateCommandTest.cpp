// `pxtool create` as a user runs it: tables and records from the command
// line and a CSV file, read back with the engine; exit codes and messages;
// and the demo sandbox built with it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/env/posix/PathMapping.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/CaseFold.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldType;
using px::FieldValue;

using ToolRun = testsupport::ProgramRun;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;

// The stream is a temporary, so the file is flushed and closed at the end of the statement, before
// the tool is started on it. Binary mode keeps \r\n and \n exactly as the test spells them; an
// existing file is replaced.
void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

const std::string kPxtool = std::string(IMPORTER_BINARY_DIR) + "/tools/pxtool";

ToolRun Pxtool(const std::vector<std::string>& args) {
  return RunProgram(kPxtool, args);
}

// Reads the result back with the engine inside the test process, so what create wrote is judged
// without pxtool's own output. A failed open is recorded as a failure but does not end the test:
// the caller gets nullptr and has to check it before using the table.
std::unique_ptr<px::Table> Open(const fs::path& path, const std::string& password = "") {
  px::OpenOptions options;
  options.password = password;
  auto table = px::Table::Open(*px::Env::Default(), path.string(), options);
  EXPECT_TRUE(table.ok()) << table.status().message();
  return table.ok() ? std::move(table.value()) : nullptr;
}

// The values of one field in record order, which for a keyed table is the order of its key. The
// field has to hold text, since text() is read from each value that is not null.
std::vector<std::string> Column(px::Table& table, size_t field) {
  std::vector<std::string> names;
  std::vector<FieldValue> values;
  for (uint64_t r = 0; r < table.RecordCount(); ++r) {
    EXPECT_TRUE(table.ReadValues(r, &values).ok());
    // A null is shown as "(leer)", so in a comparison it can't pass for a text.
    names.push_back(values[field].is_null() ? "(leer)" : values[field].text());
  }
  return names;
}

TEST(CreateCommandTest, CreatesTheTableAndLoadsItsRecordsInKeyOrder) {
  testsupport::TempDir dir;
  // Columns in another order than the fields, one field without a column.
  Write(dir / "in.csv",
        "Quer,Name,SpaltenAnz\r\n"
        "true,Zweckform 3475,3\r\n"
        ",\"Avery \"\"L7163\"\", breit\",2\r\n"
        "false,Ordnerrücken,\r\n");
  const fs::path db = dir / "labels.db";
  // The call mixes both spellings of an option, "--level=7" and "--block-size 1024". In the field
  // list "!" marks a required field and "=" gives a default; the comma in Papier's quoted default
  // must not end the field, or the list would not come out as four fields.
  const ToolRun run =
      Pxtool({"create", db.string(), "--fields",
              "Name:A30!, SpaltenAnz:S, Quer:L=false, Papier:A20=\"A4, hoch\"", "--key", "1",
              "--level=7", "--block-size", "1024", "--codepage", "1252", "--sort", "DBWINUS0",
              "--records", (dir / "in.csv").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_NE(run.out.find("3 Datensätze"), std::string::npos) << run.out;
  EXPECT_TRUE(run.err.empty());

  auto table = Open(db);
  ASSERT_TRUE(table);
  EXPECT_EQ(table->block_size(), 1024u);
  EXPECT_EQ(table->key_field_count(), 1u);
  EXPECT_EQ(table->code_page().number(), 1252);
  EXPECT_EQ(table->sort_order_name(), "DBWINUS0");
  const auto& fields = table->fields();
  // An ASSERT, because the lines below index the fields up to 3.
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[0].name, "Name");
  EXPECT_EQ(fields[0].size_byte, 30);
  EXPECT_TRUE(fields[0].required);
  EXPECT_EQ(fields[1].type, FieldType::kShort);
  EXPECT_EQ(fields[2].default_value, FieldValue::Logical(false));
  EXPECT_EQ(fields[3].default_value, FieldValue::Text("A4, hoch"));

  std::vector<FieldValue> values;
  // The CSV has the names in the order Zweckform, Avery, Ordnerrücken; by key they become Avery,
  // Ordnerrücken, Zweckform. Record 0 is therefore the second CSV row and record 2 the first.
  ASSERT_EQ(table->RecordCount(), 3u);
  ASSERT_TRUE(table->ReadValues(0, &values).ok());
  // An empty cell and a missing column both load as null. The defaults are stored in the table but
  // not filled into loaded records: Quer stays null despite its default false, and Papier despite
  // "A4, hoch".
  EXPECT_EQ(values, (std::vector<FieldValue>{FieldValue::Text("Avery \"L7163\", breit"),
                                             FieldValue::Integer(2), FieldValue::Null(),
                                             FieldValue::Null()}));
  ASSERT_TRUE(table->ReadValues(2, &values).ok());
  EXPECT_EQ(values,
            (std::vector<FieldValue>{FieldValue::Text("Zweckform 3475"), FieldValue::Integer(3),
                                     FieldValue::Logical(true), FieldValue::Null()}));
  // The middle record shows that the umlaut survives the way from the UTF-8 of the CSV into code
  // page 1252 and back.
  EXPECT_EQ(Column(*table, 0)[1], "Ordnerrücken");
}

// What dump prints, create reads: a table of every type goes through dump
// and create and comes out as the same text.
TEST(CreateCommandTest, DumpedRecordsCreateTheSameTableAgain) {
  testsupport::TempDir dir;
  // Both creates use this one list, so a difference between the two tables can come only from the
  // records. The counter Nummer is given in every row (7, 1, 8), which leaves no number for the
  // load to assign.
  const std::string fields =
      "Name:A20!,Kurz:S,Lang:I,Nummer:+,Zahl:N,Geld:$,Datum:D=2000-02-29,Zeit:T,Stempel:@,"
      "Quer:L=true,Dezimal:#2,Roh:Y3,Notiz:M30,Formatiert:F20,Binär:B14,Ole:O12,Bild:G14";
  const std::string header =
      "Name,Kurz,Lang,Nummer,Zahl,Geld,Datum,Zeit,Stempel,Quer,Dezimal,Roh,Notiz,Formatiert,"
      "Binär,Ole,Bild\r\n";
  // The rows as dump prints them, in key order ('G' < 'K' < 'l' in 1252).
  const std::string rows =
      "Größe,0,-2147483647,7,1e+300,0,9999-12-31,23:59:59.001,0001-01-01T00:00:00,false,0.00,"
      "010203,Äöü ß,,,,\r\n"
      "\"Komma, und \"\"Zitat\"\"\",-32767,2147483647,1,-0.5,1234.25,0001-01-01,00:00:00,"
      "1999-12-31T23:59:59.999,true,-12.50,00ff10,\"zwei\r\nZeilen\",fett,0102,ab,0a0b\r\n"
      "leer,,,8,,,,,,,,,,,,,\r\n";
  Write(dir / "in.csv", header + rows);
  const fs::path first = dir / "erste.db";
  ToolRun run = Pxtool({"create", first.string(), "--fields", fields, "--key", "1", "--records",
                        (dir / "in.csv").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const ToolRun dumped = Pxtool({"dump", "--format", "csv", first.string()});
  ASSERT_EQ(dumped.exit_code, 0) << dumped.err;
  // This holds only because the input is already written the way dump writes it: rows in key
  // order, CRLF after each, quotes just where a comma, a quote or a line break needs them,
  // decimals with both places. A new row has to follow the same form.
  EXPECT_EQ(dumped.out, header + rows);

  // The second table is fed from the dump itself, not from in.csv, so anything dump lost or
  // changed would reach it.
  Write(dir / "dump.csv", dumped.out);
  const fs::path second = dir / "zweite.db";
  run = Pxtool({"create", second.string(), "--fields", fields, "--key", "1", "--records",
                (dir / "dump.csv").string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(Pxtool({"dump", "--format", "csv", second.string()}).out, dumped.out);
  // Equal text does not prove a sound file, so the checker goes over the second table as well.
  EXPECT_EQ(Pxtool({"check", second.string()}).exit_code, 0);
}

TEST(CreateCommandTest, SortsByTheSortOrderOfTheTable) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> expected;
  };
  // The names are the same in each case and only the order differs. In code page 1252 the Ä is
  // byte 0xC4 and in 850 it is 0x8E; both lie above 'z' (0x7A), so the two binary orders agree and
  // put "Äpfel" last. ANSIINTL puts it first, as "AE" comes before "AP".
  const Case kCases[] = {
      // Binary order of code page 1252: capitals, small letters, then umlauts.
      {{}, {"Birne", "Zebra", "apfel", "Äpfel"}},
      // The driver's order: Ä sorts as "AE", case only breaks ties.
      {{"--sort", "ANSIINTL"}, {"Äpfel", "apfel", "Birne", "Zebra"}},
      // Code page 850 alone gives the binary 'ascii' order of its bytes.
      {{"--codepage", "850"}, {"Birne", "Zebra", "apfel", "Äpfel"}},
  };
  for (const Case& c : kCases) {
    // options[1] is the value after the option's name, such as "ANSIINTL"; the default case has no
    // options and must not be indexed.
    SCOPED_TRACE(c.options.empty() ? "default" : c.options[1]);
    testsupport::TempDir dir;
    // The rows are in none of the expected orders, so a load that kept the order of the file would
    // fail in every case.
    Write(dir / "in.csv", "Name\nZebra\napfel\nÄpfel\nBirne\n");
    std::vector<std::string> args = {
        "create",    (dir / "t.db").string(),  "--fields", "Name:A10", "--key", "1",
        "--records", (dir / "in.csv").string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Pxtool(args);
    ASSERT_EQ(run.exit_code, 0) << run.err;
    auto table = Open(dir / "t.db");
    ASSERT_TRUE(table);
    EXPECT_EQ(Column(*table, 0), c.expected);
  }
}

TEST(CreateCommandTest, WrongCallsExitWithTwoAndCreateNothing) {
  // Each call has a mistake that can be seen from the command line alone: missing or repeated
  // arguments, values out of range, or field definitions and defaults that don't parse. 2021-02-29
  // is refused because 2021 is no leap year, while the dump test uses 2000-02-29 as a valid
  // default.
  const std::vector<std::vector<std::string>> kWrong = {
      {},
      {"--fields", "A:S", "--key", "0"},
      {"t.db", "--key", "0"},
      {"t.db", "--fields", "A:S"},
      {"t.db", "u.db", "--fields", "A:S", "--key", "0"},
      {"t.db", "--fields", "A:S", "--key", "eins"},
      {"t.db", "--fields", "A:S", "--key", "0", "--level", "6"},
      {"t.db", "--fields", "A:S", "--key", "0", "--block-size", "3000"},
      {"t.db", "--fields", "A:S", "--key", "0", "--codepage", "x"},
      {"t.db", "--fields", "A:S", "--key", "0", "--bogus", "1"},
      {"t.db", "--fields", "A:S", "--key", "0", "--key", "0"},
      {"t.db", "--fields", "A:S", "--key"},
      {"t.db", "--fields", "Name", "--key", "0"},
      {"t.db", "--fields", "Name:Q", "--key", "0"},
      {"t.db", "--fields", "Name:A", "--key", "0"},
      {"t.db", "--fields", "Name:A300", "--key", "0"},
      {"t.db", "--fields", "A:S,,B:S", "--key", "0"},
      {"t.db", "--fields", "A:S=", "--key", "0"},
      {"t.db", "--fields", "A:S=zwei", "--key", "0"},
      {"t.db", "--fields", "A:L=vielleicht", "--key", "0"},
      {"t.db", "--fields", "A:D=2021-02-29", "--key", "0"},
      {"t.db", "--fields", "A:T=12:60:00", "--key", "0"},
      {"t.db", "--fields", "A:Y2=0g", "--key", "0"},
      {"t.db", "--fields", "A:A5=\"offen", "--key", "0"},
  };
  for (const auto& args : kWrong) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    SCOPED_TRACE(shown);
    testsupport::TempDir dir;
    std::vector<std::string> call = {"create"};
    // The table names become paths in the temporary directory, so that a file created by mistake
    // would land where the check for an empty directory finds it. All other arguments go through
    // unchanged, so a new case has to use one of these two names for its table.
    for (const auto& a : args) call.push_back(a == "t.db" || a == "u.db" ? (dir / a).string() : a);
    const ToolRun run = Pxtool(call);
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.err.find("pxtool create: "), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }
  // Asking for help is no wrong call: it exits with 0 and writes to standard output, where the
  // errors above go to standard error.
  const ToolRun help = Pxtool({"create", "--help"});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("NAME:TYP"), std::string::npos);
  EXPECT_NE(Pxtool({"--help"}).out.find("create"), std::string::npos);
}

TEST(CreateCommandTest, WrongCallsSayWhatIsWrong) {
  struct Wrong {
    std::vector<std::string> args;
    std::string why;
  };
  // The text in `why` is the start of the message after "pxtool create: ". For the field
  // definition without a type just "--fields: " is given, which leaves the wording of the detail
  // open. "--key=0" followed by "--key 1" shows that both spellings count as the same option.
  const Wrong cases[] = {
      {{"-t", "t.db"}, "unbekannte Option -t"},
      {{"t.db", "--bogus=1"}, "unbekannte Option --bogus"},
      {{"t.db", "u.db"}, "nur eine Tabelle ist erlaubt"},
      {{"t.db", "--key=0", "--key", "1"}, "--key ist doppelt angegeben"},
      {{"t.db", "--fields"}, "bei --fields fehlt der Wert"},
      {{"--key", "0"}, "die Tabelle fehlt"},
      {{"t.db", "--key", "0"}, "--fields fehlt"},
      {{"t.db", "--fields", "A:S"}, "--key fehlt (0 für eine Tabelle ohne Schlüssel)"},
      {{"t.db", "--fields", "A", "--key", "0"}, "--fields: "},
      {{"t.db", "--fields", "A:S", "--key", "-1"}, "--key erwartet die Zahl der Schlüsselfelder"},
      {{"t.db", "--fields", "A:S", "--key", "0", "--level", "6"}, "--level kennt 4, 5 und 7"},
      {{"t.db", "--fields", "A:S", "--key", "0", "--block-size", "2000"},
       "--block-size erwartet Bytes: 1024, 2048, 4096, 8192, 16384 oder 32768"},
      {{"t.db", "--fields", "A:S", "--key", "0", "--block-size", "0"},
       "--block-size erwartet Bytes: 1024, 2048, 4096, 8192, 16384 oder 32768"},
      {{"t.db", "--fields", "A:S", "--key", "0", "--codepage", "0"},
       "--codepage erwartet eine Zahl wie 1252 oder 850"},
  };
  for (const Wrong& c : cases) {
    testsupport::TempDir dir;
    std::vector<std::string> call = {"create"};
    for (const auto& a : c.args) call.push_back(a == "t.db" || a == "u.db" ? (dir / a).string() : a);
    const ToolRun run = Pxtool(call);
    SCOPED_TRACE(c.why);
    EXPECT_EQ(run.exit_code, 2);
    // rfind with position 0 can match only at the very start, so the reason has to be the first
    // thing on standard error; a find would also accept it further back.
    EXPECT_EQ(run.err.rfind("pxtool create: " + c.why, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(" (siehe pxtool create --help)\n"), std::string::npos) << run.err;
  }
}

TEST(CreateCommandTest, TablesAndRecordsTheEngineRefusesExitWithOne) {
  // These calls are well formed, and the refusal comes from what they ask for or from the records;
  // that is the difference between exit code 1 here and 2 for a wrong call.
  struct Case {
    const char* what;
    std::string fields;
    std::vector<std::string> options;
    std::string csv;  // empty: no --records
    std::string message;
  };
  const Case kCases[] = {
      {"type the level lacks", "A:L", {"--level", "4"}, "", "Stufe 4"},
      {"unknown driver", "A:S", {"--sort", "klingon"}, "", "klingon"},
      {"two records with one key",
       "Name:A10,Zahl:S",
       {},
       "Name,Zahl\na,1\nb,2\na,3\n",
       "Zeilen 2 und 4"},
      {"unknown column", "Name:A10", {}, "Name,Farbe\na,rot\n", "'Farbe'"},
      {"column twice", "Name:A10", {}, "Name,NAME\na,b\n", "zweimal"},
      {"value of the wrong form", "Name:A10,Zahl:S", {}, "Name,Zahl\na,1\nb,x\n", "Zeile 3"},
      {"value the field cannot hold", "Name:A10,Zahl:S", {}, "Name,Zahl\na,40000\n", "Bereich"},
      {"too many columns in a row", "Name:A10", {}, "Name\na,b\n", "Zeile 2"},
      {"required field empty", "Name:A10,Pflicht:S!", {}, "Name,Pflicht\na,\n", "Pflicht"},
      {"character outside the code page",
       "Name:A10",
       {"--codepage", "437"},
       "Name\n€\n",
       "Zeichensatz"},
      {"quote not closed", "Name:A10", {}, "Name\n\"a\n", "Zeile 2"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    testsupport::TempDir dir;
    // The CSV lies in a directory of its own, so that `dir` can be required to be completely empty
    // after the refusal, with no table or companion file left behind.
    testsupport::TempDir inputs;
    std::vector<std::string> args = {
        "create", (dir / "t.db").string(), "--fields", c.fields, "--key", "1"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    if (!c.csv.empty()) {
      Write(inputs / "in.csv", c.csv);
      args.insert(args.end(), {"--records", (inputs / "in.csv").string()});
    }
    const ToolRun run = Pxtool(args);
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_TRUE(fs::is_empty(dir.path()));
  }

  // A missing CSV file, and a table that is there already: it stays as it was.
  testsupport::TempDir dir;
  const std::string db = (dir / "t.db").string();
  // The same path is used for the next create, which would be refused if this failed call had left
  // a table there.
  ToolRun run = Pxtool(
      {"create", db, "--fields", "A:S", "--key", "1", "--records", (dir / "fehlt.csv").string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("fehlt.csv"), std::string::npos) << run.err;
  ASSERT_EQ(Pxtool({"create", db, "--fields", "A:S", "--key", "1"}).exit_code, 0);
  const std::string before = ReadFileBytes(db);
  // The fields and the key differ from those of the existing table, so overwriting it would show
  // in the bytes compared below.
  run = Pxtool({"create", db, "--fields", "B:I", "--key", "0"});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.err.find("gibt es bereits"), std::string::npos) << run.err;
  EXPECT_EQ(ReadFileBytes(db), before);
}

TEST(CreateCommandTest, PasswordProtectsTheTable) {
  testsupport::TempDir dir;
  Write(dir / "in.csv", "Name,Wert\nb,2\na,1\n");
  const std::string db = (dir / "g.db").string();
  ASSERT_EQ(Pxtool({"create", db, "--fields", "Name:A10,Wert:I", "--key", "1", "--password",
                    "geheim", "--records", (dir / "in.csv").string()})
                .exit_code,
            0);
  // Without the password even reading is refused, with 1 and not 2, since the call itself is
  // correct.
  EXPECT_EQ(Pxtool({"dump", db}).exit_code, 1);
  const ToolRun run = Pxtool({"dump", db, "--password", "geheim"});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The rows come back in key order, a before b, and end in CRLF although the CSV had plain line
  // feeds. Without --format, dump prints CSV.
  EXPECT_EQ(run.out, "Name,Wert\r\na,1\r\nb,2\r\n");
}

#ifndef _WIN32
// The sandbox of scripts/demo.sh: a Wine prefix with the 6.0 table in its
// program folder, the 6.5 table (in upper case) in the user's profile folder,
// and the registry entry, a Windows path, that leads the program there. (A
// shell script with a Wine registry file: POSIX only.)
TEST(CreateCommandTest, DemoSandboxHoldsBothTablesAndTheRegistryEntry) {
  const std::string script = std::string(IMPORTER_SOURCE_DIR) + "/tools/demo/make_sandbox.sh";
  testsupport::TempDir parent;
  // The blank in the folder name makes the script fail if it uses the path unquoted anywhere that
  // matters.
  const fs::path dir = parent / "sand kasten";
  ToolRun run = RunProgram(script, {"--pxtool", kPxtool, dir.string()});
  ASSERT_EQ(run.exit_code, 0) << run.err;

  // The first twelve fields are common to both tables, and kTypes below runs parallel to this
  // list; a change to one needs the same change to the other.
  const char* const kFields[] = {"Name",  "SpaltenAnz", "ZeilenAnz", "RandL",
                                 "RandO", "Breite",     "Hoehe",     "Ax",
                                 "Ay",    "Quer",       "MaxFAnz",   "Drucktyp"};
  const FieldType kTypes[] = {FieldType::kAlpha,   FieldType::kShort, FieldType::kShort,
                              FieldType::kLong,    FieldType::kLong,  FieldType::kLong,
                              FieldType::kLong,    FieldType::kLong,  FieldType::kLong,
                              FieldType::kLogical, FieldType::kShort, FieldType::kShort};
  auto source = Open(dir / "program" / "userlabels.db");
  // Opened in lower case although the file is USERLABELS2.DB, so this also relies on the engine
  // finding a table whatever the case of its name.
  auto target = Open(dir / "profile" / "userlabels2.db");
  ASSERT_TRUE(source && target);
  for (px::Table* table : {source.get(), target.get()}) {
    EXPECT_EQ(table->level(), px::TableLevel::k7);
    EXPECT_EQ(table->block_size(), 2048u);
    EXPECT_EQ(table->sort_order_name(), "DBWINUS0");
    EXPECT_EQ(table->code_page().number(), 1252);
    EXPECT_EQ(table->key_field_count(), 1u);
    // At least twelve, because the target has two more; an ASSERT, because the loop indexes that
    // far.
    ASSERT_GE(table->fields().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
      EXPECT_EQ(table->fields()[i].name, kFields[i]);
      EXPECT_EQ(table->fields()[i].type, kTypes[i]) << kFields[i];
    }
    EXPECT_EQ(table->fields()[0].size_byte, 30);
    EXPECT_TRUE(table->fields()[0].required);
    EXPECT_EQ(Pxtool({"check", table->path()}).exit_code, 0);
  }
  ASSERT_EQ(target->fields().size(), 14u);
  EXPECT_EQ(target->fields()[12].name, "Papierformat");
  EXPECT_EQ(target->fields()[12].default_value, FieldValue::Text("A4"));
  EXPECT_EQ(target->fields()[13].type, FieldType::kLogical);

  // The number of demo labels may vary within these bounds, so labels can be added or dropped
  // without touching the test.
  EXPECT_GE(source->RecordCount(), 18u);
  EXPECT_LE(source->RecordCount(), 24u);
  EXPECT_GE(target->RecordCount(), 4u);
  EXPECT_LE(target->RecordCount(), 5u);
  const auto source_names = Column(*source, 0);
  const auto target_names = Column(*target, 0);
  EXPECT_NE(std::find(source_names.begin(), source_names.end(), "Ordnerrücken breit"),
            source_names.end());
  int case_twins = 0;
  for (const auto& t : target_names) {
    // Counts the pairs of names that are equal except for case: "Abc" and "ABC" add one, two
    // identical names add none, as t != s rules them out. The demo data must hold exactly one such
    // pair.
    for (const auto& s : source_names) case_twins += (t != s && px::EqualsIgnoreCase(t, s));
  }
  EXPECT_EQ(case_twins, 1);
  // Some formats leave fields blank.
  const std::string dumped = Pxtool({"dump", source->path()}).out;
  // Two commas in a row are an empty cell between two others, which is how dump prints a null.
  EXPECT_NE(dumped.find(",,"), std::string::npos);

  const std::string reg = ReadFileBytes(dir / "wineprefix" / "user.reg");
  // Compared as raw bytes from the start of the file. Each "\\\\" in this literal is two
  // backslashes in the file, the form in which a Wine registry file writes one.
  EXPECT_EQ(reg.rfind("WINE REGISTRY Version 2\n;; All keys relative to "
                      "\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64\n",
                      0),
            0u)
      << reg;
  EXPECT_NE(reg.find("\n[Software\\\\Tandrel-Software\\\\PELORA] "), std::string::npos) << reg;
  // Raw strings, so the file must hold the doubled backslashes and the four characters \xfc as
  // they stand here: the ü is stored as an escape and not as a UTF-8 character. The last piece is
  // an ordinary literal because its \n has to be a real line break.
  EXPECT_NE(reg.find(R"("ProfileDir"="C:\\users\\J\xfcrgen\\AppData\\Roaming\\)"
                     R"(TANDREL-SOFTWARE\\PELORA\\")"
                     "\n"),
            std::string::npos)
      << reg;
  // The same path as in the registry, now with the escapes resolved, mapped into the prefix the
  // way the engine does it.
  const std::optional<std::string> profile = px::MapPath(
      "C:\\users\\J\u00fcrgen\\AppData\\Roaming\\TANDREL-SOFTWARE\\PELORA\\",
      (dir / "wineprefix").string());
  ASSERT_TRUE(profile.has_value());
  // Compares the folders themselves and not their spelling, so a path that leads there through a
  // link passes too.
  EXPECT_TRUE(fs::equivalent(*profile, dir / "profile")) << *profile;
  EXPECT_TRUE(fs::exists(dir / "wineprefix/drive_c/Program Files/Tandrel-Software/Pelora" /
                         "userlabels.db"));
  // Where file names are case-sensitive, this pins the upper case that the open above does not
  // show.
  EXPECT_TRUE(fs::exists(dir / "profile" / "USERLABELS2.DB"));

  // A second run starts afresh; a folder that is no sandbox is left alone.
  fs::remove(dir / "program" / "userlabels.val");
  // The .val file was removed just before, so its return shows that the second run built the table
  // anew and did not keep what it found.
  ASSERT_EQ(RunProgram(script, {"--pxtool", kPxtool, dir.string()}).exit_code, 0);
  EXPECT_TRUE(fs::exists(dir / "program" / "userlabels.val"));
  Write(parent / "fremd.txt", "bleibt");
  // The parent folder contains a sandbox but is none itself. The script has to refuse it, or
  // clearing it for a fresh start would delete the foreign file along with everything else.
  run = RunProgram(script, {"--pxtool", kPxtool, parent.path().string()});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(ReadFileBytes(parent / "fremd.txt"), "bleibt");
}
#endif  // !_WIN32

}  // namespace
