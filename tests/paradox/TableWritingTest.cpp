// Inserting, changing and deleting single records: where records and blocks
// end up (BDE's split and free rules), what a post writes, what it refuses.
// Every table is checked afterwards by a fresh open (which checks the .PX
// against the chain) and by the structural checker.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <set>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/PrimaryIndex.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/FieldValuePrinter.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"

namespace {

using px::FieldType;
using px::FieldValue;
using px::StatusCode;
using testsupport::MemoryEnv;
using writetest::Bytes;
using writetest::Field;
using writetest::Key;
using writetest::Row;

const std::string kPath = "/t/labels.db";

Row R(const std::string& name, const std::string& text = "x") {
  return {FieldValue::Text(name), FieldValue::Text(text)};
}

// 100-byte records in 1 KiB blocks: ten records a block.
px::TableSpec SmallBlocks() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.language_driver = "DBWINUS0";
  px::FieldDefinition name = Field("Name", FieldType::kAlpha, 40);
  name.required = true;  // gives the table a .val
  spec.fields = {name, Field("Text", FieldType::kAlpha, 60)};
  spec.key_field_count = 1;
  return spec;
}

std::vector<Row> Rows(const std::vector<int>& keys) {
  std::vector<Row> rows;
  for (int k : keys) rows.push_back(R(Key(k)));
  return rows;
}

std::vector<int> Range(int from, int to, int step = 1) {
  std::vector<int> keys;
  for (int k = from; k < to; k += step) keys.push_back(k);
  return keys;
}

// The chain as a fresh reader sees it.
struct Shape {
  std::vector<uint16_t> blocks;
  std::vector<uint32_t> counts;
  std::vector<uint16_t> free;
  bool operator==(const Shape&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Shape& s) {
  os << "blocks";
  for (auto b : s.blocks) os << ' ' << b;
  os << " counts";
  for (auto c : s.counts) os << ' ' << c;
  os << " free";
  for (auto f : s.free) os << ' ' << f;
  return os;
}

Shape ShapeOf(px::Env& env, const std::string& path) {
  Shape shape;
  auto table = px::Table::Open(env, path, px::OpenOptions());
  EXPECT_TRUE(table.ok()) << table.status().message();
  if (!table.ok()) return shape;
  for (const px::ChainBlock& b : (*table)->chain()) {
    shape.blocks.push_back(b.number);
    shape.counts.push_back(b.record_count);
  }
  shape.free = (*table)->free_blocks();
  return shape;
}

std::vector<std::string> Names(px::Env& env, const std::string& path) {
  std::vector<std::string> names;
  for (const Row& row : writetest::ReadRows(env, path)) names.push_back(row[0].text());
  return names;
}

std::vector<std::string> KeyNames(std::vector<int> keys) {
  std::sort(keys.begin(), keys.end());
  std::vector<std::string> names;
  for (int k : keys) names.push_back(Key(k));
  return names;
}

class TableWritingTest : public ::testing::Test {
 protected:
  void Make(const std::vector<int>& keys, const px::TableSpec& spec = SmallBlocks()) {
    writetest::Create(env_, kPath, spec, Rows(keys));
    table_ = writetest::OpenWritable(env_, kPath, spec.password);
    ASSERT_NE(table_, nullptr);
  }
  px::StatusOr<uint64_t> Insert(const Row& row) {
    return table_->Insert(writetest::Encode(*table_, row));
  }
  px::Status Delete(int key) {
    const Bytes record = writetest::Encode(*table_, R(Key(key)));
    return table_->Delete(0, record);
  }
  void ExpectSound() { EXPECT_EQ(writetest::Findings(env_, kPath, offset_), ""); }

