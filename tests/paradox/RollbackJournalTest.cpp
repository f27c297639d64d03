#include "platform/paradox/commit/RollbackJournal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/commit/RollbackJournalFormat.h"
#include "tests/support/FaultInjectingEnv.h"
#include "tests/support/MemoryEnv.h"

namespace px {
namespace {

using testsupport::FaultInjectingEnv;
using testsupport::MemoryEnv;

const std::string kDb = "/t/labels.db";
const std::string kPx = "/t/labels.px";
const std::string kVal = "/t/labels.val";
const std::string kJournal = kDb + "-journal";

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
// grow), commit. Returns the first failure.
Status Post(Env& env) {
  auto db = env.Open(kDb, OpenMode::kReadWrite);
  if (!db.ok()) return db.status();
  auto px = env.Open(kPx, OpenMode::kReadWrite);
  if (!px.ok()) return px.status();
  auto val = env.Open(kVal, OpenMode::kReadWrite);
  if (!val.ok()) return val.status();
  std::vector<RollbackJournal::TableFile> files = {
      {kDb, db->get()}, {kPx, px->get()}, {kVal, val->get()}};
  const std::vector<uint8_t> header = Bytes(64, 1), inner = Bytes(2048, 2), grown = Bytes(2048, 3),
                             index = Bytes(1024, 4), appended = Bytes(100, 5);
  std::vector<RollbackJournal::Region> regions = {
      {0, 0, header}, {0, 2048, inner}, {0, 4096, grown}, {1, 0, index}, {2, 500, appended}};
  PX_RETURN_IF_ERROR(RollbackJournal::Write(env, kJournal, files, regions));
  PX_RETURN_IF_ERROR((*db)->WriteAt(0, header));
  PX_RETURN_IF_ERROR((*db)->WriteAt(2048, inner));
  PX_RETURN_IF_ERROR((*db)->WriteAt(4096, grown));  // grows the file
  PX_RETURN_IF_ERROR((*db)->Sync());
  PX_RETURN_IF_ERROR((*px)->WriteAt(0, index));
  PX_RETURN_IF_ERROR((*px)->Sync());
  PX_RETURN_IF_ERROR((*val)->WriteAt(500, appended));  // across the old end
  PX_RETURN_IF_ERROR((*val)->Sync());
  return RollbackJournal::Commit(env, kJournal);
}

Status Recover(Env& env) {
  std::vector<std::string> paths = {kDb, kPx, kVal};
  return RollbackJournal::RollBack(env, kJournal, paths);
}

// The journal of a post that crashed right after sealing it.
std::vector<uint8_t> SealedJournal(MemoryEnv& memory) {
  FaultInjectingEnv env(memory);
  env.CrashAt(7);  // create, write, sync, seal, sync, rename: the directory sync fails
  EXPECT_FALSE(Post(env).ok());
  return memory.FileBytes(kJournal).value_or(std::vector<uint8_t>());
}

void Put(MemoryEnv& memory, const Snapshot& files) {
  memory.SetFile(kDb, *files.db);
  memory.SetFile(kPx, *files.px);
  memory.SetFile(kVal, *files.val);
}

class RollbackJournalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    memory_.SetFile(kDb, Bytes(4096, 10));
    memory_.SetFile(kPx, Bytes(2048, 20));
    memory_.SetFile(kVal, Bytes(512, 30));
    before_ = Take(memory_);
    ASSERT_TRUE(Post(memory_).ok());
    after_ = Take(memory_);
    memory_.SetFile(kDb, *before_.db);
    memory_.SetFile(kPx, *before_.px);
    memory_.SetFile(kVal, *before_.val);
    ASSERT_EQ(Take(memory_), before_);
    ASSERT_NE(before_, after_);
  }

  MemoryEnv memory_;
  Snapshot before_, after_;
};

