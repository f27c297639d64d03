// Systematic damage to real tables and to tables we wrote ourselves, read and
// written through the engine. Whatever the damage, an open (for reading or
// for writing) and a post either fail with an engine error that names a file
// of the table, leaving every file as it was, or succeed with exactly the
// records the table holds: never a crash, a hang or a silently wrong answer.
// DamagedTableTest pins the message of single read-side defects; this suite
// sweeps whole classes of damage and adds the write side and the journal.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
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
using writetest::Key;
using writetest::Row;

const std::string kDir = "/d/";
const std::string kDb = kDir + "t.db";
const std::string kPx = kDir + "t.px";
const std::string kVal = kDir + "t.val";
const std::string kJournal = kDb + "-journal";
const std::vector<std::string> kAllFiles = {kDb, kPx, kVal, kJournal};

using State = std::vector<std::optional<Bytes>>;  // kAllFiles, in order

State Take(MemoryEnv& env) {
  State state;
  for (const std::string& path : kAllFiles) state.push_back(env.FileBytes(path));
  return state;
}

void Put(MemoryEnv& env, const State& state) {
  for (size_t i = 0; i < kAllFiles.size(); ++i) {
    if (state[i]) {
      env.SetFile(kAllFiles[i], *state[i]);
    } else if (env.Exists(kAllFiles[i])) {
      ASSERT_TRUE(env.Remove(kAllFiles[i]).ok());
    }
  }
}

// The raw bytes of every record, in key order; nullopt when the table does
// not open or a record cannot be read.
std::optional<std::vector<Bytes>> Records(MemoryEnv& env) {
  auto table = px::Table::Open(env, kDb, {});
  if (!table.ok()) return std::nullopt;
  std::vector<Bytes> records;
  px::Record record;
  for (uint64_t r = 0; r < (*table)->RecordCount(); ++r) {
    if (!(*table)->ReadRecord(r, &record).ok()) return std::nullopt;
    records.push_back(record.bytes);
  }
  return records;
}

bool NamesTheTable(const px::Status& status) {
  return status.message().find(kDir + "t.") != std::string::npos;
}

// Runs every open and post the suite knows on the damaged files now in
// `env` and holds each to the promise at the top of this file. `records` is
// what the table holds in truth. Returns true when the damage was refused
// by every open.
bool ProbeDamage(MemoryEnv& env, const std::vector<Bytes>& records, const std::string& what) {
  SCOPED_TRACE(what);
  const State damaged = Take(env);
  bool refused = true;
  for (const bool read_only : {true, false}) {
    SCOPED_TRACE(read_only ? "read only" : "read-write");
    px::OpenOptions options;
    options.read_only = read_only;
    auto table = px::Table::Open(env, kDb, options);
    if (!table.ok()) {
      EXPECT_NE(table.status().code(), StatusCode::kOk);
      EXPECT_TRUE(NamesTheTable(table.status())) << table.status().message();
      EXPECT_TRUE(Take(env) == damaged) << "a refused open changed a file";
      continue;
    }
    refused = false;
    px::Record record;
    for (uint64_t r = 0; r < (*table)->RecordCount(); ++r) {
      const px::Status read = (*table)->ReadRecord(r, &record);
      if (!read.ok()) {
        EXPECT_TRUE(NamesTheTable(read)) << read.message();
        break;
      }
      if (r >= records.size()) {
        ADD_FAILURE() << "more records than the table holds";
        break;
      }
      EXPECT_EQ(record.bytes, records[r]) << "record " << r;
    }
    if (read_only || records.empty()) continue;

    // Delete the first record and put it back: two posts over the damage.
    const px::Status deleted = (*table)->Delete(0, records.front());
    std::vector<Bytes> expected(records.begin() + 1, records.end());
    if (!deleted.ok()) {
      EXPECT_TRUE(NamesTheTable(deleted)) << deleted.message();
      table->reset();
      EXPECT_TRUE(Take(env) == damaged) << "a refused delete changed a file";
      continue;
    }
    const auto inserted = (*table)->Insert(records.front());
    if (inserted.ok()) {
      expected = records;
    } else {
      EXPECT_TRUE(NamesTheTable(inserted.status())) << inserted.status().message();
    }
    table->reset();
    EXPECT_FALSE(env.Exists(kJournal));
    const auto now = Records(env);
    EXPECT_TRUE(now.has_value()) << "the table no longer opens after a post went through";
    if (now) {
      EXPECT_EQ(now->size(), expected.size());
      EXPECT_TRUE(*now == expected) << "the posts changed other records";
    }
    Put(env, damaged);
  }
  return refused;
}