  MemoryEnv env_;
  std::unique_ptr<px::Table> table_;
  std::optional<uint8_t> offset_;
};

TEST_F(TableWritingTest, InsertPutsEveryRecordAtItsKeysPlaceAndReturnsItsOrdinal) {
  Make({});
  std::set<int> present;
  // A fixed shuffle of 0..39: front, back and middle inserts, splits included.
  for (int i = 0; i < 40; ++i) {
    const int k = (i * 17) % 40;
    auto ordinal = Insert(R(Key(k)));
    ASSERT_TRUE(ordinal.ok()) << ordinal.status().message();
    present.insert(k);
    EXPECT_EQ(*ordinal, static_cast<uint64_t>(std::distance(present.begin(), present.find(k))));
    // The handle itself reads the new state, without a refresh.
    px::Record record;
    ASSERT_TRUE(table_->ReadRecord(*ordinal, &record).ok());
    EXPECT_EQ(record.bytes, writetest::Encode(*table_, R(Key(k))));
  }
  EXPECT_EQ(Names(env_, kPath), KeyNames(Range(0, 40)));
  EXPECT_EQ(table_->RecordCount(), 40u);
  ExpectSound();
}

// Where an insert into a full block puts the records. Bulk loads fill blocks
// to the brim (ten records), so every case starts from full blocks.
struct SplitCase {
  const char* name;
  std::vector<int> keys;  // bulk-loaded, in order
  std::vector<int> delete_first;
  int insert;
  Shape expected;
};

void PrintTo(const SplitCase& c, std::ostream* os) {
  *os << c.name;
}

class SplitTest : public TableWritingTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(SplitTest, FollowsBdesRules) {
  const SplitCase& c = GetParam();
  Make(c.keys);
  for (int k : c.delete_first) ASSERT_TRUE(Delete(k).ok());
  auto inserted = Insert(R(Key(c.insert)));
  ASSERT_TRUE(inserted.ok()) << inserted.status().message();
  EXPECT_EQ(ShapeOf(env_, kPath), c.expected);
  std::vector<int> all = c.keys;
  for (int k : c.delete_first) all.erase(std::find(all.begin(), all.end(), k));
  all.push_back(c.insert);
  EXPECT_EQ(Names(env_, kPath), KeyNames(all));
  ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitTest,
    ::testing::Values(
        // The last block gives only its overflow to a new block at the end.
        SplitCase{"LastBlockAtEnd", Range(0, 20, 2), {}, 99, {{1, 2}, {10, 1}, {}}},
        SplitCase{"LastBlockInMiddle", Range(0, 20, 2), {}, 5, {{1, 2}, {10, 1}, {}}},
        // Any other block is split in halves; the new block from the end of
        // the file is linked right after it.
        SplitCase{"InnerBlock", Range(0, 60, 2), {}, 5, {{1, 4, 2, 3}, {5, 6, 10, 10}, {}}},
        SplitCase{
            "InnerBlockRightHalf", Range(0, 60, 2), {}, 15, {{1, 4, 2, 3}, {5, 6, 10, 10}, {}}},
        // A freed block is taken before the file grows.
        SplitCase{"ReusesFreeBlock", Range(0, 62, 2), {60}, 5, {{1, 4, 2, 3}, {5, 6, 10, 10}, {}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct DeleteCase {
  const char* name;
  std::vector<int> keys;
  std::vector<int> deletes;
  Shape expected;
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.name;
}

class DeleteTest : public TableWritingTest, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeleteTest, ShiftsRecordsAndFreesEmptiedBlocks) {
  const DeleteCase& c = GetParam();
  Make(c.keys);
  for (int k : c.deletes) {
    px::Status status = Delete(k);
    ASSERT_TRUE(status.ok()) << status.message();
  }
  EXPECT_EQ(ShapeOf(env_, kPath), c.expected);
  std::vector<int> left = c.keys;
  for (int k : c.deletes) left.erase(std::find(left.begin(), left.end(), k));
  EXPECT_EQ(Names(env_, kPath), KeyNames(left));
  ExpectSound();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeleteTest,
    ::testing::Values(
        DeleteCase{"InsideBlock", Range(0, 25), {3, 0, 9}, {{1, 2, 3}, {7, 10, 5}, {}}},
        DeleteCase{
            "EmptiedBlockGoesToFreeList", Range(0, 25), Range(10, 20), {{1, 3}, {10, 5}, {2}}},
        DeleteCase{"EmptiedLastBlock", Range(0, 25), Range(20, 25), {{1, 2}, {10, 10}, {3}}},
        // Block 1 never goes to the free list: it takes over the next
        // block's records, or the previous block's when it is the last.
        DeleteCase{"BlockOneTakesSuccessor", Range(0, 25), Range(0, 10), {{1, 3}, {10, 5}, {2}}},
        DeleteCase{"LastRecordLeavesEmptyBlockOne", Range(0, 3), {1, 0, 2}, {{1}, {0}, {}}},
        DeleteCase{
            "FreeListGrowsAtItsHead", Range(0, 40), Range(10, 30), {{1, 4}, {10, 10}, {3, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableWritingTest, EmptiedBlockOneAtTheEndTakesItsPredecessorsPlace) {
  // Our own writes keep block 1 first in the chain; tables from elsewhere may
  // have it last. Build one: swap blocks 1 and 2 of [1: K000..K009, 2: K010..].
  writetest::Create(env_, kPath, SmallBlocks(), Rows(Range(0, 15)));
  Bytes db = *env_.FileBytes(kPath);
  const size_t hs = px::LoadLe16(db.data() + 2);
  std::swap_ranges(db.begin() + hs, db.begin() + hs + 1024, db.begin() + hs + 1024);
  px::StoreLe16(db.data() + hs, 0);  // block 1: K010.., last
  px::StoreLe16(db.data() + hs + 2, 2);
  px::StoreLe16(db.data() + hs + 1024, 1);  // block 2: K000.., first
  px::StoreLe16(db.data() + hs + 1026, 0);
  px::StoreLe16(db.data() + 0x0E, 2);
  px::StoreLe16(db.data() + 0x10, 1);
  env_.SetFile(kPath, db);
  Bytes index = *env_.FileBytes("/t/labels.px");
  const size_t entries = px::LoadLe16(index.data() + 2) + 6;
  index[entries + 40 + 1] = 2;       // entry of K000 names block 2
  index[entries + 46 + 40 + 1] = 1;  // entry of K010 names block 1
  env_.SetFile("/t/labels.px", index);
  ASSERT_EQ(ShapeOf(env_, kPath), (Shape{{2, 1}, {10, 5}, {}}));
  ASSERT_EQ(writetest::Findings(env_, kPath), "");

  table_ = writetest::OpenWritable(env_, kPath);
  ASSERT_NE(table_, nullptr);
  for (int k : Range(10, 15)) ASSERT_TRUE(Delete(k).ok());
  EXPECT_EQ(ShapeOf(env_, kPath), (Shape{{1}, {10}, {2}}));
  EXPECT_EQ(Names(env_, kPath), KeyNames(Range(0, 10)));
  ExpectSound();
}

TEST_F(TableWritingTest, EmptiedBlockOneAtTheEndRelinksTheBlockBeforeItsDonor) {
  // Chain 2 -> 3 -> 1 (K000.., K010.., K020..): rotate the blocks of a table
  // written as 1 -> 2 -> 3. Emptying block 1 moves block 3's records into it,
  // so block 2 must then name block 1 as its successor.
  writetest::Create(env_, kPath, SmallBlocks(), Rows(Range(0, 25)));
  Bytes db = *env_.FileBytes(kPath);
  const size_t hs = px::LoadLe16(db.data() + 2);
  auto block = [&](int number) { return db.begin() + hs + (number - 1) * 1024; };
  std::rotate(block(1), block(3), block(4));  // 1: K020.., 2: K000.., 3: K010..
  const std::array<std::array<uint16_t, 3>, 3> links = {{{1, 3, 0}, {2, 0, 3}, {3, 2, 1}}};
  for (const auto& [number, prev, next] : links) {
    px::StoreLe16(&*block(number), next);
    px::StoreLe16(&*block(number) + 2, prev);
  }
  px::StoreLe16(db.data() + 0x0E, 2);  // first block
  px::StoreLe16(db.data() + 0x10, 1);  // last block
  env_.SetFile(kPath, db);
  Bytes index = *env_.FileBytes("/t/labels.px");
  const size_t entries = px::LoadLe16(index.data() + 2) + 6;
  for (uint8_t entry = 0; entry < 3; ++entry) {
    index[entries + 46 * entry + 40 + 1] = entry == 2 ? 1 : entry + 2;
  }
  env_.SetFile("/t/labels.px", index);
  ASSERT_EQ(ShapeOf(env_, kPath), (Shape{{2, 3, 1}, {10, 10, 5}, {}}));
  ASSERT_EQ(writetest::Findings(env_, kPath), "");

  table_ = writetest::OpenWritable(env_, kPath);
  ASSERT_NE(table_, nullptr);
  for (int k : Range(20, 25)) ASSERT_TRUE(Delete(k).ok());
  EXPECT_EQ(ShapeOf(env_, kPath), (Shape{{2, 1}, {10, 10}, {3}}));
  EXPECT_EQ(Names(env_, kPath), KeyNames(Range(0, 20)));
  ExpectSound();
}

TEST_F(TableWritingTest, EmptiedTableTakesRecordsAgain) {
  Make(Range(0, 25));
  for (int k : Range(0, 25)) ASSERT_TRUE(Delete(k).ok());
  EXPECT_EQ(ShapeOf(env_, kPath), (Shape{{1}, {0}, {3, 2}}));
  auto index = px::Table::Open(env_, kPath, px::OpenOptions());
  ASSERT_TRUE(index.ok());
  ASSERT_NE((*index)->primary_index(), nullptr);
  EXPECT_EQ((*index)->primary_index()->levels(), 0);
  ExpectSound();
  for (int k : {7, 3, 11}) ASSERT_TRUE(Insert(R(Key(k))).ok());
  EXPECT_EQ(Names(env_, kPath), KeyNames({3, 7, 11}));
  ExpectSound();
}

TEST_F(TableWritingTest, KeyViolationWritesNothing) {
  Make(Range(0, 25));
  const writetest::Files before = writetest::Snapshot(env_, kPath);
  auto again = Insert(R(Key(12), "anders"));
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.status().code(), StatusCode::kKeyViolation);
  EXPECT_NE(again.status().message().find("Schlüsselverletzung"), std::string::npos);
  EXPECT_NE(again.status().message().find(kPath), std::string::npos);
  EXPECT_EQ(writetest::Snapshot(env_, kPath), before);
  EXPECT_FALSE(env_.Exists(kPath + "-journal"));
  // The handle goes on working.
  ASSERT_TRUE(Insert(R(Key(99))).ok());
  ExpectSound();
}

TEST_F(TableWritingTest, UpdateKeepsOrMovesTheRecord) {
  Make(Range(0, 30, 2));
  const Bytes old_record = writetest::Encode(*table_, R(Key(10)));

  // Same key: replaced where it is.
  auto same = table_->Update(5, old_record, writetest::Encode(*table_, R(Key(10), "neu")));
  ASSERT_TRUE(same.ok()) << same.status().message();
  EXPECT_EQ(*same, 5u);

  // New key: moved to its place, in one post.
  const Bytes changed = writetest::Encode(*table_, R(Key(10), "neu"));
  auto moved = table_->Update(5, changed, writetest::Encode(*table_, R(Key(27), "neu")));
  ASSERT_TRUE(moved.ok()) << moved.status().message();
  EXPECT_EQ(*moved, 13u);
  std::vector<int> keys = Range(0, 30, 2);
  keys.erase(std::find(keys.begin(), keys.end(), 10));
  keys.push_back(27);
  EXPECT_EQ(Names(env_, kPath), KeyNames(keys));
  EXPECT_EQ(writetest::ReadRows(env_, kPath)[13], R(Key(27), "neu"));

  // A key another record holds, or a record that is gone.
  const Bytes at27 = writetest::Encode(*table_, R(Key(27), "neu"));
  auto clash = table_->Update(13, at27, writetest::Encode(*table_, R(Key(4), "neu")));
  EXPECT_EQ(clash.status().code(), StatusCode::kKeyViolation);
  auto gone = table_->Update(0, writetest::Encode(*table_, R(Key(5))),
                             writetest::Encode(*table_, R(Key(6))));
  EXPECT_EQ(gone.status().code(), StatusCode::kRecordNotFound);
  EXPECT_EQ(Delete(5).code(), StatusCode::kRecordNotFound);
  EXPECT_EQ(Names(env_, kPath), KeyNames(keys));
  ExpectSound();
}

// Data posts move the data counters (.db 0x2D, .px 0x2C) and keep their
// distance; 0x2E and the .val, which stand for the structure, stay.
TEST_F(TableWritingTest, EveryPostMovesTheDataCountersOnly) {
  Make(Range(0, 25));
  const writetest::Files before = writetest::Snapshot(env_, kPath);
  ASSERT_TRUE(before.px && before.val);
  offset_ = px::ReadIndexCounterOffset(env_, kPath);
  ASSERT_TRUE(offset_.has_value());
  ASSERT_TRUE(Insert(R(Key(30))).ok());
  ASSERT_TRUE(Delete(3).ok());
  ASSERT_TRUE(table_
                  ->Update(0, writetest::Encode(*table_, R(Key(0))),
                           writetest::Encode(*table_, R(Key(0), "y")))
                  .ok());
  const writetest::Files after = writetest::Snapshot(env_, kPath);
  EXPECT_EQ(static_cast<uint8_t>(after.db->at(0x2D) - before.db->at(0x2D)), 3);
  EXPECT_EQ(static_cast<uint8_t>(after.px->at(0x2C) - before.px->at(0x2C)), 3);
  EXPECT_EQ(after.db->at(0x2E), before.db->at(0x2E));
  EXPECT_EQ(after.val, before.val);
  ExpectSound();
}

TEST_F(TableWritingTest, BlankAutoincrementGetsTheNextNumber) {
  px::TableSpec spec;
  spec.level = px::TableLevel::k7;
  spec.fields = {Field("Nr", FieldType::kAutoIncrement), Field("Name", FieldType::kAlpha, 20)};
  spec.key_field_count = 1;
  writetest::Create(env_, kPath, spec, {{FieldValue::Integer(1), FieldValue::Text("a")}});
  table_ = writetest::OpenWritable(env_, kPath);
  ASSERT_NE(table_, nullptr);
  ASSERT_EQ(table_->header().auto_increment, 1u);
  ASSERT_TRUE(Insert({FieldValue::Null(), FieldValue::Text("b")}).ok());
  ASSERT_TRUE(Insert({FieldValue::Integer(10), FieldValue::Text("c")}).ok());
  ASSERT_TRUE(Insert({FieldValue::Null(), FieldValue::Text("d")}).ok());
  std::vector<int64_t> numbers;
  for (const Row& row : writetest::ReadRows(env_, kPath)) numbers.push_back(row[0].integer());
  EXPECT_EQ(numbers, (std::vector<int64_t>{1, 2, 10, 11}));
  EXPECT_EQ(px::LoadLe32(writetest::Snapshot(env_, kPath).db->data() + 0x49), 11u);
  ExpectSound();
}

TEST_F(TableWritingTest, UnkeyedTablesAppendAndFindRecordsByTheirBytes) {
  px::TableSpec spec = SmallBlocks();
  spec.key_field_count = 0;
  writetest::Create(env_, kPath, spec, Rows(Range(0, 12)));
  table_ = writetest::OpenWritable(env_, kPath);
  ASSERT_NE(table_, nullptr);
  auto appended = Insert(R(Key(0)));  // no key: the same values again are fine
  ASSERT_TRUE(appended.ok()) << appended.status().message();
  EXPECT_EQ(*appended, 12u);
  // Named by bytes and ordinal; a wrong ordinal still finds the record.
  ASSERT_TRUE(table_->Delete(2, writetest::Encode(*table_, R(Key(2)))).ok());
  ASSERT_TRUE(table_->Delete(0, writetest::Encode(*table_, R(Key(5)))).ok());
  auto updated = table_->Update(0, writetest::Encode(*table_, R(Key(0))),
                                writetest::Encode(*table_, R(Key(0), "y")));
  ASSERT_TRUE(updated.ok());
  EXPECT_EQ(*updated, 0u);
  EXPECT_EQ(table_->Delete(0, writetest::Encode(*table_, R(Key(77)))).code(),
            StatusCode::kRecordNotFound);
  std::vector<std::string> expected = {Key(0), Key(1), Key(3), Key(4)};
  for (int k : Range(6, 12)) expected.push_back(Key(k));
  expected.push_back(Key(0));
  EXPECT_EQ(Names(env_, kPath), expected);
  EXPECT_EQ(writetest::ReadRows(env_, kPath)[0], R(Key(0), "y"));
  ExpectSound();
}

TEST_F(TableWritingTest, EncryptedTablesAreWrittenEncrypted) {
  px::TableSpec spec = SmallBlocks();
  spec.password = "geheim";
  Make(Range(0, 20, 2), spec);
  for (int k : {5, 1, 21, 3}) ASSERT_TRUE(Insert(R(Key(k))).ok());
  ASSERT_TRUE(Delete(0).ok());
  // No plain key text anywhere in the files.
  const writetest::Files files = writetest::Snapshot(env_, kPath);
  const std::string db(files.db->begin(), files.db->end());
  EXPECT_EQ(db.find("K0005"), std::string::npos);
  px::OpenOptions options;
  options.password = "geheim";
  auto reread = px::Table::Open(env_, kPath, options);
  ASSERT_TRUE(reread.ok()) << reread.status().message();
  std::vector<std::string> names;
  std::vector<FieldValue> values;
  for (uint64_t i = 0; i < (*reread)->RecordCount(); ++i) {
    ASSERT_TRUE((*reread)->ReadValues(i, &values).ok());
    names.push_back(values[0].text());
  }
  EXPECT_EQ(names, KeyNames({1, 2, 3, 4, 5, 6, 8, 10, 12, 14, 16, 18, 21}));
  px::CheckOptions check;
  check.password = "geheim";
  auto findings = px::CheckTable(env_, kPath, check);
  ASSERT_TRUE(findings.ok());
  EXPECT_TRUE(findings->empty());
}

TEST_F(TableWritingTest, APostWritesOnlyWhatItChanges) {
  // 600 records: 60 data blocks, whose index needs two levels of 1 KiB
  // blocks (22 entries each).
  px::TableSpec spec = SmallBlocks();
  spec.index_block_size_kib = 1;
  writetest::Create(env_, kPath, spec, Rows(Range(0, 1200, 2)));
  writetest::RecordingEnv counting(env_);
  table_ = writetest::OpenWritable(counting, kPath);
  ASSERT_NE(table_, nullptr);
  ASSERT_EQ(table_->primary_index()->levels(), 2);
  ASSERT_TRUE(Delete(504).ok());  // makes room in the block of K500..K518
  const std::string px = px::CompanionFiles::FindOne(env_, kPath, ".px");
  const std::string val = px::CompanionFiles::FindOne(env_, kPath, ".val");
  struct Case {
    const char* what;
    std::function<px::Status()> post;
    int db, px, val;
  };
  const Case cases[] = {
      // Data block + header; leaf and root entry + header; never the .val.
      {"insert", [&] { return Insert(R(Key(505))).status(); }, 2, 3, 0},
      {"update in place",
       [&] {
         return table_
             ->Update(0, writetest::Encode(*table_, R(Key(700))),
                      writetest::Encode(*table_, R(Key(700), "y")))
             .status();
       },
       2, 1, 0},
      {"delete", [&] { return Delete(702); }, 2, 3, 0},
  };
  for (const Case& c : cases) {
    counting.writes.clear();
    px::Status status = c.post();
    ASSERT_TRUE(status.ok()) << c.what << ": " << status.message();
    EXPECT_EQ(counting.Count(kPath), c.db) << c.what;
    EXPECT_EQ(counting.Count(px), c.px) << c.what;
    EXPECT_EQ(counting.Count(val), c.val) << c.what;
  }
  ExpectSound();
}

TEST_F(TableWritingTest, NoIndexEntryCountsMoreThan32767Records) {
  // Four-byte records, 510 to a 2 KiB block, and 101 entries to a 1 KiB index
  // block: one lowest-level index block could stand for 51 000 records, but
  // its entry above can only say 32767. The creator closes index blocks
  // early; inserts must keep to the same limit.
  px::TableSpec spec;
  spec.block_size_kib = 2;
  spec.index_block_size_kib = 1;
  spec.fields = {Field("Nr", FieldType::kLong)};
  spec.key_field_count = 1;
  std::vector<Row> rows;
  for (int i = 1; i <= 40000; ++i) rows.push_back({FieldValue::Integer(2 * i)});
  writetest::Create(env_, kPath, spec, rows);
  table_ = writetest::OpenWritable(env_, kPath);
  ASSERT_NE(table_, nullptr);
  for (int i = 0; i < 400; ++i) {
    auto inserted = Insert({FieldValue::Integer(2 * i + 1)});
    ASSERT_TRUE(inserted.ok()) << inserted.status().message();
  }
  // Our reader refuses counts above 32767 and checks every sum.
  auto reread = px::Table::Open(env_, kPath, px::OpenOptions());
  ASSERT_TRUE(reread.ok()) << reread.status().message();
  EXPECT_EQ((*reread)->RecordCount(), 40400u);
  ExpectSound();
}

// Tables we must not change: each is refused with the engine's German text
// before anything is written.
struct RefusalCase {
  const char* name;
  std::function<void(MemoryEnv&)> spoil;  // applied to a sound table
  const char* words;                      // part of the message
  // Damage the checker reports is refused as damage, in the checker's words.
  StatusCode code = StatusCode::kUnsupported;
};

void PatchDb(MemoryEnv& env, size_t offset, const std::string& bytes) {
  Bytes db = *env.FileBytes(kPath);
  std::copy(bytes.begin(), bytes.end(), db.begin() + static_cast<ptrdiff_t>(offset));
  env.SetFile(kPath, db);
}

void ReplaceInDb(MemoryEnv& env, const std::string& from, const std::string& to) {
  Bytes db = *env.FileBytes(kPath);
  const std::string text(db.begin(), db.end());
  const size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos);
  PatchDb(env, at, to);
}

void PrintTo(const RefusalCase& c, std::ostream* os) {
  *os << c.name;
}

class RefusalTest : public TableWritingTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusalTest, RefusesBeforeWriting) {
  // Mixed case: "B" < "a" as bytes, "a" < "B" in a dictionary order.
  writetest::Create(env_, kPath, SmallBlocks(), {R("B"), R("a"), R("c")});
  GetParam().spoil(env_);
  const writetest::Files before = writetest::Snapshot(env_, kPath);
  table_ = writetest::OpenWritable(env_, kPath);
  ASSERT_NE(table_, nullptr);
  auto inserted = Insert(R("b"));
  ASSERT_FALSE(inserted.ok());
  EXPECT_EQ(inserted.status().code(), GetParam().code);
  EXPECT_NE(inserted.status().message().find(GetParam().words), std::string::npos)
      << inserted.status().message();
  EXPECT_EQ(writetest::Snapshot(env_, kPath), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusalTest,
    ::testing::Values(
        RefusalCase{"SecondaryIndex",
                    [](MemoryEnv& env) { env.SetFile("/t/LABELS.X02", Bytes(2048, 0)); },
                    "Sekundärindex 'LABELS.X02'"},
        RefusalCase{"ModifiedFlag", [](MemoryEnv& env) { PatchDb(env, 0x14, "\x01"); },
                    "muss neu aufgebaut werden", StatusCode::kCorrupt},
        RefusalCase{"MarkedForRebuilding", [](MemoryEnv& env) { PatchDb(env, 0x4F, "\x01"); },
                    "als neu aufzubauen markiert"},
        RefusalCase{"MaxBlocksApartFromBlocks",
                    [](MemoryEnv& env) { PatchDb(env, 0x3A, "\x07"); }, "(7) weicht von der bei",
                    StatusCode::kCorrupt},
        RefusalCase{"BlockNeitherInTheChainNorFree",
                    [](MemoryEnv& env) {
                      Bytes db = *env.FileBytes(kPath);
                      db.resize(db.size() + 1024);
                      env.SetFile(kPath, db);
                      PatchDb(env, 0x0C, "\x02");
                      PatchDb(env, 0x3A, "\x02");
                    },
                    "1 Block gehört weder zur Blockkette", StatusCode::kCorrupt},
        RefusalCase{"OrderOfAnotherCollation",
                    [](MemoryEnv& env) { ReplaceInDb(env, "DBWINUS0", "ANSIINTL"); },
                    "ist kleiner als der von Datensatz", StatusCode::kCorrupt},
        RefusalCase{"UnknownSortOrder",
                    [](MemoryEnv& env) { ReplaceInDb(env, "DBWINUS0", "QQWINUS0"); },
                    "Sortierfolge 'QQWINUS0' ist unbekannt"},
        RefusalCase{"NoPrimaryIndex",
                    [](MemoryEnv& env) { ASSERT_TRUE(env.Remove("/t/labels.px").ok()); },
                    "fehlt der Primärindex", StatusCode::kCorrupt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TableWritingTest, BlobValuesOutsideTheRecordAreNotWritten) {
  px::TableSpec spec;
  spec.fields = {Field("Name", FieldType::kAlpha, 10), Field("Notiz", FieldType::kMemo, 15)};
  spec.key_field_count = 1;
  Make({}, spec);
  // A memo that fits its 5-byte leader stays in the record.
  ASSERT_TRUE(Insert({FieldValue::Text("a"), FieldValue::Text("kurz")}).ok());
  // One whose reference points into the .mb would need the .mb.
  Bytes record = writetest::Encode(*table_, {FieldValue::Text("b"), FieldValue::Null()});
  const px::FieldDescriptor& memo = table_->header().fields[1];
  px::StoreLe32(record.data() + memo.offset + memo.length - 6, 500);  // length
  px::StoreLe32(record.data() + memo.offset + memo.length - 10, 0x1000 | 0xFF);
  auto inserted = table_->Insert(record);
  EXPECT_EQ(inserted.status().code(), StatusCode::kUnsupported);
  EXPECT_NE(inserted.status().message().find("'Notiz'"), std::string::npos);
  EXPECT_EQ(Names(env_, kPath), std::vector<std::string>{"a"});
}

TEST_F(TableWritingTest, ReadOnlyHandlesRefuseChanges) {
  writetest::Create(env_, kPath, SmallBlocks(), Rows(Range(0, 3)));
  auto table = px::Table::Open(env_, kPath, px::OpenOptions());
  ASSERT_TRUE(table.ok());
  const Bytes record = writetest::Encode(**table, R(Key(9)));
  EXPECT_EQ((*table)->Insert(record).status().code(), StatusCode::kReadOnly);
  px::Record fresh;
  EXPECT_EQ((*table)->LockRecord(0, writetest::Encode(**table, R(Key(0))), &fresh).code(),
            StatusCode::kReadOnly);
}

TEST_F(TableWritingTest, RecordsOfTheWrongSizeAreRefused) {
  Make(Range(0, 3));
  EXPECT_EQ(table_->Insert(Bytes(7, 1)).status().code(), StatusCode::kInvalidValue);
}

}  // namespace
