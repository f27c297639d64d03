// `pxtool check` as a user or a script runs it: the exit code tells sound from
// damaged, findings go to standard output one a line, and a table that cannot
// be checked at all is an error on standard error.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paradox/check/TableChecker.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;

using CheckRun = testsupport::ProgramRun;
using testsupport::ReadFileBytes;

CheckRun PxtoolCheck(std::vector<std::string> args) {
  args.insert(args.begin(), "check");
  return testsupport::RunPxtool(args);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Corpus(const std::string& relative) {
  return (testsupport::CorpusDir() / relative).string();
}

const std::string kDriver = "paradoxdriver/src/test/resources/";

TEST(CheckCommandTest, WrongCallsExitWithTwo) {
  const std::vector<std::vector<std::string>> wrong = {
      {},
      {"a.db", "b.db"},
      {"--format", "csv", "t.db"},
      {"--bogus", "t.db"},
      {"t.db", "--password"},
  };
  for (const auto& args : wrong) {
    const CheckRun run = PxtoolCheck(args);
    EXPECT_EQ(run.exit_code, 2) << (args.empty() ? "(none)" : args[0]) << run.err;
    EXPECT_NE(run.err.find("pxtool check"), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
}

TEST(CheckCommandTest, ExitCodeAndStreamsFollowTheOutcome) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    size_t out_lines;
    std::string out_has;  // in standard output
    std::string err_has;  // in standard error; empty: nothing there
  };
  const std::string orders = Corpus(kDriver + "db/ORDERS.DB");
  const std::string encrypted = Corpus(kDriver + "db/encrypted.db");
  const std::string decimal = Corpus(kDriver + "db/DECIMAL.DB");
  const std::vector<Case> cases = {
      {{orders}, 0, 1, "Keine Befunde", ""},
      // Found as the engine finds it when it opens the table.
      {{Corpus(kDriver + "db/orders.db")}, 0, 1, "Keine Befunde", ""},
      // A file that ends inside its last block, as BDE leaves it.
      {{Corpus(kDriver + "areas/ZIPCODES.DB")}, 0, 1, "Keine Befunde", ""},
      {{encrypted, "--password", "123"}, 0, 1, "Keine Befunde", ""},
      // A leftover .PX and a stale .VAL, as BDE leaves them: two notes, one
      // line each, and no damage.
      {{decimal}, 0, 3, "Hinweis: Die Gültigkeitsprüfungen", ""},
      {{encrypted}, 1, 0, "", "Kennwort erforderlich"},
      {{encrypted, "--password=124"}, 1, 0, "", "Kennwort"},
      {{Corpus(kDriver + "db/ORDERS.PX")}, 1, 0, "", "keine Paradox-Tabelle"},
      {{Corpus(kDriver + "db/NOSUCH.DB")}, 1, 0, "", "NOSUCH.DB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front());
    const CheckRun run = PxtoolCheck(c.args);
    ASSERT_NE(run.exit_code, -1) << "is pxtool built?";
    EXPECT_EQ(run.exit_code, c.exit_code) << run.out << run.err;
    EXPECT_EQ(Lines(run.out).size(), c.out_lines) << run.out;
    EXPECT_NE(run.out.find(c.out_has), std::string::npos) << run.out;
    if (c.err_has.empty()) {
      EXPECT_TRUE(run.err.empty()) << run.err;
    } else {
      EXPECT_NE(run.err.find(c.err_has), std::string::npos) << run.err;
    }
  }
}

// A damaged copy in a folder of its own: every finding of the engine is one
// line of the tool's output, in the same order, and nothing else is printed.
TEST(CheckCommandTest, PrintsEveryFindingOfADamagedCopy) {
  SKIP_WITHOUT_CORPUS();
  testsupport::TempDir dir;
  for (const char* name : {"ORDERS.DB", "ORDERS.PX"}) {
    fs::copy_file(Corpus(kDriver + "db/" + name), dir / name);
  }
  const std::string table = (dir / "ORDERS.DB").string();
  {
    std::fstream db(table, std::ios::in | std::ios::out | std::ios::binary);
    // Block 4 names block 1 as its predecessor; the header claims one record more.
    db.seekp(2048 + 3 * 2048 + 2);
    db.put(1).put(0);
    db.seekp(0x06);
    db.put(static_cast<char>(225)).put(0).put(0).put(0);
  }
  auto expected = px::CheckTable(*px::Env::Default(), table, {});
  ASSERT_TRUE(expected.ok()) << expected.status().message();
  ASSERT_EQ(expected->size(), 2u);

  const CheckRun run = PxtoolCheck({table});
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_TRUE(run.err.empty()) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), expected->size()) << run.out;
  for (size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i], (*expected)[i].message);
    EXPECT_NE(lines[i].find(table), std::string::npos) << lines[i];
  }
}

}  // namespace
