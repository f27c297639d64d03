// A full disk at any changing operation of a post, seen from the table layer:
// Post raises the engine's German text, the new record stays pending with
// what the user typed, and the table files are as before. Only when the
// directory sync after the commit point fails is the post already in the
// files; the record then stays pending too, as the engine cannot vouch for it.
// (CrashSafetyTest drives the same faults through the engine alone.)

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/db/Exceptions.h"
#include "platform/db/TTable.h"
#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/LabelTableFixture.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

using Bytes = std::optional<std::vector<uint8_t>>;

const std::string kDb = "/m/userlabels2.db";
const std::vector<std::string> kFiles = {kDb, "/m/userlabels2.px", "/m/userlabels2.val",
                                         kDb + "-journal"};

std::vector<Bytes> Take(testsupport::MemoryEnv& env) {
  std::vector<Bytes> files;
  for (const std::string& path : kFiles) files.push_back(env.FileBytes(path));
  return files;
}

// The names in key order, read with the engine.
std::vector<std::string> Names(px::Env& env) {
  auto table = px::Table::Open(env, kDb, {});
  EXPECT_TRUE(table.ok()) << table.status().message();
  std::vector<std::string> names;
  if (!table.ok()) return names;
  std::vector<px::FieldValue> values;
  for (uint64_t r = 0; r < (*table)->RecordCount(); ++r) {
    EXPECT_TRUE((*table)->ReadValues(r, &values).ok());
    names.push_back(values.at(0).text());
  }
  return names;
}

TEST(DiskFullPostTest, PostKeepsTheRecordPendingAndTheTableAsItWas) {
  testsupport::TempDir dir;
  const std::string disk_path = (dir / "userlabels2.db").string();
  testsupport::CreateLabelTable(disk_path, testsupport::TargetLabelTableSpec(),
                                {{"Avery L7163", 2, 7}, {"Herma 4226", 3, 8}});
  testsupport::MemoryEnv memory;
  for (const char* ext : {"db", "px", "val"}) {
    ASSERT_TRUE(memory.CopyFromDisk(dir / (std::string("userlabels2.") + ext),
                                    std::string("/m/userlabels2.") + ext));
  }
  const std::vector<Bytes> before = Take(memory);
  const std::vector<std::string> names_before = Names(memory);

  int refused = 0;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "the post never went through";
    for (size_t i = 0; i < kFiles.size(); ++i) {
      if (before[i]) memory.SetFile(kFiles[i], *before[i]);
    }
    testsupport::FaultInjectingEnv faulty(memory);
    TTable table("Table2", faulty);
    table.SetTableName(kDb);
    table.Open();
    table.Insert();
    table.FieldByName("Name")->SetAsVariant("Zweckform 3475");
    faulty.FailAt(n, px::StatusCode::kDiskFull);
    const std::string where = "no space at operation " + std::to_string(n);
    try {
      table.Post();
    } catch (const EDBEngineError& e) {
      ++refused;
      EXPECT_NE(e.Message().find("Speicherplatz"), std::string::npos)
          << where << ": " << e.Message();
      EXPECT_EQ(table.State(), dsInsert) << where;
      EXPECT_TRUE(table.Modified()) << where;
      EXPECT_EQ(table.FieldByName("Name")->AsString(), "Zweckform 3475") << where;
      EXPECT_FALSE(memory.Exists(kFiles[3])) << where << ": a journal was left";
      if (Take(memory) == before) {
        // The disk has room again: the same pending record posts.
        table.Post();
        EXPECT_EQ(table.State(), dsBrowse) << where;
      }
      table.Close();
      std::vector<std::string> expected = names_before;
      expected.push_back("Zweckform 3475");
      EXPECT_EQ(Names(memory), expected) << where;
      continue;
    }
    // The post needed fewer than n operations: no fault was left to hit.
    EXPECT_EQ(table.State(), dsBrowse);
    table.Close();
    EXPECT_EQ(Names(memory).size(), names_before.size() + 1);
    break;
  }
  EXPECT_GT(refused, 5);
}

}  // namespace