// A table to damage: its files in memory under kDir, and the facts the
// damage needs.
struct Subject {
  std::string name;
  std::function<void(MemoryEnv&)> make;
};

const std::string kDriver = "paradoxdriver/src/test/resources/";
const std::string kOnyx =
    "onyx/onyx-modules/jade/instrument-parent/interface-gripstrength-jtech/src/test/resources/db/";

std::function<void(MemoryEnv&)> FromCorpus(const std::string& base) {
  return [base](MemoryEnv& env) {
    const std::filesystem::path dir = testsupport::CorpusDir();
    ASSERT_TRUE(env.CopyFromDisk(dir / (base + ".DB"), kDb)) << base;
    ASSERT_TRUE(env.CopyFromDisk(dir / (base + ".PX"), kPx)) << base;
    env.CopyFromDisk(dir / (base + ".VAL"), kVal);  // where there is one
  };
}

// Ten records a 1 KiB block, a required field in the .val and an index of
// two levels, as our creator writes them.
px::TableSpec OwnSpec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.index_block_size_kib = 1;
  px::FieldDefinition name = writetest::Field("Name", FieldType::kAlpha, 40);
  name.required = true;
  spec.fields = {name, writetest::Field("Text", FieldType::kAlpha, 60)};
  spec.key_field_count = 1;
  return spec;
}

void MakeOwn(MemoryEnv& env) {
  std::vector<Row> rows;
  for (int k = 0; k < 600; k += 2)
    rows.push_back({FieldValue::Text(Key(k)), FieldValue::Text("x")});
  writetest::Create(env, kDb, OwnSpec(), rows);
}

std::vector<Subject> Subjects() {
  return {
      {"own table", MakeOwn},
      {"ZListItem (level 7)", FromCorpus(kOnyx + "ZListItem")},
      {"AREACODE (level 4, .val)", FromCorpus(kDriver + "db/AREACODE")},
      {"FILMS (level 3, free block, .val)", FromCorpus(kDriver + "mtdemo/FILMS")},
  };
}

class DamageSuiteTest : public ::testing::Test {
 protected:
  // Builds the subject and checks that undamaged it opens and takes both
  // posts, so that a refusal below is the damage's doing.
  bool Load(const Subject& subject) {
    if (subject.name != "own table" && testsupport::CorpusDir().empty()) return false;
    env_ = std::make_unique<MemoryEnv>();
    subject.make(*env_);
    auto records = Records(*env_);
    EXPECT_TRUE(records.has_value()) << subject.name;
    if (!records) return false;
    records_ = *records;
    original_ = Take(*env_);
    EXPECT_FALSE(ProbeDamage(*env_, records_, subject.name + " undamaged"));
    EXPECT_TRUE(Take(*env_) == original_);
    return true;
  }

  // Applies `damage` to a copy of the undamaged files and probes it.
  bool Probe(const std::function<void(State&)>& damage, const std::string& what) {
    State state = original_;
    damage(state);
    Put(*env_, state);
    const bool refused = ProbeDamage(*env_, records_, what);
    Put(*env_, original_);
    return refused;
  }

