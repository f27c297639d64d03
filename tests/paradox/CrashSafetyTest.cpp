// A post must leave the table exactly as it was before or exactly as it is
// after it, whatever fails and wherever the machine stops: at every single
// file operation of a post, a crash (power cut: what was not synced is lost,
// or any part of it reached the disk, in any order) or a failed write (disk
// full, I/O error). And a real process killed in the
// middle of its posts leaves a table that opens sound and holds a prefix of
// them.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/paradox/commit/RollbackJournal.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

using px::FieldType;
using px::FieldValue;
using px::StatusCode;
using testsupport::FaultInjectingEnv;
using testsupport::MemoryEnv;
using writetest::Bytes;
using writetest::Field;
using writetest::Key;
using writetest::KeyedRow;
using writetest::Files;
using writetest::Row;

const std::string kPath = "/c/labels.db";
const std::string kJournal = kPath + "-journal";

// Ten records a block, a .val and a two-level index, so that posts touch
// every kind of file and block.
px::TableSpec Spec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.index_block_size_kib = 1;
  px::FieldDefinition name = Field("Name", FieldType::kAlpha, 40);
  name.required = true;
  spec.fields = {name, Field("Text", FieldType::kAlpha, 60)};
  spec.key_field_count = 1;
  // A fixed creation time: two tables made from this spec have the same
  // bytes even when a second ticks over between their creation.
  spec.update_time = 0x5F5E1000;
  return spec;
}

using Operation = std::function<px::Status(px::Table&)>;

px::Status InsertKey(px::Table& t, int key) {
  return t.Insert(writetest::Encode(t, KeyedRow(key))).status();
}
px::Status DeleteKey(px::Table& t, int key) {
  return t.Delete(0, writetest::Encode(t, KeyedRow(key)));
}

struct CrashCase {
  const char* name;
  Operation prepare;  // run without faults before the snapshot
  Operation post;     // the post under test
};

void PrintTo(const CrashCase& c, std::ostream* os) {
  *os << c.name;
}

Operation Nothing() {
  return [](px::Table&) { return px::Status::Ok(); };
}

const CrashCase kCases[] = {
    // Splits an inner block: a new block at the end of the file, relinked
    // neighbours, a new index entry.
    {"InsertSplittingABlock", Nothing(), [](px::Table& t) { return InsertKey(t, 5); }},
    // Takes the freed block back from the free list.
    {"InsertIntoAFreedBlock",
     [](px::Table& t) {
       for (int k = 400; k < 420; k += 2) PX_RETURN_IF_ERROR(DeleteKey(t, k));
       return px::Status::Ok();
     },
     [](px::Table& t) { return InsertKey(t, 7); }},
    // Empties a block: free list, relinked chain, index entry removed.
    {"DeleteFreeingABlock",
     [](px::Table& t) {
       for (int k = 202; k < 220; k += 2) PX_RETURN_IF_ERROR(DeleteKey(t, k));
       return px::Status::Ok();
     },
     [](px::Table& t) { return DeleteKey(t, 200); }},
    // Block 1 takes over the records of block 2.
    {"DeleteEmptyingBlockOne",
     [](px::Table& t) {
       for (int k = 2; k < 20; k += 2) PX_RETURN_IF_ERROR(DeleteKey(t, k));
       return px::Status::Ok();
     },
     [](px::Table& t) { return DeleteKey(t, 0); }},
    // A new key: out of one block, into another, in one post.
    {"UpdateMovingTheRecord", Nothing(),
     [](px::Table& t) {
       return t.Update(0, writetest::Encode(t, KeyedRow(100)), writetest::Encode(t, KeyedRow(999, "neu")))
           .status();
     }},
};

