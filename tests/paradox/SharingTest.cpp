// Two handles or two programs on one table: record locks keep edits apart,
// the write lock keeps posts apart, and each sees what the other posted.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <functional>
#include <memory>
#include <set>

#include "platform/paradox/commit/TableLocks.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/FakeClockEnv.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

using px::FieldType;
using px::FieldValue;
using px::StatusCode;
using writetest::Bytes;
using writetest::Field;
using writetest::Key;
using writetest::KeyedRow;
using writetest::Row;

px::TableSpec Spec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.fields = {Field("Name", FieldType::kAlpha, 40), Field("Text", FieldType::kAlpha, 60)};
  spec.key_field_count = 1;
  return spec;
}

std::vector<Row> Rows(int count) {
  std::vector<Row> rows;
  for (int k = 0; k < count; ++k) rows.push_back(KeyedRow(2 * k));
  return rows;
}

// The same tests on memory and on the real file system, whose open-file
// locks are what other programs meet. Either way a wait for a lock passes
// at once, and what the other program does meanwhile is an alarm.
class SharingTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (GetParam()) {
      env_ = &files_;
      clock_ = &files_.clock();
      path_ = (dir_ / "labels.db").string();
    } else {
      env_ = &memory_;
      clock_ = &memory_.clock();
      path_ = "/s/labels.db";
    }
    writetest::Create(*env_, path_, Spec(), Rows(30));
    a_ = writetest::OpenWritable(*env_, path_);
    b_ = writetest::OpenWritable(*env_, path_);
    ASSERT_TRUE(a_ && b_);
  }
  Bytes Encode(const Row& row) { return writetest::Encode(*b_, row); }  // b_ stays open

  testsupport::TempDir dir_;
  testsupport::MemoryEnv memory_;
  testsupport::FakeClockEnv files_{*px::Env::Default()};
  px::Env* env_ = nullptr;
  testsupport::FakeClock* clock_ = nullptr;
  std::string path_;
  std::unique_ptr<px::Table> a_, b_;
};

TEST_P(SharingTest, ALockedRecordCannotBeLockedChangedOrDeletedByAnother) {
  px::Record fresh;
  ASSERT_TRUE(a_->LockRecord(5, Encode(KeyedRow(10)), &fresh).ok());
  EXPECT_EQ(fresh.bytes, Encode(KeyedRow(10)));

  const px::Status locked = b_->LockRecord(5, Encode(KeyedRow(10)), &fresh);
  EXPECT_EQ(locked.code(), StatusCode::kLocked);
  EXPECT_NE(locked.message().find("gesperrt"), std::string::npos);
  EXPECT_EQ(b_->Update(5, Encode(KeyedRow(10)), Encode(KeyedRow(10, "b"))).status().code(), StatusCode::kLocked);
  EXPECT_EQ(b_->Delete(5, Encode(KeyedRow(10))).code(), StatusCode::kLocked);
  // Other records stay free.
  ASSERT_TRUE(b_->LockRecord(6, Encode(KeyedRow(12)), &fresh).ok());
  ASSERT_TRUE(b_->Update(6, Encode(KeyedRow(12)), Encode(KeyedRow(12, "b"))).ok());

  // Posting the edit releases the lock.
  ASSERT_TRUE(a_->Update(5, Encode(KeyedRow(10)), Encode(KeyedRow(10, "a"))).ok());
  ASSERT_TRUE(b_->LockRecord(5, Encode(KeyedRow(10, "a")), &fresh).ok());
  EXPECT_EQ(a_->LockRecord(5, Encode(KeyedRow(10, "a")), &fresh).code(), StatusCode::kLocked);
  b_->UnlockRecord();
  ASSERT_TRUE(a_->LockRecord(5, Encode(KeyedRow(10, "a")), &fresh).ok());
  // So does closing the table.
  a_.reset();
  EXPECT_TRUE(b_->Delete(5, Encode(KeyedRow(10, "a"))).ok());
}

TEST_P(SharingTest, EachHandleWorksOnWhatTheOtherPosted) {
  // b learns of a's posts before it changes anything itself.
  ASSERT_TRUE(a_->Insert(Encode(KeyedRow(7))).ok());
  ASSERT_TRUE(a_->Delete(0, Encode(KeyedRow(0))).ok());
  EXPECT_EQ(b_->Insert(Encode(KeyedRow(7))).status().code(), StatusCode::kKeyViolation);
  auto inserted = b_->Insert(Encode(KeyedRow(9)));
  ASSERT_TRUE(inserted.ok()) << inserted.status().message();
  EXPECT_EQ(*inserted, 5u);  // after K0002 K0004 K0006 K0007 K0008
  EXPECT_EQ(b_->Delete(0, Encode(KeyedRow(0))).code(), StatusCode::kRecordNotFound);

  // A record lock hands out the record as it is now, whatever the caller saw.
  ASSERT_TRUE(b_->Update(1, Encode(KeyedRow(4)), Encode(KeyedRow(4, "von b"))).ok());
  px::Record fresh;
  ASSERT_TRUE(a_->LockRecord(1, Encode(KeyedRow(4)), &fresh).ok());
  EXPECT_EQ(fresh.bytes, Encode(KeyedRow(4, "von b")));
  a_->UnlockRecord();

  // ReReadIfChanged shows a reader the other's changes.
  ASSERT_TRUE(a_->ReReadIfChanged().ok());
  EXPECT_EQ(a_->RecordCount(), 31u);
  EXPECT_EQ(writetest::ReadAll(*a_), writetest::ReadAll(*b_));
  EXPECT_EQ(writetest::Findings(*env_, path_), "");
}