// A crash at any operation of a post, followed by recovery, leaves the
// table exactly as before or exactly as after the post, and no journal:
// whether the crash loses every unsynced write or the disk had written back
// a random part of them in its own order.
TEST_F(RollbackJournalTest, CrashAtEveryOperationLeavesBeforeOrAfter) {
  int total = 0;
  {
    FaultInjectingEnv counting(memory_);
    ASSERT_TRUE(Post(counting).ok());
    total = counting.operations();
    memory_.SetFile(kDb, *before_.db);
    memory_.SetFile(kPx, *before_.px);
    memory_.SetFile(kVal, *before_.val);
  }
  ASSERT_GT(total, 10);
  // A journal's post alone is cheap, so it runs through many more seeds than
  // the posts of a table do.
  std::vector<std::optional<uint32_t>> seeds = {std::nullopt};
  for (uint32_t seed = 1; seed <= 64; ++seed) seeds.push_back(seed);
  for (const std::optional<uint32_t> seed : seeds) {
    bool saw_before = false, saw_after = false;
    for (int n = 1; n <= total + 1; ++n) {
      const std::string where = "crash at " + std::to_string(n) +
                                (seed ? ", seed " + std::to_string(*seed) : "");
      FaultInjectingEnv env(memory_);
      if (seed) env.KeepRandomUnsyncedWrites(*seed * 1000 + n);
      env.CrashAt(n);
      Status posted = Post(env);
      EXPECT_EQ(posted.ok(), n > total) << where;
      env.Restart();
      Status recovered = Recover(env);
      ASSERT_TRUE(recovered.ok()) << where << ": " << recovered.message();
      EXPECT_FALSE(memory_.Exists(kJournal)) << where;
      Snapshot now = Take(memory_);
      EXPECT_TRUE(now == before_ || now == after_) << where;
      saw_before |= now == before_;
      saw_after |= now == after_;
      if (now == after_) {
        // Later crashes must never undo a committed post.
        EXPECT_GE(n, total) << where;
      }
      memory_.SetFile(kDb, *before_.db);
      memory_.SetFile(kPx, *before_.px);
      memory_.SetFile(kVal, *before_.val);
    }
    EXPECT_TRUE(saw_before);
    EXPECT_TRUE(saw_after);
  }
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
    memory_.SetFile(kVal, *before_.val);
    ASSERT_LT(n, 100);
  }
}

// A writer that dies before its journal is sealed and durable leaves it
// under a name no recovery applies, and has touched no table file. The next
// post clears it away.
TEST_F(RollbackJournalTest, JournalBeforeItsSealNeverGetsItsName) {
  for (int n = 1; n <= 5; ++n) {  // create, write images, sync, seal, sync
    FaultInjectingEnv env(memory_);
    env.CrashAt(n + 1);
    EXPECT_FALSE(Post(env).ok());
    EXPECT_FALSE(memory_.Exists(kJournal)) << n;
    EXPECT_TRUE(memory_.Exists(RollbackJournal::PendingPathFor(kJournal))) << n;
    ASSERT_TRUE(Recover(memory_).ok());
    EXPECT_EQ(Take(memory_), before_) << n;
    ASSERT_TRUE(Post(memory_).ok());
    EXPECT_EQ(Take(memory_), after_) << n;
    EXPECT_FALSE(memory_.Exists(RollbackJournal::PendingPathFor(kJournal))) << n;
    Put(memory_, before_);
  }
}

// A folder whose entries cannot be made durable (no read permission for it,
// a share that refuses the sync): the post fails before touching the table
// and leaves no journal that would block every later open.
TEST_F(RollbackJournalTest, AJournalWhoseNameCannotBeMadeDurableGoesAgain) {
  FaultInjectingEnv env(memory_);
  env.FailAt(7, StatusCode::kReadOnly);  // create, write, sync, seal, sync, rename, [sync folder]
  EXPECT_EQ(Post(env).code(), StatusCode::kReadOnly);
  EXPECT_FALSE(memory_.Exists(kJournal));
  EXPECT_FALSE(memory_.Exists(RollbackJournal::PendingPathFor(kJournal)));
  EXPECT_EQ(Take(memory_), before_);
}

TEST_F(RollbackJournalTest, DamagedOrForeignSealedJournalIsRefusedAndKept) {
  // A sealed journal: a post that crashed right after writing it.
  const std::vector<uint8_t> sealed = SealedJournal(memory_);
  ASSERT_FALSE(sealed.empty());

  std::vector<uint8_t> flipped = sealed;
  flipped[40] ^= 0x01;
  memory_.SetFile(kJournal, flipped);
  Status damaged = Recover(memory_);
  EXPECT_EQ(damaged.code(), StatusCode::kCorrupt);
  EXPECT_NE(damaged.message().find(kJournal), std::string::npos);
  EXPECT_TRUE(memory_.Exists(kJournal));

  memory_.SetFile(kJournal, sealed);
  std::vector<std::string> other = {"/t/other.db", "/t/other.px", "/t/other.val"};
  EXPECT_EQ(RollbackJournal::RollBack(memory_, kJournal, other).code(), StatusCode::kCorrupt);
  EXPECT_TRUE(memory_.Exists(kJournal));

  EXPECT_TRUE(Recover(memory_).ok());
  EXPECT_EQ(Take(memory_), before_);
}

