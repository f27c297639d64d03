#include "platform/paradox/RollbackJournal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/MemoryEnv.h"

namespace px {
namespace {

using testsupport::FaultInjectingEnv;
using testsupport::MemoryEnv;

const std::string kDb = "/t/labels.db";
const std::string kPx = "/t/labels.px";
const std::string kVal = "/t/labels.val";
const std::string kJournal = RollbackJournal::PathFor(kDb);

std::vector<uint8_t> Bytes(size_t n, uint8_t seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(seed + i * 7);
  return v;
}

struct Snapshot {
  std::optional<std::vector<uint8_t>> db, px, val;
  bool operator==(const Snapshot&) const = default;
};

Snapshot Take(MemoryEnv& env) {
  return {env.FileBytes(kDb), env.FileBytes(kPx), env.FileBytes(kVal)};
}

// One post as the writer does it: journal, change three files (overwrite,
// grow, create), commit. Returns the first failure.
Status Post(Env& env) {
  auto db = env.Open(kDb, OpenMode::kReadWrite);
  if (!db.ok()) return db.status();
  auto px = env.Open(kPx, OpenMode::kReadWrite);
  if (!px.ok()) return px.status();
  std::vector<RollbackJournal::TableFile> files = {
      {kDb, db->get()}, {kPx, px->get()}, {kVal, nullptr}};
  std::vector<RollbackJournal::Region> regions = {
      {0, 0, 64}, {0, 2048, 2048}, {0, 4096, 2048}, {1, 0, 1024}};
  PX_RETURN_IF_ERROR(RollbackJournal::Write(env, kJournal, files, regions));
  PX_RETURN_IF_ERROR((*db)->WriteAt(0, Bytes(64, 1)));
  PX_RETURN_IF_ERROR((*db)->WriteAt(2048, Bytes(2048, 2)));
  PX_RETURN_IF_ERROR((*db)->WriteAt(4096, Bytes(2048, 3)));  // grows the file
  PX_RETURN_IF_ERROR((*db)->Sync());
  PX_RETURN_IF_ERROR((*px)->WriteAt(0, Bytes(1024, 4)));
  PX_RETURN_IF_ERROR((*px)->Sync());
  auto val = env.Open(kVal, OpenMode::kCreateExclusive);
  if (!val.ok()) return val.status();
  PX_RETURN_IF_ERROR((*val)->WriteAt(0, Bytes(100, 5)));
  PX_RETURN_IF_ERROR((*val)->Sync());
  PX_RETURN_IF_ERROR(env.SyncDir("/t"));
  return RollbackJournal::Commit(env, kJournal);
}

Status Recover(Env& env) {
  std::vector<std::string> paths = {kDb, kPx, kVal};
  return RollbackJournal::RollBack(env, kJournal, paths);
}

class RollbackJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_.SetFile(kDb, Bytes(4096, 10));
    memory_.SetFile(kPx, Bytes(2048, 20));
    before_ = Take(memory_);
    ASSERT_TRUE(Post(memory_).ok());
    after_ = Take(memory_);
    memory_.SetFile(kDb, *before_.db);
    memory_.SetFile(kPx, *before_.px);
    ASSERT_TRUE(memory_.Remove(kVal).ok());
    ASSERT_EQ(Take(memory_), before_);
    ASSERT_NE(before_, after_);
  }

  MemoryEnv memory_;
  Snapshot before_, after_;
};

// A crash at any operation of a post, followed by recovery, leaves the
// table exactly as before or exactly as after the post, and no journal.
TEST_F(RollbackJournalTest, CrashAtEveryOperationLeavesBeforeOrAfter) {
  int total = 0;
  {
    FaultInjectingEnv counting(memory_);
    ASSERT_TRUE(Post(counting).ok());
    total = counting.operations();
    memory_.SetFile(kDb, *before_.db);
    memory_.SetFile(kPx, *before_.px);
    ASSERT_TRUE(memory_.Remove(kVal).ok());
  }
  ASSERT_GT(total, 10);
  bool saw_before = false, saw_after = false;
  for (int n = 1; n <= total + 1; ++n) {
    FaultInjectingEnv env(memory_);
    env.CrashAt(n);
    Status posted = Post(env);
    EXPECT_EQ(posted.ok(), n > total) << "crash at " << n;
    env.Restart();
    ASSERT_TRUE(Recover(env).ok()) << "crash at " << n;
    EXPECT_FALSE(memory_.Exists(kJournal)) << "crash at " << n;
    Snapshot now = Take(memory_);
    EXPECT_TRUE(now == before_ || now == after_) << "crash at " << n;
    saw_before |= now == before_;
    saw_after |= now == after_;
    if (now == after_) {
      // Later crashes must never undo a committed post.
      EXPECT_GE(n, total) << "crash at " << n;
    }
    memory_.SetFile(kDb, *before_.db);
    memory_.SetFile(kPx, *before_.px);
    if (memory_.Exists(kVal)) ASSERT_TRUE(memory_.Remove(kVal).ok());
  }
  EXPECT_TRUE(saw_before);
  EXPECT_TRUE(saw_after);
}