TEST_P(SharingTest, APostWaitsForAnotherAndThenGivesUp) {
  // Another program in the middle of a post holds the write lock.
  auto other = env_->Open(path_, px::OpenMode::kReadWrite);
  ASSERT_TRUE(other.ok());
  ASSERT_TRUE((*other)->Lock(px::TableLocks::kWriteLockOffset, 1, px::LockKind::kExclusive).ok());
  const writetest::Files before = writetest::Snapshot(*env_, path_);
  const auto waited_before = clock_->Elapsed();
  const auto inserted = a_->Insert(Encode(KeyedRow(1)));
  EXPECT_EQ(inserted.status().code(), StatusCode::kLocked);
  EXPECT_NE(inserted.status().message().find("wird gerade von einem anderen Programm geändert"),
            std::string::npos);
  // About a second, not the long wait for readers.
  const auto waited = clock_->Elapsed() - waited_before;
  EXPECT_GE(waited, px::TableLocks::kWait);
  EXPECT_LT(waited, px::TableLocks::kReaderWait);
  EXPECT_EQ(writetest::Snapshot(*env_, path_), before);
  ASSERT_TRUE((*other)->Unlock(px::TableLocks::kWriteLockOffset, 1).ok());
  EXPECT_TRUE(a_->Insert(Encode(KeyedRow(1))).ok());
}

// A reader (a dump, a check) holds its span longer than a post waits for
// another post: the post waits the reader out instead of giving up, and a
// post that must give up says that the table is being read.
TEST_P(SharingTest, APostWaitsForAReaderAndSaysSoWhenItGivesUp) {
  ASSERT_TRUE(b_->BeginRead().ok());
  // The reader finishes after a post would have given up on another post.
  const auto reading = px::TableLocks::kWait + std::chrono::milliseconds(500);
  clock_->After(reading, [&] { b_->EndRead(); });
  const auto waited_before = clock_->Elapsed();
  const px::Status inserted = a_->Insert(writetest::Encode(*a_, KeyedRow(1))).status();
  EXPECT_TRUE(inserted.ok()) << inserted.message();
  EXPECT_GE(clock_->Elapsed() - waited_before, reading);

  auto reader = env_->Open(path_, px::OpenMode::kRead);
  ASSERT_TRUE(reader.ok());
  ASSERT_TRUE((*reader)->Lock(px::TableLocks::kWriteLockOffset, 1, px::LockKind::kShared).ok());
  auto writer = env_->Open(path_, px::OpenMode::kReadWrite);
  ASSERT_TRUE(writer.ok());
  px::TableLocks locks(*env_, **writer, path_);
  const auto refused_before = clock_->Elapsed();
  const px::Status refused =
      locks.LockExclusive(std::chrono::milliseconds(10), std::chrono::milliseconds(20));
  EXPECT_EQ(refused.code(), StatusCode::kLocked);
  EXPECT_GE(clock_->Elapsed() - refused_before, std::chrono::milliseconds(20));
  EXPECT_NE(refused.message().find("wird gerade von einem anderen Programm gelesen"),
            std::string::npos)
      << refused.message();
}