class CrashSafetyTest : public ::testing::TestWithParam<CrashCase> {
 protected:
  void SetUp() override {
    std::vector<Row> rows;
    for (int k = 0; k < 1000; k += 2) rows.push_back(KeyedRow(k));  // 50 blocks
    writetest::Create(base_, kPath, Spec(), rows);
    {
      auto table = writetest::OpenWritable(base_, kPath);
      ASSERT_NE(table, nullptr);
      px::Status prepared = GetParam().prepare(*table);
      ASSERT_TRUE(prepared.ok()) << prepared.message();
    }
    before_ = writetest::Snapshot(base_, kPath);
    {
      MemoryEnv copy;
      Restore(copy, before_);
      auto table = writetest::OpenWritable(copy, kPath);
      ASSERT_NE(table, nullptr);
      px::Status posted = GetParam().post(*table);
      ASSERT_TRUE(posted.ok()) << posted.message();
      table.reset();
      after_ = writetest::Snapshot(copy, kPath);
    }
    ASSERT_NE(before_, after_);
  }

  static void Restore(MemoryEnv& env, const Files& files) {
    env.SetFile(kPath, *files.db);
    env.SetFile("/c/labels.px", *files.px);
    env.SetFile("/c/labels.val", *files.val);
    if (env.Exists(kJournal)) {
      ASSERT_TRUE(env.Remove(kJournal).ok());
    }
  }

  // The table's files are the state before or after the post, byte for byte,
  // no journal is left, and the checker finds nothing.
  void ExpectBeforeOrAfter(MemoryEnv& env, const std::string& where) {
    const Files now = writetest::Snapshot(env, kPath);
    EXPECT_TRUE(now == before_ || now == after_) << where;
    EXPECT_FALSE(env.Exists(kJournal)) << where;
    EXPECT_EQ(writetest::Findings(env, kPath), "") << where;
  }

  // Crashes a fresh copy at every operation of the post in turn.
  void CrashAtEveryOperation(std::optional<uint32_t> seed);

  MemoryEnv base_;
  Files before_;
  Files after_;
};

TEST_P(CrashSafetyTest, CrashAtAnyOperationOfAPostLosesNothingButThePost) {
  std::vector<std::optional<uint32_t>> seeds = {std::nullopt};
  seeds.insert(seeds.end(), std::begin(FaultInjectingEnv::kSeeds),
               std::end(FaultInjectingEnv::kSeeds));
  for (const std::optional<uint32_t> seed : seeds) {
    SCOPED_TRACE(seed ? "unsynced writes kept at random, seed " + std::to_string(*seed)
                      : "unsynced writes lost");
    CrashAtEveryOperation(seed);
  }
}

void CrashSafetyTest::CrashAtEveryOperation(std::optional<uint32_t> seed) {
  bool completed = false;
  bool saw_before = false;
  bool saw_after = false;
  for (int n = 1; !completed; ++n) {
    ASSERT_LT(n, 200) << "the post never completed";
    MemoryEnv env;
    Restore(env, before_);
    FaultInjectingEnv faulty(env);
    auto table = writetest::OpenWritable(faulty, kPath);
    ASSERT_NE(table, nullptr);
    if (seed) faulty.KeepRandomUnsyncedWrites(*seed * 1000 + n);
    faulty.CrashAt(n);
    const px::Status status = GetParam().post(*table);
    completed = status.ok() && !faulty.crashed();
    // The handle that saw its files fail must stay safe to read from (its
    // reads fail, or it shows no records until it can re-read the table).
    px::Record record;
    for (uint64_t i = 0; i < table->RecordCount(); ++i) (void)table->ReadRecord(i, &record);
    table.reset();  // the process is gone, and its locks with it
    faulty.Restart();
    const std::string where = "crash at operation " + std::to_string(n);
    // The next program to open the table rolls back what was left half done.
    auto reopened = writetest::OpenWritable(faulty, kPath);
    ASSERT_NE(reopened, nullptr) << where;
    reopened.reset();
    ExpectBeforeOrAfter(env, where);
    const Files now = writetest::Snapshot(env, kPath);
    saw_before = saw_before || now == before_;
    saw_after = saw_after || now == after_;
  }
  // Crashes before the commit point lose the post, later ones keep it.
  EXPECT_TRUE(saw_before);
  EXPECT_TRUE(saw_after);
}

