// pxtool as a user runs it: exit codes, error messages and the dumped text of
// corpus tables, whose values were read independently with pxinfo.py and
// pxlib.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>  // mkfifo
#endif

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

using ToolRun = testsupport::ProgramRun;
using testsupport::ReadFileBytes;

ToolRun Pxtool(const std::vector<std::string>& args) { return testsupport::RunPxtool(args); }

std::string Corpus(const std::string& relative) {
  return (testsupport::CorpusDir() / relative).string();
}

// Ends in a slash, so that the tests can append a folder and file name directly.
const std::string kDriver = "paradoxdriver/src/test/resources/";

// The --help run comes first and is asserted: if pxtool cannot be run at all, the test ends here
// with a hint and not with one failure for each wrong call below.
TEST(PxtoolTest, UsageErrorsExitWithTwo) {
  const ToolRun help = Pxtool({"--help"});
  ASSERT_EQ(help.exit_code, 0) << "is pxtool built? " << help.err;
  EXPECT_NE(help.out.find("dump"), std::string::npos);
  EXPECT_NE(help.out.find("info"), std::string::npos);

  // The test creates none of the tables named here. A missing table gives exit code 1, so the
  // expected 2 also shows that the arguments are judged before a file is looked for.
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"frobnicate", "t.db"},
      {"dump"},
      {"dump", "--format", "xml", "t.db"},
      {"dump", "--format"},
      {"dump", "--bogus", "t.db"},
      {"info", "a.db", "b.db"},
      {"info", "--format", "csv", "t.db"},
  };
  for (const auto& args : wrong) {
    const ToolRun run = Pxtool(args);
    // The first case has no arguments, so args[0] may be read only after the check for empty.
    EXPECT_EQ(run.exit_code, 2) << (args.empty() ? "(none)" : args[0]);
    EXPECT_FALSE(run.err.empty());
    // The complaint belongs on the error stream alone; output redirected to a file must not
    // receive it.
    EXPECT_TRUE(run.out.empty());
  }
}

TEST(PxtoolTest, FailuresExitWithOneAndSayWhy) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // An index file is refused as not being a table. An encrypted table has to mention the password
  // both when none is given and when the given one is wrong.
  const Case cases[] = {
      {{"dump", "/nicht/vorhanden.db"}, "/nicht/vorhanden.db"},
      {{"info", Corpus(kDriver + "db/CUSTOMER.PX")}, "keine Paradox-Tabelle"},
      {{"dump", Corpus(kDriver + "db/encrypted.db")}, "Kennwort"},
      {{"dump", Corpus(kDriver + "db/encrypted.db"), "--password", "falsch"}, "Kennwort"},
  };
  for (const Case& c : cases) {
    const ToolRun run = Pxtool(c.args);
    // In each of these cases args[1] is the file, which tells the failures apart better than the
    // command would.
    EXPECT_EQ(run.exit_code, 1) << c.args[1];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
  }
}

