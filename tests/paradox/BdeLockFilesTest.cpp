// The label application's engine marks a folder in use with lock files that
// its live processes hold. While one is held, nothing of ours may reach the
// table: no post, no record lock for an edit; reading goes on. A lock file
// that nobody holds was left by a crash and blocks nothing.

#include "platform/paradox/commit/BdeLockFiles.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/env/posix/FileHolders.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/LockFileHolder.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

using px::FieldType;
using px::StatusCode;
using testsupport::LockFileHolder;
using testsupport::MemoryEnv;
using writetest::KeyedRow;
using writetest::Row;

px::TableSpec Spec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.fields = {writetest::Field("Name", FieldType::kAlpha, 40),
                 writetest::Field("Text", FieldType::kAlpha, 60)};
  spec.key_field_count = 1;
  return spec;
}

std::vector<Row> Rows(int count) {
  std::vector<Row> rows;
  for (int k = 0; k < count; ++k) rows.push_back(KeyedRow(2 * k));
  return rows;
}

bool SaysPeloraHasIt(const px::Status& status, const std::string& table) {
  const std::string& text = status.message();
  return status.code() == StatusCode::kLocked && text.find("'" + table + "'") != std::string::npos &&
         text.find("in Pelora geöffnet") != std::string::npos &&
         text.find("schließen Sie zuerst Pelora") != std::string::npos;
}

void Touch(const std::filesystem::path& path) {
  std::ofstream(path).put('\0');
}

TEST(BdeLockFilesTest, FindsTheEngineLockFilesBesideTheTableWithoutRegardToCase) {
  MemoryEnv env;
  for (const char* name : {"PDOXUSRS.LCK", "paradox.lck", "Labels.Lck", "other.lck",
                           "PDOXUSRS.LCK.old", "labels.db"}) {
    env.SetFile(std::string("/f/") + name, {});
  }
  env.SetFile("/g/PARADOX.LCK", {});
  EXPECT_EQ(px::BdeLockFiles::Find(env, "/f/labels.db"),
            (std::vector<std::string>{"/f/Labels.Lck", "/f/PDOXUSRS.LCK", "/f/paradox.lck"}));
  EXPECT_TRUE(px::BdeLockFiles::Find(env, "/h/labels.db").empty());
}

TEST(BdeLockFilesTest, AHeldLockFileRefusesPostsAndEditsButNotReads) {
  MemoryEnv env;
  const std::string path = "/f/labels.db";
  writetest::Create(env, path, Spec(), Rows(10));
  auto table = writetest::OpenWritable(env, path);
  ASSERT_NE(table, nullptr);
  const auto encode = [&](const Row& row) { return writetest::Encode(*table, row); };
  // Left behind by a crash: nobody holds it.
  env.SetFile("/f/PDOXUSRS.LCK", {});
  ASSERT_TRUE(table->Insert(encode(KeyedRow(1))).ok());

  env.SetHeldByAnotherProcess("/f/PDOXUSRS.LCK", true);
  const writetest::Files before = writetest::Snapshot(env, path);
  const std::vector<writetest::Bytes> records = writetest::ReadAll(*table);
  EXPECT_TRUE(SaysPeloraHasIt(table->Insert(encode(KeyedRow(3))).status(), path));
  EXPECT_TRUE(SaysPeloraHasIt(
      table->Update(0, encode(KeyedRow(0)), encode(KeyedRow(0, "neu"))).status(), path));
  EXPECT_TRUE(SaysPeloraHasIt(table->Delete(0, encode(KeyedRow(0))), path));
  px::Record fresh;
  EXPECT_TRUE(SaysPeloraHasIt(table->LockRecord(0, encode(KeyedRow(0)), &fresh), path));
  EXPECT_EQ(writetest::Snapshot(env, path), before);
  EXPECT_FALSE(env.Exists(path + "-journal"));
  // Reading goes on, in this handle and in a new one.
  EXPECT_TRUE(table->ReReadIfChanged().ok());
  EXPECT_EQ(writetest::ReadAll(*table), records);
  EXPECT_EQ(writetest::ReadRows(env, path).size(), 11u);

  env.SetHeldByAnotherProcess("/f/PDOXUSRS.LCK", false);
  EXPECT_TRUE(table->Insert(encode(KeyedRow(3))).ok());
  EXPECT_EQ(writetest::Findings(env, path), "");
}

