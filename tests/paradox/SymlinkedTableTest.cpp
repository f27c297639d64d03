// A table reached under two names (its files linked into another folder) is
// one table: a journal left through one name is found through the other,
// record and write locks exclude each other across the names, and the label
// application's lock files are looked for beside the real files.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/FakeClockEnv.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/LockFileHolder.h"
#include "tests/support/TestPaths.h"

namespace {

using px::FieldType;
using px::StatusCode;
using writetest::KeyedRow;
using writetest::Row;

class SymlinkedTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "real");
    std::filesystem::create_directories(dir_ / "linked");
    px::TableSpec spec;
    spec.block_size_kib = 1;
    spec.index_block_size_kib = 1;
    spec.fields = {writetest::Field("Name", FieldType::kAlpha, 40),
                   writetest::Field("Text", FieldType::kAlpha, 60)};
    spec.key_field_count = 1;
    std::vector<Row> rows;
    for (int k = 0; k < 100; k += 2) rows.push_back(KeyedRow(k));
    writetest::Create(env_, real_, spec, rows);
    for (const char* ext : {".db", ".px"}) {
      std::filesystem::create_symlink(dir_ / "real" / ("labels" + std::string(ext)),
                                      dir_ / "linked" / ("labels" + std::string(ext)));
    }
  }

  px::Status Insert(px::Table& table, int key) {
    return table.Insert(writetest::Encode(table, KeyedRow(key))).status();
  }

  testsupport::TempDir dir_;
  // Real files, whose waits for a lock pass at once.
  testsupport::FakeClockEnv env_{*px::Env::Default()};
  const std::string real_ = (dir_ / "real" / "labels.db").string();
  const std::string linked_ = (dir_ / "linked" / "labels.db").string();
};

TEST_F(SymlinkedTableTest, AJournalLeftThroughTheLinkIsFoundUnderTheRealName) {
  const writetest::Files before = writetest::Snapshot(env_, real_);
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "no crash left a half-written table";
    testsupport::FaultInjectingEnv faulty(env_);
    {
      auto table = writetest::OpenWritable(faulty, linked_);
      ASSERT_NE(table, nullptr);
      faulty.CrashAt(n);
      (void)Insert(*table, 5);
    }
    faulty.Restart();
    EXPECT_FALSE(std::filesystem::exists(dir_ / "linked" / "labels.db-journal"));
    if (!std::filesystem::exists(real_ + "-journal") ||
        writetest::Snapshot(env_, real_) == before) {
      std::filesystem::remove(real_ + "-journal");
      continue;
    }
    // Half written: under its real name the table is not read as it is,
    auto reader = px::Table::Open(env_, real_, px::OpenOptions());
    ASSERT_FALSE(reader.ok());
    EXPECT_NE(reader.status().message().find("unterbrochen"), std::string::npos);
    // and a writable open rolls the post back.
    auto writer = writetest::OpenWritable(env_, real_);
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(std::filesystem::exists(real_ + "-journal"));
    EXPECT_EQ(writetest::Snapshot(env_, real_), before);
    return;
  }
}

// An open lists the folder it was given once, and names the journal from
// that listing only when the real .db lies in the same folder: reached
// through a link from another folder, the real folder's names decide. A
// hard link sorting first gives the journal its name.
TEST_F(SymlinkedTableTest, TheJournalIsNamedFromTheRealFoldersListingOnly) {
  std::filesystem::create_hard_link(real_, dir_ / "real" / "a.db");
  const std::string journal = (dir_ / "real" / "a.db-journal").string();
  const std::string real_dir = (dir_ / "real").string();
  const struct {
    std::string opened;
    std::string listed;  // the folder the open lists, as the open names it
  } kCases[] = {
      {real_, real_dir},
      {linked_, (dir_ / "linked").string()},
      {(dir_ / "real" / ".." / "real" / "labels.db").string(),
       (dir_ / "real" / ".." / "real").string()},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.opened);
    px::FolderListing listing;
    (void)px::CompanionFiles::Find(env_, c.opened, &listing);
    ASSERT_TRUE(listing.listed);
    EXPECT_EQ(listing.dir, c.listed);
    EXPECT_EQ(px::RollbackJournal::PathFor(env_, c.opened, listing), journal);
    EXPECT_EQ(px::RollbackJournal::PathFor(env_, c.opened), journal);
  }
}

TEST_F(SymlinkedTableTest, LocksHoldAcrossBothNames) {
  auto linked = writetest::OpenWritable(env_, linked_);
  auto real = writetest::OpenWritable(env_, real_);
  ASSERT_TRUE(linked && real);
  px::Record fresh;
  ASSERT_TRUE(linked->LockRecord(3, writetest::Encode(*linked, KeyedRow(6)), &fresh).ok());
  EXPECT_EQ(real->LockRecord(3, writetest::Encode(*real, KeyedRow(6)), &fresh).code(),
            StatusCode::kLocked);
  linked->UnlockRecord();

  // Another program in the middle of a post, under the real name.
  auto other = env_.Open(real_, px::OpenMode::kReadWrite);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->Lock(px::TableLocks::kWriteLockOffset, 1, px::LockKind::kExclusive).ok());
  EXPECT_EQ(Insert(*linked, 5).code(), StatusCode::kLocked);
  ASSERT_TRUE((*other)->Unlock(px::TableLocks::kWriteLockOffset, 1).ok());

  // The label application has the real folder open.
  testsupport::LockFileHolder holder((dir_ / "real" / "PDOXUSRS.LCK").string(),
                                     testsupport::LockFileHolder::Mode::kOpen);
  ASSERT_TRUE(holder.holding());
  const px::Status refused = Insert(*linked, 5);
  EXPECT_EQ(refused.code(), StatusCode::kLocked);
  EXPECT_NE(refused.message().find("Pelora"), std::string::npos) << refused.message();
  holder.Stop();
  EXPECT_TRUE(Insert(*linked, 5).ok());
  EXPECT_EQ(writetest::Findings(env_, real_), "");
}

}  // namespace