  const Bytes& Db() const { return *original_[0]; }
  uint16_t HeaderSize() const { return px::LoadLe16(Db().data() + 0x02); }
  size_t BlockSize() const { return size_t{Db()[0x05]} * 1024; }
  uint16_t FileBlocks() const { return px::LoadLe16(Db().data() + 0x0C); }
  size_t BlockAt(size_t n) const { return HeaderSize() + (n - 1) * BlockSize(); }

  std::unique_ptr<MemoryEnv> env_;
  std::vector<Bytes> records_;
  State original_;
};

TEST_F(DamageSuiteTest, TruncatedAtEveryBlockBoundary) {
  for (const Subject& subject : Subjects()) {
    if (!Load(subject)) continue;
    // Every cut that takes a block away must be refused by the open itself.
    for (size_t blocks = 0; blocks < FileBlocks(); ++blocks) {
      const size_t size = BlockAt(blocks + 1);
      EXPECT_TRUE(Probe([&](State& s) { s[0]->resize(size); },
                        subject.name + ": .db cut after " + std::to_string(blocks) + " blocks"));
    }
    const Bytes& px = *original_[1];
    const size_t px_block = size_t{px[0x05]} * 1024;
    const size_t px_header = px::LoadLe16(px.data() + 0x02);
    for (size_t size = px_header; size < px.size(); size += px_block) {
      EXPECT_TRUE(Probe([&](State& s) { s[1]->resize(size); },
                        subject.name + ": .px cut at " + std::to_string(size)));
    }
  }
}

TEST_F(DamageSuiteTest, EveryHeaderByteFlipped) {
  for (const Subject& subject : Subjects()) {
    if (!Load(subject)) continue;
    int refused = 0;
    for (size_t at = 0; at < HeaderSize(); ++at) {
      refused += Probe([&](State& s) { (*s[0])[at] ^= 0xFF; },
                       subject.name + ": .db byte " + std::to_string(at));
    }
    const Bytes& px = *original_[1];
    for (size_t at = 0; at < std::min<size_t>(px::LoadLe16(px.data() + 0x02), 0x80); ++at) {
      refused += Probe([&](State& s) { (*s[1])[at] ^= 0xFF; },
                       subject.name + ": .px byte " + std::to_string(at));
    }
    // The counts, sizes and block numbers at the start are always checked.
    EXPECT_GT(refused, 20) << subject.name;
  }
}

TEST_F(DamageSuiteTest, EveryBrokenChainPointerIsRefused) {
  for (const Subject& subject : Subjects()) {
    if (!Load(subject)) continue;
    auto table = px::Table::Open(*env_, kDb, {});
    ASSERT_TRUE(table.ok());
    const px::BlockChain chain = (*table)->chain();
    table->reset();
    for (size_t i = 0; i < chain.size(); ++i) {
      const uint16_t block = chain[i].number;
      for (const size_t field : {size_t{0}, size_t{2}}) {  // next, previous
        const uint16_t now = px::LoadLe16(Db().data() + BlockAt(block) + field);
        for (const int bad : {0, int{block}, block + 1, block - 1, FileBlocks() + 1, 0xFFFF}) {
          if (bad == now || bad < 0) continue;
          const std::string what = subject.name + ": block " + std::to_string(block) +
                                   (field == 0 ? " next " : " previous ") + std::to_string(bad);
          EXPECT_TRUE(Probe(
              [&](State& s) {
                px::StoreLe16(s[0]->data() + BlockAt(block) + field, static_cast<uint16_t>(bad));
              },
              what))
              << what;
        }
      }
    }
  }
}