TEST_P(CrashSafetyTest, FailedOperationIsReportedAndUndoneAtOnce) {
  for (const StatusCode code : {StatusCode::kIoError, StatusCode::kDiskFull}) {
    bool completed = false;
    for (int n = 1; !completed; ++n) {
      ASSERT_LT(n, 200) << "the post never completed";
      MemoryEnv env;
      Restore(env, before_);
      FaultInjectingEnv faulty(env);
      auto table = writetest::OpenWritable(faulty, kPath);
      ASSERT_NE(table, nullptr);
      const std::vector<Bytes> records_before = writetest::ReadAll(*table);
      faulty.FailAt(n, code);
      const px::Status status = GetParam().post(*table);
      const std::string where = "failure at operation " + std::to_string(n);
      if (status.ok()) {
        completed = true;
        ExpectBeforeOrAfter(env, where);
        continue;
      }
      EXPECT_EQ(status.code(), code) << where << ": " << status.message();
      // The same handle goes on with what the files hold, and can post.
      const Files now = writetest::Snapshot(env, kPath);
      EXPECT_TRUE(now == before_ || now == after_) << where;
      if (now == before_) {
        EXPECT_EQ(writetest::ReadAll(*table), records_before) << where;
      }
      const px::Status next = InsertKey(*table, 1001);
      EXPECT_TRUE(next.ok()) << where << ": " << next.message();
      table.reset();
      EXPECT_EQ(writetest::Findings(env, kPath), "") << where;
    }
  }
}

// A journal left at any kill point of the post, then damaged as a disk or a
// careless copy damages files: cut short, a bit flipped, spliced with
// another journal, bytes added. No such journal is ever applied or removed:
// the open refuses it with the user's way out, writes nothing, and once
// the journal is whole again the post still rolls back.
TEST_P(CrashSafetyTest, ADamagedJournalIsNeverAppliedNorRemoved) {
  std::vector<std::vector<uint8_t>> journals;
  std::vector<Files> left;
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 200) << "the post never completed";
    MemoryEnv env;
    Restore(env, before_);
    FaultInjectingEnv faulty(env);
    auto table = writetest::OpenWritable(faulty, kPath);
    ASSERT_NE(table, nullptr);
    faulty.CrashAt(n);
    const bool completed = GetParam().post(*table).ok() && !faulty.crashed();
    table.reset();
    faulty.Restart();
    if (completed) break;
    if (auto journal = env.FileBytes(kJournal)) {
      journals.push_back(*journal);
      left.push_back(writetest::Snapshot(env, kPath));
    }
  }
  ASSERT_GE(journals.size(), 2u);
  using Damage = std::function<std::vector<uint8_t>(std::vector<uint8_t>, size_t)>;
  const std::pair<const char*, Damage> damages[] = {
      {"last byte cut", [](auto j, size_t) { j.pop_back(); return j; }},
      {"seal cut", [](auto j, size_t) { j.resize(j.size() - 13); return j; }},
      {"cut in half", [](auto j, size_t) { j.resize(j.size() / 2); return j; }},
      {"emptied", [](auto, size_t) { return std::vector<uint8_t>(); }},
      {"bit flipped in the file list", [](auto j, size_t) { j[20] ^= 0x10; return j; }},
      {"bit flipped in an image", [](auto j, size_t) { j[j.size() / 2] ^= 0x01; return j; }},
      {"bit flipped in the seal", [](auto j, size_t) { j[j.size() - 3] ^= 0x80; return j; }},
      {"bytes added", [](auto j, size_t) { j.insert(j.end(), 7, uint8_t{0}); return j; }},
      {"spliced with another post's journal",
       [&journals](auto j, size_t at) {
         const auto& other = journals[(at + 1) % journals.size()];
         j.resize(j.size() / 2);
         j.insert(j.end(), other.begin() + static_cast<ptrdiff_t>(other.size() / 2), other.end());
         return j;
       }},
  };
  for (size_t at = 0; at < journals.size(); ++at) {
    for (const auto& [name, damage] : damages) {
      const std::string where = "kill point " + std::to_string(at) + ", " + name;
      const std::vector<uint8_t> damaged = damage(journals[at], at);
      if (damaged == journals[at]) continue;  // the splice of two equal journals
      MemoryEnv env;
      Restore(env, left[at]);
      env.SetFile(kJournal, damaged);
      px::OpenOptions options;
      options.read_only = false;
      auto opened = px::Table::Open(env, kPath, options);
      ASSERT_FALSE(opened.ok()) << where;
      EXPECT_EQ(opened.status().code(), StatusCode::kCorrupt) << where;
      EXPECT_NE(opened.status().message().find("pxtool recover"), std::string::npos)
          << where << ": " << opened.status().message();
      EXPECT_EQ(writetest::Snapshot(env, kPath), left[at]) << where;
      EXPECT_EQ(env.FileBytes(kJournal), damaged) << where;
    }
    MemoryEnv env;
    Restore(env, left[at]);
    env.SetFile(kJournal, journals[at]);
    EXPECT_NE(writetest::OpenWritable(env, kPath), nullptr) << at;
    ExpectBeforeOrAfter(env, "kill point " + std::to_string(at) + ", journal whole again");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CrashSafetyTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Inserts `key` into the table in `env`, the process dying at its nth
// operation; whether the insert got through whole, nothing when the table
// would not open. The env is left as the next program finds it.
std::optional<bool> InsertCrashingAt(MemoryEnv& env, int n, int key) {
  FaultInjectingEnv faulty(env);
  bool completed = false;
  {
    auto table = writetest::OpenWritable(faulty, kPath);
    if (table == nullptr) return std::nullopt;
    faulty.CrashAt(n);
    completed = InsertKey(*table, key).ok() && !faulty.crashed();
  }
  faulty.Restart();
  return completed;
}

TEST(HotJournalTest, OnlyAWritableOpenRollsBackAHalfWrittenPost) {
  std::vector<Row> rows;
  for (int k = 0; k < 100; k += 2) rows.push_back(KeyedRow(k));
  // The first crash after which synced table writes and the journal both
  // survive: the table files are half written.
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "no crash left a half-written table";
    MemoryEnv env;
    writetest::Create(env, kPath, Spec(), rows);
    const Files before = writetest::Snapshot(env, kPath);
    ASSERT_TRUE(InsertCrashingAt(env, n, 5).has_value());
    if (!env.Exists(kJournal) || writetest::Snapshot(env, kPath) == before) continue;

    auto reader = px::Table::Open(env, kPath, px::OpenOptions());
    ASSERT_FALSE(reader.ok());
    EXPECT_EQ(reader.status().code(), StatusCode::kCorrupt);
    EXPECT_NE(reader.status().message().find("unterbrochen"), std::string::npos);
    EXPECT_TRUE(env.Exists(kJournal));

    auto writer = writetest::OpenWritable(env, kPath);
    ASSERT_NE(writer, nullptr);
    EXPECT_FALSE(env.Exists(kJournal));
    EXPECT_EQ(writetest::Snapshot(env, kPath), before);
    return;
  }
}