// A post whose writes fail (a full disk at any point) is rolled back by the
// recovery that follows, without a restart in between. Only a failure after
// the journal is gone (its directory sync) leaves the post in place.
TEST_F(RollbackJournalTest, FailedWriteIsRolledBackInPlace) {
  for (int n = 1;; ++n) {
    FaultInjectingEnv env(memory_);
    env.FailAt(n, StatusCode::kDiskFull);
    Status posted = Post(env);
    bool journal_left = memory_.Exists(kJournal);
    ASSERT_TRUE(Recover(memory_).ok());
    Snapshot now = Take(memory_);
    if (posted.ok()) {
      EXPECT_EQ(now, after_);
      break;
    }
    EXPECT_EQ(posted.code(), StatusCode::kDiskFull);
    if (now != before_) {
      EXPECT_EQ(now, after_) << "failure at " << n;
      EXPECT_FALSE(journal_left) << "failure at " << n;
    }
    memory_.SetFile(kDb, *before_.db);
    memory_.SetFile(kPx, *before_.px);
    if (memory_.Exists(kVal)) ASSERT_TRUE(memory_.Remove(kVal).ok());
    ASSERT_LT(n, 100);
  }
}

TEST_F(RollbackJournalTest, JournalCutBeforeItsSealIsDiscardedWithoutTouchingTheTable) {
  FaultInjectingEnv env(memory_);
  env.CrashAt(3);  // create, write images, [sync]: the seal never comes
  EXPECT_FALSE(Post(env).ok());
  auto journal = memory_.FileBytes(kJournal);
  ASSERT_TRUE(journal.has_value());
  // Even a journal whose images are all there is ignored without its seal.
  memory_.SetFile(kDb, Bytes(4096, 99));
  ASSERT_TRUE(Recover(memory_).ok());
  EXPECT_EQ(memory_.FileBytes(kDb), Bytes(4096, 99));
  EXPECT_FALSE(memory_.Exists(kJournal));
}

TEST_F(RollbackJournalTest, DamagedOrForeignSealedJournalIsRefusedAndKept) {
  // A sealed journal: a post that crashed right after writing it.
  FaultInjectingEnv env(memory_);
  env.CrashAt(5);  // create, write, sync, seal, sync: the directory sync fails
  ASSERT_FALSE(Post(env).ok());
  auto sealed = memory_.FileBytes(kJournal);
  ASSERT_TRUE(sealed.has_value());

  std::vector<uint8_t> flipped = *sealed;
  flipped[40] ^= 0x01;
  memory_.SetFile(kJournal, flipped);
  Status damaged = Recover(memory_);
  EXPECT_EQ(damaged.code(), StatusCode::kCorrupt);
  EXPECT_NE(damaged.message().find(kJournal), std::string::npos);
  EXPECT_TRUE(memory_.Exists(kJournal));

  memory_.SetFile(kJournal, *sealed);
  std::vector<std::string> other = {"/t/other.db", "/t/other.px", "/t/other.val"};
  EXPECT_EQ(RollbackJournal::RollBack(memory_, kJournal, other).code(), StatusCode::kCorrupt);
  EXPECT_TRUE(memory_.Exists(kJournal));

  EXPECT_TRUE(Recover(memory_).ok());
  EXPECT_EQ(Take(memory_), before_);
}

TEST_F(RollbackJournalTest, ExistingJournalBlocksANewPost) {
  memory_.SetFile(kJournal, {1, 2, 3});
  EXPECT_FALSE(Post(memory_).ok());
  EXPECT_EQ(Take(memory_), before_);
}

}  // namespace
}  // namespace px