void Resize(MemoryEnv& memory, const std::string& path, size_t size) {
  std::vector<uint8_t> bytes = *memory.FileBytes(path);
  bytes.resize(size, 0x5A);
  memory.SetFile(path, bytes);
}

// Another program wrote to the table after the post died: whether the post
// had reached the files or not, a roll back would destroy that program's
// writes. Nothing is written, the journal stays, and the error says why.
TEST_F(RollbackJournalTest, ForeignChangesSinceTheCrashAreNeverRolledOver) {
  const std::vector<uint8_t> journal = SealedJournal(memory_);
  ASSERT_FALSE(journal.empty());
  struct Change {
    const char* name;
    std::function<void(MemoryEnv&)> apply;
    std::vector<std::string> paths;  // the table's files now
    const char* says;
  };
  const std::vector<std::string> all = {kDb, kPx, kVal};
  const std::vector<Change> changes = {
      {"a byte inside a region the post overwrites",
       [](MemoryEnv& m) {
         std::vector<uint8_t> db = *m.FileBytes(kDb);
         db[2600] ^= 0xFF;
         m.SetFile(kDb, db);
       },
       all, "(Datei 'labels.db', Bytes ab 2560)"},
      {"the .db grown beyond the post", [](MemoryEnv& m) { Resize(m, kDb, 8192); }, all,
       "(Datei 'labels.db', Größe 8192 Bytes statt 4096 bis 6144)"},
      {"the .px cut below its old size", [](MemoryEnv& m) { Resize(m, kPx, 1000); }, all,
       "(Datei 'labels.px', Größe 1000 Bytes statt 2048)"},
      {"the .px gone", [](MemoryEnv& m) { ASSERT_TRUE(m.Remove(kPx).ok()); }, {kDb, kVal},
       "nennt die Datei 'labels.px' der Tabelle '/t/labels.db', die fehlt"},
      {"a companion the journal does not name",
       [](MemoryEnv& m) { m.SetFile("/t/labels.mb", {1, 2, 3}); },
       {kDb, kPx, kVal, "/t/labels.mb"}, "gehört die Datei 'labels.mb', die das Journal"},
      {"the journal of another table", [](MemoryEnv&) {}, {"/t/other.db", "/t/other.px"},
       "nennt die Datei 'labels.db', die nicht zur Tabelle '/t/other.db' gehört"},
      {"bytes beyond the old end that the post did not write",
       [](MemoryEnv& m) {
         std::vector<uint8_t> db = *m.FileBytes(kDb);
         db.resize(std::max<size_t>(db.size(), 4608));
         std::fill(db.begin() + 4096, db.begin() + 4608, uint8_t{0x5A});
         m.SetFile(kDb, db);
       },
       all, "(Datei 'labels.db', Bytes ab 4096)"},
  };
  for (const Snapshot& state : {before_, after_}) {
    for (const Change& change : changes) {
      const std::string where = std::string(change.name) + (state == before_ ? ", before" : ", after");
      Put(memory_, state);
      memory_.SetFile(kJournal, journal);
      change.apply(memory_);
      const Snapshot changed = Take(memory_);
      const auto mb = memory_.FileBytes("/t/labels.mb");

      const Status status = RollbackJournal::RollBack(memory_, kJournal, change.paths);
      EXPECT_EQ(status.code(), StatusCode::kCorrupt) << where;
      EXPECT_NE(status.message().find(change.says), std::string::npos)
          << where << ": " << status.message();
      EXPECT_NE(status.message().find("Bitte bewahren Sie die Tabellendateien und das Journal auf"),
                std::string::npos)
          << where;
      EXPECT_EQ(Take(memory_), changed) << where;
      EXPECT_EQ(memory_.FileBytes("/t/labels.mb"), mb) << where;
      EXPECT_EQ(memory_.FileBytes(kJournal), journal) << where;
      if (mb) {
        ASSERT_TRUE(memory_.Remove("/t/labels.mb").ok());
      }
    }
  }
}