// The generation tells the table layer when rows it showed may be out of
// date: it moves with every change of what this handle shows, its own posts
// and re-reads of another's, and stays when a look finds nothing new or a
// post is refused before it writes.
TEST_P(SharingTest, TheGenerationMovesExactlyWhenWhatTheHandleShowsChanges) {
  struct Step {
    const char* what;
    std::function<px::Status()> act;
    bool moves;
  };
  px::Record fresh;
  const std::vector<Step> steps = {
      {"a read span with nothing new",
       [&] {
         px::TableReadSpan span(*a_);
         return span.status();
       },
       false},
      {"a re-read with nothing new", [&] { return a_->ReReadIfChanged(); }, false},
      {"a record lock with nothing new",
       [&] {
         px::Status locked = a_->LockRecord(1, Encode(KeyedRow(2)), &fresh);
         a_->UnlockRecord();
         return locked;
       },
       false},
      {"its own insert", [&] { return a_->Insert(Encode(KeyedRow(1))).status(); }, true},
      {"its own update",
       [&] { return a_->Update(1, Encode(KeyedRow(1)), Encode(KeyedRow(1, "a"))).status(); },
       true},
      {"its own delete", [&] { return a_->Delete(1, Encode(KeyedRow(1, "a"))); }, true},
      {"another's insert, not yet looked at",
       [&] { return b_->Insert(Encode(KeyedRow(3))).status(); }, false},
      {"the re-read that finds it", [&] { return a_->ReReadIfChanged(); }, true},
      {"another's delete, found by a read span",
       [&] {
         PX_RETURN_IF_ERROR(b_->Delete(1, Encode(KeyedRow(3))));
         px::TableReadSpan span(*a_);
         return span.status();
       },
       true},
  };
  for (const Step& step : steps) {
    const uint64_t before = a_->generation();
    const px::Status status = step.act();
    ASSERT_TRUE(status.ok()) << step.what << ": " << status.message();
    EXPECT_EQ(a_->generation() != before, step.moves) << step.what;
  }
  // A post refused before it writes leaves what the handle shows as it was.
  const uint64_t before = a_->generation();
  EXPECT_EQ(a_->Insert(Encode(KeyedRow(2))).status().code(), StatusCode::kKeyViolation);
  EXPECT_EQ(a_->Insert(Bytes(3)).status().code(), StatusCode::kInvalidValue);
  EXPECT_EQ(a_->generation(), before);
}

INSTANTIATE_TEST_SUITE_P(Envs, SharingTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Files" : "Memory"; });

// A file system whose files cannot be locked (some network shares): such a
// table can still be read, but not changed, since no post could keep others
// out.
class NoLocksEnv : public writetest::RecordingEnv {
 public:
  using RecordingEnv::RecordingEnv;
  px::StatusOr<std::unique_ptr<px::File>> Open(const std::string& path,
                                               px::OpenMode mode) override {
    auto file = RecordingEnv::Open(path, mode);
    if (!file.ok()) return file;
    return std::unique_ptr<px::File>(new NoLocksFile(std::move(file.value())));
  }

 private:
  class NoLocksFile : public px::ForwardingFile {
   public:
    using ForwardingFile::ForwardingFile;
    px::Status Lock(uint64_t, uint64_t, px::LockKind) override {
      return px::Status(StatusCode::kIoError, "Sperren werden nicht unterstützt.");
    }
    px::Status Unlock(uint64_t, uint64_t) override { return px::Status::Ok(); }
  };
};

TEST(NoLocksTest, TablesWithoutLocksCanBeReadButNotChanged) {
  testsupport::MemoryEnv memory;
  writetest::Create(memory, "/n/labels.db", Spec(), Rows(5));
  NoLocksEnv env(memory);
  EXPECT_EQ(writetest::ReadRows(env, "/n/labels.db").size(), 5u);
  auto table = writetest::OpenWritable(env, "/n/labels.db");
  ASSERT_NE(table, nullptr);
  const auto inserted = table->Insert(writetest::Encode(*table, KeyedRow(1)));
  EXPECT_EQ(inserted.status().code(), StatusCode::kIoError);
  EXPECT_EQ(env.Count("/n/labels.db"), 0);
}

#ifndef _WIN32
// Two programs insert at the same time; neither loses a record. (It forks;
// on every system two pxtool processes do the same in the tools tests.)
TEST(TwoProcessesTest, ConcurrentInsertsAllArrive) {
  testsupport::TempDir dir;
  const std::string path = (dir / "labels.db").string();
  writetest::Create(*px::Env::Default(), path, Spec(), Rows(10));
  constexpr int kEach = 120;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    ASSERT_GE(children[c], 0);
    if (children[c] != 0) continue;
    px::OpenOptions options;
    options.read_only = false;
    auto table = px::Table::Open(*px::Env::Default(), path, options);
    if (!table.ok()) {
      std::fprintf(stderr, "child %d: %s\n", c, table.status().message().c_str());
      _exit(2);
    }
    for (int i = 0; i < kEach; ++i) {
      // Interleaved keys: both write into the same blocks.
      const int key = 1000 + 2 * i + c;
      const Bytes record = writetest::Encode(**table, KeyedRow(key));
      auto done = (*table)->Insert(record);
      if (!done.ok()) {
        std::fprintf(stderr, "child %d: %s\n", c, done.status().message().c_str());
        _exit(3);
      }
    }
    _exit(0);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
  }
  std::set<std::string> names;
  for (const Row& row : writetest::ReadRows(*px::Env::Default(), path)) names.insert(row[0].text());
  EXPECT_EQ(names.size(), 10u + 2 * kEach);
  for (int key = 1000; key < 1000 + 2 * kEach; ++key) EXPECT_TRUE(names.count(Key(key))) << key;
  EXPECT_EQ(writetest::Findings(*px::Env::Default(), path), "");
}

#endif  // !_WIN32

}  // namespace