// The detection on Linux: a descriptor among the user's processes, or a
// POSIX lock, each seen on its own; the cheap question before the search of
// the descriptors must never say "nobody" while someone has the file open.
TEST(FileHoldersTest, TellsAnOpenFileAndALockedOneFromALeftOne) {
  testsupport::TempDir dir;
  const std::string lock_file = (dir / "PARADOX.LCK").string();
  Touch(lock_file);
  EXPECT_FALSE(px::posix::MayBeOpenElsewhere(lock_file));
  EXPECT_FALSE(px::posix::OpenInAnotherProcess(lock_file));
  EXPECT_FALSE(px::posix::LockedByAnotherProcess(lock_file));
  for (const auto mode : {LockFileHolder::Mode::kOpen, LockFileHolder::Mode::kOpenForReading}) {
    LockFileHolder holder(lock_file, mode);
    ASSERT_TRUE(holder.holding());
    EXPECT_TRUE(px::posix::MayBeOpenElsewhere(lock_file));
    EXPECT_TRUE(px::posix::OpenInAnotherProcess(lock_file));
    EXPECT_FALSE(px::posix::LockedByAnotherProcess(lock_file));
    EXPECT_TRUE(px::Env::Default()->HeldByAnotherProcess(lock_file));
  }
  {
    LockFileHolder holder(lock_file, LockFileHolder::Mode::kPosixLock);
    ASSERT_TRUE(holder.holding());
    EXPECT_TRUE(px::posix::LockedByAnotherProcess(lock_file));
  }
  {
    // Open in this process only: someone has it, but no other process.
    std::ifstream ours(lock_file);
    EXPECT_TRUE(px::posix::MayBeOpenElsewhere(lock_file));
    EXPECT_FALSE(px::Env::Default()->HeldByAnotherProcess(lock_file));
  }
  EXPECT_FALSE(px::posix::MayBeOpenElsewhere(lock_file));
  EXPECT_FALSE(px::posix::OpenInAnotherProcess(lock_file));
  EXPECT_FALSE(px::posix::LockedByAnotherProcess(lock_file));
  EXPECT_FALSE(px::Env::Default()->HeldByAnotherProcess(lock_file));
}

struct Holding {
  const char* name;
  const char* lock_file;
  LockFileHolder::Mode mode;
  // When set, the lock file is a symbolic link to this file (relative to
  // the table's folder), which is what the process holds.
  const char* link_target = nullptr;
};

class HeldLockFileTest : public ::testing::TestWithParam<Holding> {};

// A real process holds the lock file; the post is refused with every byte
// of the table unchanged, and once the holder is gone the same post goes
// through.
TEST_P(HeldLockFileTest, PostWaitsForTheHolderToEnd) {
  testsupport::TempDir dir;
  px::Env& env = *px::Env::Default();
  const std::string path = (dir / "labels.db").string();
  writetest::Create(env, path, Spec(), Rows(20));
  auto table = writetest::OpenWritable(env, path);
  ASSERT_NE(table, nullptr);
  const writetest::Bytes record = writetest::Encode(*table, KeyedRow(7));
  // Stale lock files of every kind block nothing.
  for (const char* stale : {"PDOXUSRS.LCK", "PARADOX.LCK", "LABELS.LCK"}) Touch(dir / stale);
  ASSERT_TRUE(table->Insert(writetest::Encode(*table, KeyedRow(5))).ok());

  std::filesystem::path held = dir / GetParam().lock_file;
  if (GetParam().link_target != nullptr) {
    std::filesystem::remove(held);
    std::filesystem::create_directories((dir / GetParam().link_target).parent_path());
    std::filesystem::create_symlink(GetParam().link_target, held);
    held = dir / GetParam().link_target;
  }
  LockFileHolder holder(held.string(), GetParam().mode);
  ASSERT_TRUE(holder.holding());
  const writetest::Files before = writetest::Snapshot(env, path);
  EXPECT_TRUE(SaysPeloraHasIt(table->Insert(record).status(), path));
  px::Record fresh;
  EXPECT_TRUE(SaysPeloraHasIt(table->LockRecord(0, writetest::Encode(*table, KeyedRow(0)), &fresh),
                              path));
  EXPECT_EQ(writetest::Snapshot(env, path), before);
  EXPECT_FALSE(env.Exists(path + "-journal"));

  holder.Stop();
  const auto inserted = table->Insert(record);
  ASSERT_TRUE(inserted.ok()) << inserted.status().message();
  EXPECT_EQ(writetest::ReadRows(env, path).size(), 22u);
  EXPECT_EQ(writetest::Findings(env, path), "");
}

INSTANTIATE_TEST_SUITE_P(
    Holders, HeldLockFileTest,
    ::testing::Values(Holding{"OpenUsersFile", "PDOXUSRS.LCK", LockFileHolder::Mode::kOpen},
                      Holding{"LockedInLowerCase", "pdoxusrs.lck", LockFileHolder::Mode::kPosixLock},
                      Holding{"TableLockFile", "Labels.lck", LockFileHolder::Mode::kOpen},
                      Holding{"OpenForReadingOnly", "PARADOX.LCK",
                              LockFileHolder::Mode::kOpenForReading},
                      Holding{"OpenBehindALink", "PDOXUSRS.LCK", LockFileHolder::Mode::kOpen,
                              "net/users.lck"},
                      Holding{"LockedBehindALink", "PARADOX.LCK", LockFileHolder::Mode::kPosixLock,
                              "net/paradox.lck"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