// Whether the open rolled back a dead writer's post (pxtool recover says
// so): an open that found the journal does, a handle that was already open
// when the writer died rolls it back at its next post, which is no open's.
TEST(HotJournalTest, OnlyTheOpenThatRollsBackAJournalSaysSo) {
  std::vector<Row> rows;
  for (int k = 0; k < 100; k += 2) rows.push_back(KeyedRow(k));
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "no crash left a journal";
    MemoryEnv env;
    writetest::Create(env, kPath, Spec(), rows);
    const Files before = writetest::Snapshot(env, kPath);
    auto open_before = writetest::OpenWritable(env, kPath);
    ASSERT_NE(open_before, nullptr);
    EXPECT_FALSE(open_before->rolled_back_on_open());
    ASSERT_TRUE(InsertCrashingAt(env, n, 5).has_value());
    if (!env.Exists(kJournal)) continue;
    const Files crashed = writetest::Snapshot(env, kPath);
    const Bytes journal = *env.FileBytes(kJournal);

    auto opened = writetest::OpenWritable(env, kPath);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->rolled_back_on_open());
    EXPECT_EQ(writetest::Snapshot(env, kPath), before);
    opened.reset();
    EXPECT_FALSE(writetest::OpenWritable(env, kPath)->rolled_back_on_open());

    // The same crash again, found by the handle that was open all along.
    env.SetFile(kPath, *crashed.db);
    env.SetFile("/c/labels.px", *crashed.px);
    env.SetFile("/c/labels.val", *crashed.val);
    env.SetFile(kJournal, journal);
    ASSERT_TRUE(InsertKey(*open_before, 7).ok());
    EXPECT_FALSE(env.Exists(kJournal));
    EXPECT_FALSE(open_before->rolled_back_on_open());
    EXPECT_EQ(writetest::ReadRows(env, kPath).size(), rows.size() + 1);
    return;
  }
}