// The table after one post, and its .px (or .val) from before it.
TEST_F(DamageSuiteTest, StaleIndexBesideANewerTable) {
  struct Post {
    const char* name;
    std::function<px::Status(px::Table&)> run;
    bool index_changes;
  };
  auto record = [](px::Table& t, int key, const char* text) {
    return writetest::Encode(t, {FieldValue::Text(Key(key)), FieldValue::Text(text)});
  };
  const Post posts[] = {
      {"insert splitting a block",
       [&](px::Table& t) { return t.Insert(record(t, 5, "x")).status(); }, true},
      {"delete", [&](px::Table& t) { return t.Delete(0, record(t, 0, "x")); }, true},
      {"update in place",
       [&](px::Table& t) { return t.Update(0, record(t, 2, "x"), record(t, 2, "neu")).status(); },
       false},
  };
  ASSERT_TRUE(Load(Subjects().front()));
  for (const Post& post : posts) {
    Put(*env_, original_);
    {
      auto table = writetest::OpenWritable(*env_, kDb);
      ASSERT_NE(table, nullptr);
      const px::Status status = post.run(*table);
      ASSERT_TRUE(status.ok()) << status.message();
    }
    const State after = Take(*env_);
    const auto records = Records(*env_);
    ASSERT_TRUE(records.has_value());
    State stale = after;
    stale[1] = original_[1];
    Put(*env_, stale);
    // An index whose entries no longer fit the chain is refused; one that
    // differs only in its change counter still describes the table.
    EXPECT_EQ(ProbeDamage(*env_, *records, post.name), post.index_changes) << post.name;
  }
  Put(*env_, original_);
}

// Another table's .val beside ours. One that describes other fields is
// refused; one whose change counter is not the table's is stale and ignored,
// as a stale .val of BDE's own is: the table then has no checks at all.
TEST_F(DamageSuiteTest, ValidityChecksOfAnotherTable) {
  ASSERT_TRUE(Load(Subjects().front()));
  px::FieldDefinition count = writetest::Field("Count", FieldType::kShort);
  count.default_value = FieldValue::Integer(7);
  px::FieldDefinition more = writetest::Field("More", FieldType::kAlpha, 5);
  more.required = true;
  const px::FieldDefinition name = OwnSpec().fields[0];
  const px::FieldDefinition text = OwnSpec().fields[1];
  px::FieldDefinition longer = writetest::Field("Text", FieldType::kAlpha, 61);
  longer.default_value = FieldValue::Text("lang");
  struct Other {
    const char* name;
    std::vector<px::FieldDefinition> fields;
    int counter_change;  // added to the other .val's change counter
    bool refused;
  };
  const Other others[] = {
      {"one field more", {name, text, more}, 0, true},
      {"a default of another type", {name, count}, 0, true},
      {"a longer field", {name, longer}, 0, true},
      {"stale, with a default of another type", {name, count}, 1, false},
  };
  for (const Other& other : others) {
    MemoryEnv scratch;
    px::TableSpec spec = OwnSpec();
    spec.fields = other.fields;
    writetest::Create(scratch, "/e/o.db", spec);
    State state = original_;
    state[2] = scratch.FileBytes("/e/o.val");
    ASSERT_TRUE(state[2].has_value());
    (*state[2])[0] = static_cast<uint8_t>((*state[2])[0] + other.counter_change);
    Put(*env_, state);
    EXPECT_EQ(ProbeDamage(*env_, records_, other.name), other.refused) << other.name;
    if (other.refused) continue;
    auto table = px::Table::Open(*env_, kDb, {});
    ASSERT_TRUE(table.ok());
    for (const px::FieldInfo& field : (*table)->fields()) {
      EXPECT_FALSE(field.required) << other.name;
      EXPECT_TRUE(field.default_value.is_null()) << other.name;
    }
  }
  Put(*env_, original_);
}

// A post cut short by a crash after some table writes: the table files half
// written, a sealed journal beside them.
struct HalfWritten {
  State before;  // the files before the post
  State state;   // the files after the crash, journal included
};

