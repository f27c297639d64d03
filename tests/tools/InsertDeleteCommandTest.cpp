/*
 * Runs pxtool's insert and delete commands on a small keyed table and reads the outcome back
 * through dump. The fixture creates the table anew for each test, and the rows go in through CSV
 * files in the same temporary folder. Because a dump gives the whole table in key order, one text
 * comparison shows both which rows arrived and where they stand.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

using testsupport::RunPxtool;

class InsertDeleteCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table_ = (dir_ / "labels.db").string();
    auto created = RunPxtool({"create", table_, "--fields", "Name:A30!,SpaltenAnz:S", "--key", "1"});
    ASSERT_EQ(created.exit_code, 0) << created.err;
  }
  // The counter gives each call a file of its own. The unnamed stream closes at the end of its
  // statement, so the rows are on disk before pxtool gets the path.
  std::string Csv(const std::string& text) {
    std::string path = (dir_ / ("rows" + std::to_string(++files_) + ".csv")).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::string Dump() { return RunPxtool({"dump", table_}).out; }

  testsupport::TempDir dir_;
  std::string table_;
  int files_ = 0;
};

TEST_F(InsertDeleteCommandTest, InsertsEachRowAtItsKeyAndStopsAtTheFirstError) {
  auto inserted = RunPxtool({"insert", table_, Csv("Name,SpaltenAnz\nZweckform 3475,3\nHerma 4226,\n")});
  EXPECT_EQ(inserted.exit_code, 0) << inserted.err;
  EXPECT_EQ(Dump(), "Name,SpaltenAnz\r\nHerma 4226,\r\nZweckform 3475,3\r\n");

  // The second row repeats a key: the first row stays in, the third never comes.
  auto failed = RunPxtool(
      {"insert", table_, Csv("Name,SpaltenAnz\nAvery L7163,2\nHerma 4226,1\nXerox,4\n")});
  EXPECT_EQ(failed.exit_code, 1);
  EXPECT_NE(failed.err.find("3"), std::string::npos) << failed.err;  // the line of the bad row
  EXPECT_EQ(Dump(), "Name,SpaltenAnz\r\nAvery L7163,2\r\nHerma 4226,\r\nZweckform 3475,3\r\n");
  EXPECT_EQ(RunPxtool({"check", table_}).exit_code, 0);
}

TEST_F(InsertDeleteCommandTest, DeletesByKeyAndReportsAKeyThatIsNotThere) {
  ASSERT_EQ(RunPxtool({"insert", table_, Csv("Name,SpaltenAnz\nA,1\nB,2\nC,3\n")}).exit_code, 0);
  EXPECT_EQ(RunPxtool({"delete", table_, "B"}).exit_code, 0);
  // Keys are taken in the order given: C goes, Q stops the command, and A is never reached.
  auto missing = RunPxtool({"delete", table_, "C", "Q", "A"});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("Q"), std::string::npos) << missing.err;
  EXPECT_EQ(Dump(), "Name,SpaltenAnz\r\nA,1\r\n");
  // A delete without a key is a usage error, hence 2 and not 1.
  EXPECT_EQ(RunPxtool({"delete", table_}).exit_code, 2);
}

}  // namespace
