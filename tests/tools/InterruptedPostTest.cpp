// A post cut short on the real file system: pxtool check reports the
// journal (exit 1) instead of checking half-written files, dump refuses,
// and pxtool recover rolls it back to a table that checks clean.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TestPaths.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunPxtool;

class KeyedRows : public px::RecordSource {
 public:
  px::StatusOr<bool> Next(std::vector<px::FieldValue>* values) override {
    if (next_ >= 200) return false;
    *values = {px::FieldValue::Text("K" + std::to_string(1000 + next_)),
               px::FieldValue::Text("Wert")};
    next_ += 2;
    return true;
  }

 private:
  int next_ = 0;
};

px::TableSpec Spec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.fields = {{"Name", px::FieldType::kAlpha, 20}, {"Text", px::FieldType::kAlpha, 60}};
  spec.fields[1].default_value = px::FieldValue::Text("neu");  // a .val as well
  spec.key_field_count = 1;
  return spec;
}

struct TableBytes {
  std::string db, px, val;
  bool operator==(const TableBytes&) const = default;
};

TableBytes Read(const std::string& stem) {
  return {ReadFileBytes(stem + ".db"), ReadFileBytes(stem + ".px"), ReadFileBytes(stem + ".val")};
}

class InterruptedPostTest : public ::testing::TestWithParam<bool> {};

// The post is cut short under the table's name, or under a second name of
// its files (hard links in the same folder, here sorting first); check and
// recover under the table's name find its journal either way, and recover
// also under the name in other letter case.
TEST_P(InterruptedPostTest, CheckReportsTheJournalAndRecoverLeavesASoundTable) {
  const bool via_hard_link = GetParam();
  // The first crash that leaves both the journal and changed table files.
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "no crash left a half-written table";
    testsupport::TempDir dir;
    const std::string stem = (dir / "labels").string();
    const std::string path = stem + ".db";
    KeyedRows rows;
    ASSERT_TRUE(px::CreateTable(*px::Env::Default(), path, Spec(), &rows).ok());
    std::string posted_through = path;
    if (via_hard_link) {
      for (const char* ext : {".db", ".px", ".val"}) {
        std::filesystem::create_hard_link(stem + ext, (dir / "alias").string() + ext);
      }
      posted_through = (dir / "alias.db").string();
    }
    const std::string journal = px::RollbackJournal::PathFor(*px::Env::Default(), path);
    ASSERT_EQ(journal, px::RollbackJournal::PathFor(*px::Env::Default(), posted_through));
    const TableBytes before = Read(stem);
    {
      testsupport::FaultInjectingEnv faulty(*px::Env::Default());
      px::OpenOptions options;
      options.read_only = false;
      auto table = px::Table::Open(faulty, posted_through, options);
      ASSERT_TRUE(table.ok()) << table.status().message();
      std::vector<uint8_t> record = (*table)->BlankRecord();
      ASSERT_TRUE((*table)->codec().Encode(0, px::FieldValue::Text("K1001"), record).ok());
      faulty.CrashAt(n);
      (void)(*table)->Insert(record);
      table->reset();
      faulty.Restart();
    }
    if (!px::Env::Default()->Exists(journal) || Read(stem) == before) continue;

    const auto check = RunPxtool({"check", path});
    EXPECT_EQ(check.exit_code, 1) << check.out << check.err;
    EXPECT_NE(check.out.find("mitten in einer Änderung unterbrochen"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find(journal), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("pxtool recover " + path), std::string::npos) << check.out;
    EXPECT_EQ(RunPxtool({"dump", path}).exit_code, 1);

    const auto recover = RunPxtool({"recover", (dir / "LABELS.DB").string()});
    EXPECT_EQ(recover.exit_code, 0) << recover.err;
    EXPECT_NE(recover.out.find("zurückgenommen"), std::string::npos) << recover.out;
    EXPECT_NE(recover.out.find("das Journal '" + journal + "' ist gelöscht"), std::string::npos)
        << recover.out;
    EXPECT_FALSE(px::Env::Default()->Exists(journal));
    EXPECT_EQ(Read(stem) == before, true) << "the table is not as before the post";

    const auto clean = RunPxtool({"check", path});
    EXPECT_EQ(clean.exit_code, 0) << clean.out << clean.err;
    const auto again = RunPxtool({"recover", path});
    EXPECT_EQ(again.exit_code, 0) << again.err;
    EXPECT_NE(again.out.find("nichts zurückzunehmen"), std::string::npos) << again.out;
    return;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, InterruptedPostTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "HardLink" : "TableName"; });

}  // namespace