// A journal beside the table comes from outside (a folder on a share). One
// with valid checksums whose file list names anything but the table's own
// files beside it (another folder, another name, a file twice) is refused
// and kept, and no file is written or removed.
TEST_F(RollbackJournalTest, AJournalNamingOtherFilesTouchesNothing) {
  memory_.SetFile("/victim.txt", Bytes(600, 40));
  memory_.SetFile("/t/sub/labels.px", Bytes(600, 50));
  memory_.SetFile("/t/labels.mb", Bytes(600, 60));
  const std::vector<std::vector<std::string>> lists = {
      {"labels.db", "../victim.txt"}, {"labels.db", "sub/labels.px"},
      {"labels.db", "labels.db"},     {"labels.db", "labels.px", "LABELS.PX"},
      {"labels.db", "labels.mb"},     {"../victim.txt"},
      {"other.db"},
  };
  for (const auto& names : lists) {
    journal::Contents contents;
    for (const std::string& name : names) contents.files.push_back({name, 500, 600});
    // An old image for the last file and appended bytes: applied, they would
    // overwrite its start and cut it to 500 bytes.
    journal::ImageEntry image;
    image.file_index = static_cast<uint8_t>(names.size() - 1);
    image.length = 100;
    image.old_bytes.assign(100, 0xEE);
    image.new_piece_crcs = {0};
    contents.images.push_back(image);
    std::vector<uint8_t> bytes = journal::EncodeBody(contents);
    const std::vector<uint8_t> seal = journal::EncodeSeal(bytes, 1);
    bytes.insert(bytes.end(), seal.begin(), seal.end());
    journal::Contents decoded;
    ASSERT_TRUE(journal::Decode(bytes, kJournal, &decoded).ok());  // a sound journal
    memory_.SetFile(kJournal, bytes);

    const Status status = Recover(memory_);
    const std::string where = names.back();
    EXPECT_EQ(status.code(), StatusCode::kCorrupt) << where;
    EXPECT_NE(status.message().find("die nicht zur Tabelle '/t/labels.db' gehört"),
              std::string::npos)
        << where << ": " << status.message();
    EXPECT_EQ(Take(memory_), before_) << where;
    EXPECT_EQ(memory_.FileBytes("/victim.txt"), Bytes(600, 40)) << where;
    EXPECT_EQ(memory_.FileBytes("/t/sub/labels.px"), Bytes(600, 50)) << where;
    EXPECT_EQ(memory_.FileBytes("/t/labels.mb"), Bytes(600, 60)) << where;
    EXPECT_EQ(memory_.FileBytes(kJournal), bytes) << where;
  }
}

// The decoder counts a region's pieces instead of listing them, so that a
// journal naming gigabytes is refused without first making room for them.
TEST(JournalPiecesTest, CountingAgreesWithListing) {
  for (uint64_t offset : {0u, 1u, 511u, 512u, 513u, 4096u, 4607u}) {
    for (uint64_t length : {0u, 1u, 2u, 511u, 512u, 513u, 1023u, 1024u, 2048u, 5000u}) {
      EXPECT_EQ(journal::PieceCount(offset, length), journal::PieceStarts(offset, length).size())
          << offset << " " << length;
    }
  }
  EXPECT_EQ(journal::PieceCount(4096, uint64_t{0xFFFFFFFF}), 8388608u);
}

TEST_F(RollbackJournalTest, AJournalNamingARegionOfGigabytesIsRefused) {
  journal::Contents contents;
  contents.files.push_back({"labels.db", 4096, 4096 + uint64_t{0xFFFFFFFF}});
  journal::ImageEntry image;
  image.appended = true;
  image.offset = 4096;
  image.length = 0xFFFFFFFF;
  image.new_piece_crcs = {0, 0, 0};  // of 8 388 608
  contents.images.push_back(image);
  std::vector<uint8_t> bytes = journal::EncodeBody(contents);
  const std::vector<uint8_t> seal = journal::EncodeSeal(bytes, 1);
  bytes.insert(bytes.end(), seal.begin(), seal.end());

  journal::Contents decoded;
  const Status status = journal::Decode(bytes, kJournal, &decoded);
  EXPECT_EQ(status.code(), StatusCode::kCorrupt);
  EXPECT_NE(status.message().find("ist beschädigt (Eintrag)"), std::string::npos)
      << status.message();
}