// A writer died mid-post, and then another program that knows nothing of
// our journal added 60 records. Applying the journal now would write old
// blocks over theirs and cut the files: the open refuses instead, and the
// files and the journal stay as they are for the user to keep.
TEST(HotJournalTest, RecordsAddedByAnotherProgramAfterACrashAreNeverRolledOver) {
  std::vector<Row> rows;
  for (int k = 0; k < 100; k += 2) rows.push_back(KeyedRow(k));
  int refused = 0;
  bool completed = false;
  for (int n = 1; !completed; ++n) {
    ASSERT_LT(n, 100) << "the post never completed";
    MemoryEnv env;
    writetest::Create(env, kPath, Spec(), rows);
    const std::optional<bool> inserted = InsertCrashingAt(env, n, 5);
    ASSERT_TRUE(inserted.has_value());
    completed = *inserted;
    const auto journal = env.FileBytes(kJournal);
    if (!journal) continue;
    const std::string where = "crash at operation " + std::to_string(n);

    // The other program, blind to the journal.
    ASSERT_TRUE(env.Remove(kJournal).ok());
    {
      px::OpenOptions options;
      options.read_only = false;
      auto other = px::Table::Open(env, kPath, options);
      if (!other.ok()) continue;  // too half-written for any program to add to
      for (int k = 1001; k < 1121; k += 2) ASSERT_TRUE(InsertKey(**other, k).ok()) << where;
    }
    env.SetFile(kJournal, *journal);
    const Files changed = writetest::Snapshot(env, kPath);

    for (const bool read_only : {true, false}) {
      px::OpenOptions options;
      options.read_only = read_only;
      auto opened = px::Table::Open(env, kPath, options);
      ASSERT_FALSE(opened.ok()) << where;
      EXPECT_EQ(opened.status().code(), StatusCode::kCorrupt) << where;
      if (!read_only) {
        EXPECT_NE(opened.status().message().find("von einem anderen Programm geändert"),
                  std::string::npos)
            << where << ": " << opened.status().message();
      }
      EXPECT_EQ(writetest::Snapshot(env, kPath), changed) << where;
      EXPECT_EQ(env.FileBytes(kJournal), journal) << where;
    }
    ++refused;
  }
  // At least the crash right after the seal and the one at the journal's
  // removal leave a table another program can write to.
  EXPECT_GE(refused, 2);
}

// Our insert into a table without a key died after sealing its journal,
// before it touched the table. Another program then appended its own record
// in a new block at the very offset ours would have used, changing the
// header as ours would have. The bytes beyond the old end are not the
// post's, so the journal is refused and nothing is cut away.
TEST(HotJournalTest, AnotherProgramsAppendedBlockIsNeverCutAway) {
  px::TableSpec spec = Spec();
  spec.key_field_count = 0;
  spec.fields[0].required = false;
  std::vector<Row> rows;
  for (int k = 0; k < 10; ++k) rows.push_back(KeyedRow(k));  // one block, full
  for (int n = 1;; ++n) {
    ASSERT_LT(n, 100) << "no crash left a sealed journal over an untouched table";
    MemoryEnv env;
    writetest::Create(env, kPath, spec, rows);
    const Files before = writetest::Snapshot(env, kPath);
    ASSERT_TRUE(InsertCrashingAt(env, n, 100).has_value());
    const auto journal = env.FileBytes(kJournal);
    if (!journal || writetest::Snapshot(env, kPath) != before) continue;

    ASSERT_TRUE(env.Remove(kJournal).ok());
    {
      auto other = writetest::OpenWritable(env, kPath);
      ASSERT_NE(other, nullptr);
      ASSERT_TRUE(InsertKey(*other, 200).ok());
    }
    const Files appended = writetest::Snapshot(env, kPath);
    // What our post would have written: a new block of the same size, and
    // the very same header.
    MemoryEnv copy;
    writetest::Create(copy, kPath, spec, rows);
    {
      auto ours = writetest::OpenWritable(copy, kPath);
      ASSERT_NE(ours, nullptr);
      ASSERT_TRUE(InsertKey(*ours, 100).ok());
    }
    const Files ours = writetest::Snapshot(copy, kPath);
    ASSERT_GT(appended.db->size(), before.db->size());
    ASSERT_EQ(appended.db->size(), ours.db->size());
    const size_t header_size = (*before.db)[2] | ((*before.db)[3] << 8);
    ASSERT_TRUE(std::equal(appended.db->begin(), appended.db->begin() + header_size,
                           ours.db->begin()));
    ASSERT_NE(appended, ours);
    env.SetFile(kJournal, *journal);
    px::OpenOptions options;
    options.read_only = false;
    auto opened = px::Table::Open(env, kPath, options);
    ASSERT_FALSE(opened.ok());
    EXPECT_NE(opened.status().message().find("von einem anderen Programm geändert"),
              std::string::npos)
        << opened.status().message();
    EXPECT_EQ(writetest::Snapshot(env, kPath), appended);
    EXPECT_EQ(env.FileBytes(kJournal), journal);
    return;
  }
}

