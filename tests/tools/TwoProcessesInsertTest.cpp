// Two programs post into one table at the same time. The table's locks keep
// their posts apart, so neither loses a record and the table stays sound.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

using testsupport::RunPxtool;

std::string Key(int number) {
  char key[16];
  std::snprintf(key, sizeof key, "K%05d", number);
  return key;
}

TEST(TwoProcessesInsertTest, EveryRecordOfBothProgramsArrives) {
  testsupport::TempDir dir;
  const std::string table = (dir / "labels.db").string();
  auto created = RunPxtool({"create", table, "--fields", "Name:A30!,Nummer:S", "--key", "1"});
  ASSERT_EQ(created.exit_code, 0) << created.err;

  // Interleaved keys, so that both programs write into the same blocks.
  constexpr int kEach = 150;
  std::string csv[2];
  for (int program = 0; program < 2; ++program) {
    csv[program] = (dir / ("rows" + std::to_string(program) + ".csv")).string();
    std::ofstream out(csv[program], std::ios::binary);
    out << "Name,Nummer\n";
    for (int i = 0; i < kEach; ++i) out << Key(2 * i + program) << ',' << program << '\n';
  }
  auto first = testsupport::StartProgram(testsupport::PxtoolPath(), {"insert", table, csv[0]});
  auto second = testsupport::StartProgram(testsupport::PxtoolPath(), {"insert", table, csv[1]});
  // A program that waited longer than a post may take for the other one
  // (a machine under heavy load) stops with the table's "busy" message after
  // the rows it posted; every row it posted must be there.
  int posted[2];
  std::set<std::string> expected;
  for (int program = 0; program < 2; ++program) {
    const auto run = (program == 0 ? first : second).Wait();
    if (run.exit_code != 0) {
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find("wird gerade von einem anderen Programm geändert"), std::string::npos)
          << run.err;
    }
    posted[program] = std::atoi(run.out.c_str());  // "N Datensätze eingefügt."
    EXPECT_EQ(run.exit_code == 0, posted[program] == kEach) << run.out << run.err;
    for (int i = 0; i < posted[program]; ++i) expected.insert(Key(2 * i + program));
  }

  const auto dump = RunPxtool({"dump", table});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  std::istringstream lines(dump.out);
  std::string line;
  std::getline(lines, line);  // the field names
  std::set<std::string> keys;
  int records = 0;
  while (std::getline(lines, line)) {
    ++records;
    keys.insert(line.substr(0, line.find(',')));
  }
  EXPECT_EQ(records, posted[0] + posted[1]);
  EXPECT_EQ(keys, expected);
  const auto check = RunPxtool({"check", table});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
}

}  // namespace