TEST(PxtoolTest, DumpsCsvWithEveryKindOfValue) {
  SKIP_WITHOUT_CORPUS();
  const ToolRun run = Pxtool({"dump", Corpus("Rparadox/inst/extdata/TypSammlung.DB")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const std::string header =
      "Alpha,Numerisch,Währung,Integer kurz,Integer lang,BCD,Datum,Zeit,Datum/Zeit,Memo,Logisch,"
      "Zähler,Binär,Bytes\r\n";
  // substr stops at the end of a shorter output, so a truncated dump fails as a plain comparison.
  ASSERT_EQ(run.out.substr(0, header.size()), header);
  // Key order ends with this record (values as pxinfo.py and pxlib read them).
  const std::string last =
      "Zweite Zeile,-40,-40,-40,-40,-40.000000,1999-09-09,11:11:11,2003-06-10T11:11:11,,true,2,,"
      "\r\n";
  // Has to be an ASSERT: with a shorter output the unsigned subtraction in the next check would
  // wrap around and substr would throw.
  ASSERT_GE(run.out.size(), last.size());
  EXPECT_EQ(run.out.substr(run.out.size() - last.size()), last);
  // The leading line break ties the match to the start of a record. The two empty places after
  // 13.002 are the blank short and long integers.
  EXPECT_NE(run.out.find("\r\nFünfter Datensatz,1.34,13.002,,,13.123457,"), std::string::npos);

  // Milliseconds only where there are some; blank values empty, and a
  // record whose only field is blank "" (an empty line is no record to most
  // CSV readers). create reads it back as blank.
  const ToolRun times = Pxtool({"dump", "--format", "csv", Corpus(kDriver + "fields/time.db")});
  ASSERT_EQ(times.exit_code, 0) << times.err;
  EXPECT_EQ(times.out, "Time\r\n01:00:01\r\n\"\"\r\n03:00:03\r\n");
  testsupport::TempDir dir;
  const std::string csv = (dir / "times.csv").string();
  // The unnamed stream is closed at the end of this statement, so create finds the complete file.
  // Binary mode keeps the CRLF line ends as dump printed them.
  std::ofstream(csv, std::ios::binary) << times.out;
  const std::string copy = (dir / "times.db").string();
  // The key count is 0, and the copy must dump to the very same text. That holds only if the
  // records keep their order, with the blank one between the two times.
  ASSERT_EQ(Pxtool({"create", copy, "--fields", "Time:T", "--key", "0", "--records", csv})
                .exit_code,
            0);
  EXPECT_EQ(Pxtool({"dump", copy}).out, times.out);

  // Bytes as lowercase hex, all 255 of them.
  const ToolRun bytes = Pxtool({"dump", Corpus(kDriver + "fields/bytes.db")});
  ASSERT_EQ(bytes.exit_code, 0) << bytes.err;
  // 19 characters are the header with its line end (7) and the first 12 hex digits, that is 6
  // bytes of the value.
  EXPECT_EQ(bytes.out.substr(0, 19), "BYTES\r\n310032003300");
  // 7 for the header line, 510 for 255 bytes at two digits each, 2 for the final line end: one
  // record and nothing after it.
  EXPECT_EQ(bytes.out.size(), 7u + 510u + 2u);
}

TEST(PxtoolTest, QuotesCsvFieldsPerRfc4180) {
  SKIP_WITHOUT_CORPUS();
  // HERCULES memos hold line breaks and quotes (read from its .MB).
  const ToolRun run = Pxtool({"dump", Corpus(kDriver + "db/HERCULES.DB")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // The field is quoted as a whole and each quote inside it doubled. Its line breaks stay bare \n
  // as stored, although records end in \r\n.
  EXPECT_NE(
      run.out.find("FILTERED_MAIL_LIST1,\"<TABLE>\n<TR>\n<TD><IMG SRC=\"\"IMAGES/MAIL1.GIF\"\">"),
      std::string::npos);
}

TEST(PxtoolTest, DumpsJson) {
  SKIP_WITHOUT_CORPUS();
  const ToolRun logical =
      Pxtool({"dump", "--format", "json", Corpus(kDriver + "fields/logical.db")});
  ASSERT_EQ(logical.exit_code, 0) << logical.err;
  // One object a line, with the comma at the end of the line and none after the last object.
  EXPECT_EQ(logical.out,
            "[\n{\"BOOL\":true},\n{\"BOOL\":false},\n{\"BOOL\":true},\n{\"BOOL\":true}\n]\n");

  // Also covers the option written with an equals sign. A table without records gives both
  // brackets on one line, unlike the layout above.
  const ToolRun empty = Pxtool({"dump", "--format=json", Corpus(kDriver + "joins/fk1.db")});
  ASSERT_EQ(empty.exit_code, 0) << empty.err;
  EXPECT_EQ(empty.out, "[]\n");

  // Here the option follows the table name, which must work as well as the other order.
  const ToolRun all =
      Pxtool({"dump", Corpus("Rparadox/inst/extdata/TypSammlung.DB"), "--format", "json"});
  ASSERT_EQ(all.exit_code, 0) << all.err;
  // Blank values are null here, where CSV leaves the place empty. The BCD number keeps its six
  // decimals, while the other numeric fields print plain -40.
  EXPECT_NE(all.out.find("{\"Alpha\":\"Zweite Zeile\",\"Numerisch\":-40,\"Währung\":-40,"
                         "\"Integer kurz\":-40,\"Integer lang\":-40,\"BCD\":-40.000000,"
                         "\"Datum\":\"1999-09-09\",\"Zeit\":\"11:11:11\","
                         "\"Datum/Zeit\":\"2003-06-10T11:11:11\",\"Memo\":null,\"Logisch\":true,"
                         "\"Zähler\":2,\"Binär\":null,\"Bytes\":null}"),
            std::string::npos)
      << all.out;
}

TEST(PxtoolTest, InfoDescribesTheTable) {
  SKIP_WITHOUT_CORPUS();
  const ToolRun run = Pxtool({"info", Corpus(kDriver + "db/CUSTOMER.DB")});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // Each piece is searched for on its own, so the order of the lines is not checked. The tabs
  // inside a field's line are part of what must match.
  for (const char* expected :
       {"Stufe:            7 (Versionskennung 0x0C)", "Blockgröße:       2048 Bytes",
        "Datensätze:       20", "Schlüsselfelder:  1", "Codepage:         1252",
        "Sortierfolge:     ANSII850 (0x11)", "1*\tCustNo\t+4\tZähler", "9\tComments\tM110\tMemo",
        "CUSTOMER.PX (1 Ebene(n), 4 Blockeinträge)", "CUSTOMER.MB"}) {
    EXPECT_NE(run.out.find(expected), std::string::npos) << expected << "\n" << run.out;
  }
  const ToolRun checks = Pxtool({"info", Corpus(kDriver + "fields/logical.db")});
  ASSERT_EQ(checks.exit_code, 0) << checks.err;
  // The validity checks of a field follow its type on the same line: required, then the default
  // value.
  EXPECT_NE(checks.out.find("BOOL\tL1\tLogisch\tPflichtfeld\tVorgabe: true"), std::string::npos)
      << checks.out;
}

#ifndef _WIN32  // FIFOs are POSIX
// A FIFO in place of a table's .px used to block dump for ever; now every
// command refuses it at once, naming it.
TEST(PxtoolTest, AFifoInPlaceOfATableFileIsRefusedAtOnce) {
  testsupport::TempDir dir;
  const std::string table = (dir / "t.db").string();
  ASSERT_EQ(Pxtool({"create", table, "--fields", "Name:A10", "--key", "1"}).exit_code, 0);
  const std::string index = (dir / "t.px").string();
  // The removal must succeed, which also proves that create wrote an index under this name.
  // Otherwise the FIFO would stand where pxtool never looks.
  ASSERT_EQ(std::remove(index.c_str()), 0);
  // No process opens the FIFO for writing, so a plain blocking open for reading would wait without
  // end and hang the test.
  ASSERT_EQ(mkfifo(index.c_str(), 0666), 0);
  for (const char* command : {"dump", "info", "recover"}) {
    const ToolRun run = Pxtool({command, table});
    EXPECT_EQ(run.exit_code, 1) << command;
    EXPECT_NE(run.err.find("'" + index + "' ist keine gewöhnliche Datei"), std::string::npos)
        << command << ": " << run.err;
  }
  // check words its finding differently from the other commands, so it has its own test; the text
  // may come on either stream.
  const ToolRun check = Pxtool({"check", table});
  EXPECT_EQ(check.exit_code, 1);
  EXPECT_NE((check.out + check.err).find("benannte Pipe (FIFO)"), std::string::npos)
      << check.out << check.err;
}
#endif  // !_WIN32

}  // namespace