#ifndef _WIN32
// A real process posting in a loop is killed at random moments. The table
// must open sound every time and hold exactly the child's first n records.
// (It forks, which Windows cannot.)
int Scrambled(int i) {
  return (i * 7919) % 100003;
}

// Posts until killed; writes one byte to `acks` after every post that
// returned success.
[[noreturn]] void PostForever(const std::string& path, int acks) {
  px::OpenOptions options;
  options.read_only = false;
  auto table = px::Table::Open(*px::Env::Default(), path, options);
  if (!table.ok()) _exit(2);
  for (int i = static_cast<int>((*table)->RecordCount());; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "N%06d", Scrambled(i));
    const Bytes record =
        writetest::Encode(**table, {FieldValue::Text(name), FieldValue::Text("x")});
    if (!(*table)->Insert(record).ok()) _exit(3);
    if (write(acks, "+", 1) != 1) _exit(4);
  }
}

TEST(KilledWriterTest, TableAlwaysHoldsAPrefixOfThePosts) {
  testsupport::TempDir dir;
  const std::string path = (dir / "labels.db").string();
  writetest::Create(*px::Env::Default(), path, Spec());
  std::mt19937 rng(7);
  size_t last = 0;
  for (int round = 0; round < 6; ++round) {
    int acks[2];
    ASSERT_EQ(pipe(acks), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(acks[0]);
      PostForever(path, acks[1]);
    }
    close(acks[1]);
    // The kill comes after a few acknowledged posts (however slow the
    // machine), then at a random moment of the posts after them.
    const int wanted = std::uniform_int_distribution<int>(0, 3)(rng);
    size_t acknowledged = 0;
    char ack = 0;
    while (acknowledged < static_cast<size_t>(wanted) && read(acks[0], &ack, 1) == 1) {
      ++acknowledged;
    }
    std::this_thread::sleep_for(
        std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 60)(rng)));
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    while (read(acks[0], &ack, 1) == 1) ++acknowledged;
    close(acks[0]);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child stopped by itself: " << WEXITSTATUS(status);

    auto table = writetest::OpenWritable(*px::Env::Default(), path);  // rolls back
    ASSERT_NE(table, nullptr) << "round " << round;
    table.reset();
    ASSERT_EQ(writetest::Findings(*px::Env::Default(), path), "") << "round " << round;
    std::set<std::string> expected;
    const auto rows = writetest::ReadRows(*px::Env::Default(), path);
    for (size_t i = 0; i < rows.size(); ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "N%06d", Scrambled(static_cast<int>(i)));
      expected.insert(name);
    }
    std::set<std::string> names;
    for (const Row& row : rows) names.insert(row[0].text());
    EXPECT_EQ(names, expected) << "round " << round;
    EXPECT_GE(rows.size(), last + acknowledged) << "round " << round << ": a post was lost";
    last = rows.size();
  }
  EXPECT_GT(last, 0u) << "the child never got a post through";
}

#endif  // !_WIN32

}  // namespace