std::optional<HalfWritten> CrashMidPost(MemoryEnv& env) {
  const State before = Take(env);
  for (int n = 1; n < 100; ++n) {
    Put(env, before);
    FaultInjectingEnv faulty(env);
    {
      auto table = writetest::OpenWritable(faulty, kDb);
      if (table == nullptr) return std::nullopt;
      faulty.CrashAt(n);
      (void)table->Insert(
          writetest::Encode(*table, {FieldValue::Text(Key(5)), FieldValue::Text("neu")}));
    }
    faulty.Restart();
    const State state = Take(env);
    if (state[3].has_value() && state[0] != before[0]) {
      Put(env, before);
      return HalfWritten{before, state};
    }
  }
  return std::nullopt;
}

TEST_F(DamageSuiteTest, HotJournalOfAnotherTableIsRefusedAndKept) {
  ASSERT_TRUE(Load(Subjects().front()));
  // Another table's half-written post, its journal renamed to ours.
  MemoryEnv other;
  px::TableSpec spec = OwnSpec();
  std::vector<Row> rows;
  for (int k = 0; k < 100; k += 2)
    rows.push_back({FieldValue::Text(Key(k)), FieldValue::Text("y")});
  writetest::Create(other, "/e/other.db", spec, rows);
  MemoryEnv moved;  // the other table under our directory, to crash it there
  for (const char* ext : {"db", "px", "val"}) {
    moved.SetFile(kDir + "other." + ext, *other.FileBytes(std::string("/e/other.") + ext));
  }
  std::optional<Bytes> foreign;
  {
    // Crash the other table's post where its journal is sealed.
    for (int n = 1; n < 100 && !foreign; ++n) {
      MemoryEnv copy;
      for (const char* ext : {"db", "px", "val"}) {
        copy.SetFile(kDir + "other." + ext, *moved.FileBytes(kDir + "other." + ext));
      }
      FaultInjectingEnv faulty(copy);
      auto table = writetest::OpenWritable(faulty, kDir + "other.db");
      ASSERT_NE(table, nullptr);
      faulty.CrashAt(n);
      (void)table->Insert(
          writetest::Encode(*table, {FieldValue::Text(Key(5)), FieldValue::Text("neu")}));
      table.reset();
      faulty.Restart();
      auto journal = copy.FileBytes(kDir + "other.db-journal");
      if (journal && copy.FileBytes(kDir + "other.db") != moved.FileBytes(kDir + "other.db")) {
        foreign = journal;
      }
    }
  }
  ASSERT_TRUE(foreign.has_value());
  EXPECT_TRUE(Probe([&](State& s) { s[3] = foreign; }, "journal of other.db"));
}

TEST_F(DamageSuiteTest, EveryByteOfASealedJournalFlipped) {
  ASSERT_TRUE(Load(Subjects().front()));
  const auto half = CrashMidPost(*env_);
  ASSERT_TRUE(half.has_value());
  // Undamaged, a writable open rolls the post back.
  Put(*env_, half->state);
  {
    auto table = writetest::OpenWritable(*env_, kDb);
    ASSERT_NE(table, nullptr);
  }
  EXPECT_TRUE(Take(*env_) == half->before);

  const Bytes& journal = *half->state[3];
  for (size_t at = 0; at < journal.size(); ++at) {
    State damaged = half->state;
    (*damaged[3])[at] ^= 0x01;
    Put(*env_, damaged);
    const std::string where = "journal byte " + std::to_string(at);
    for (const bool read_only : {true, false}) {
      px::OpenOptions options;
      options.read_only = read_only;
      auto table = px::Table::Open(*env_, kDb, options);
      // The images cannot be trusted, and without them the half-written
      // table cannot be read: nothing opens, nothing is touched.
      ASSERT_FALSE(table.ok()) << where;
      EXPECT_EQ(table.status().code(), StatusCode::kCorrupt) << where;
      EXPECT_TRUE(NamesTheTable(table.status())) << where << ": " << table.status().message();
      EXPECT_TRUE(Take(*env_) == damaged) << where;
    }
  }
  Put(*env_, original_);
}

}  // namespace