// What a crash can leave without another program: each region's 512-byte
// pieces old or new in any mixture (a disk writes a sector whole, not a
// block), files between their old and new size. All of it rolls back.
TEST_F(RollbackJournalTest, RegionsWrittenPieceByPieceStillRollBack) {
  const std::vector<uint8_t> journal = SealedJournal(memory_);
  ASSERT_FALSE(journal.empty());
  for (int mixture = 0; mixture < 4; ++mixture) {
    Put(memory_, before_);
    memory_.SetFile(kJournal, journal);
    std::vector<uint8_t> db = *before_.db;
    // Pieces 0 and 2 of the region at 2048 new, 1 and 3 old; or the reverse.
    for (size_t piece = mixture % 2; piece < 4; piece += 2) {
      std::copy_n(after_.db->begin() + 2048 + 512 * piece, 512, db.begin() + 2048 + 512 * piece);
    }
    if (mixture >= 2) {
      // The grown part half there, the header new.
      std::copy_n(after_.db->begin(), 64, db.begin());
      db.insert(db.end(), after_.db->begin() + 4096, after_.db->begin() + 5120);
    }
    memory_.SetFile(kDb, db);
    const Status status = Recover(memory_);
    EXPECT_TRUE(status.ok()) << mixture << ": " << status.message();
    EXPECT_EQ(Take(memory_), before_) << mixture;
    EXPECT_FALSE(memory_.Exists(kJournal)) << mixture;
  }
}

// A crash while a roll back writes the old bytes back, and the recovery after
// it, still end before the post: what the roll back wrote is durable before
// the journal goes, whichever of its unsynced writes the disk kept.
TEST_F(RollbackJournalTest, CrashDuringTheRollBackStillEndsBeforeThePost) {
  // The hot journal of a post that died at the journal's removal: every table
  // file written and durable, the one the post created included.
  int post_operations = 0;
  {
    FaultInjectingEnv counting(memory_);
    ASSERT_TRUE(Post(counting).ok());
    post_operations = counting.operations();
    Put(memory_, before_);
  }
  {
    FaultInjectingEnv env(memory_);
    env.CrashAt(post_operations - 1);  // [remove journal], sync directory
    ASSERT_FALSE(Post(env).ok());
    env.Restart();
  }
  const Snapshot hot = Take(memory_);
  ASSERT_EQ(hot, after_);
  const std::vector<uint8_t> journal = memory_.FileBytes(kJournal).value_or(std::vector<uint8_t>());
  ASSERT_FALSE(journal.empty());

  int rollback_operations = 0;
  {
    FaultInjectingEnv counting(memory_);
    ASSERT_TRUE(Recover(counting).ok());
    rollback_operations = counting.operations();
    ASSERT_EQ(Take(memory_), before_);
  }
  std::vector<std::optional<uint32_t>> seeds = {std::nullopt};
  for (uint32_t seed = 1; seed <= 32; ++seed) seeds.push_back(seed);
  for (const std::optional<uint32_t> seed : seeds) {
    for (int n = 1; n <= rollback_operations; ++n) {
      const std::string where = "crash at " + std::to_string(n) +
                                (seed ? ", seed " + std::to_string(*seed) : "");
      Put(memory_, hot);
      memory_.SetFile(kJournal, journal);
      FaultInjectingEnv env(memory_);
      if (seed) env.KeepRandomUnsyncedWrites(*seed * 1000 + n);
      env.CrashAt(n);
      EXPECT_FALSE(Recover(env).ok()) << where;
      env.Restart();
      const Status recovered = Recover(env);
      ASSERT_TRUE(recovered.ok()) << where << ": " << recovered.message();
      EXPECT_EQ(Take(memory_), before_) << where;
      EXPECT_FALSE(memory_.Exists(kJournal)) << where;
    }
  }
}

TEST_F(RollbackJournalTest, ExistingJournalBlocksANewPost) {
  memory_.SetFile(kJournal, {1, 2, 3});
  EXPECT_FALSE(Post(memory_).ok());
  EXPECT_EQ(Take(memory_), before_);
}

}  // namespace
}  // namespace px
