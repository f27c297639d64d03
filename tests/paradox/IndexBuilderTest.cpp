// The .PX builder on its own: trees of one to three levels read back by our
// reader entry for entry, the 16-bit limit of an entry's count, encrypted
// index files, refusals, and a rebuild from a table's chain.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/table/IndexBuilder.h"
#include "platform/paradox/table/PrimaryIndex.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/MemoryEnv.h"

namespace {

using px::FieldDescriptor;
using px::FieldType;
using px::IndexBuilder;
using px::IndexLayout;
using px::StatusCode;
using ::testing::ElementsAreArray;

// A table keyed on one Alpha field of `key_length` characters, as far as
// PrimaryIndex::Read needs to know it.
px::TableHeader KeyedHeader(uint8_t key_length) {
  px::TableHeader db;
  FieldDescriptor key;
  key.type = FieldType::kAlpha;
  key.size_byte = key_length;
  key.length = key_length;
  db.fields = {key};
  db.key_field_count = 1;
  return db;
}

IndexLayout Layout(const px::TableHeader& db, uint32_t block_size) {
  IndexLayout layout;
  layout.key_fields = db.fields;
  layout.block_size = block_size;
  layout.raw_table_name = "t.px";
  return layout;
}

std::vector<uint8_t> Key(size_t length, size_t n) {
  std::vector<uint8_t> key(length, 0);
  std::snprintf(reinterpret_cast<char*>(key.data()), length, "K%06zu", n);
  return key;
}

struct Built {
  px::Status status;
  std::optional<px::PrimaryIndex> index;
  uint8_t levels = 0;
  uint16_t blocks = 0;
};

// Builds an index of entries (block n + 1, counts[n]) into memory and reads it
// back with our reader.
Built Build(testsupport::MemoryEnv& env, const px::TableHeader& db, IndexLayout layout,
            const std::vector<uint32_t>& counts) {
  Built built;
  auto file = env.Open("d/t.px", px::OpenMode::kCreateExclusive);
  auto builder = IndexBuilder::Start(*file.value(), "d/t.px", std::move(layout));
  if (!builder.ok()) {
    built.status = builder.status();
    return built;
  }
  const size_t key_length = db.fields[0].length;
  for (size_t n = 0; n < counts.size() && built.status.ok(); ++n) {
    built.status = builder->Add(Key(key_length, n), static_cast<uint16_t>(n + 1), counts[n]);
  }
  if (built.status.ok()) built.status = builder->Finish();
  if (!built.status.ok()) return built;
  built.levels = builder->levels();
  built.blocks = builder->blocks();
  auto index = px::PrimaryIndex::Read(*file.value(), "d/t.px", db);
  if (!index.ok()) {
    built.status = index.status();
    return built;
  }
  built.index = std::move(index.value());
  return built;
}

TEST(IndexBuilderTest, TreesOfEveryHeightReadBackEntryForEntry) {
  // A50 keys in 1 KiB blocks: 18 entries a block.
  const px::TableHeader db = KeyedHeader(50);
  ASSERT_EQ(IndexBuilder::EntriesPerBlock(1024, 50), 18u);
  struct Case {
    size_t entries;
    uint32_t count;  // records of every data block
    uint8_t levels;
    uint16_t blocks;
  };
  const Case kCases[] = {
      {1, 5, 1, 1},
      {18, 5, 1, 1},        // one full block
      {19, 5, 2, 3},        // two lowest-level blocks and a root
      {18 * 18, 5, 2, 19},  // a full root
      {18 * 18 + 1, 5, 3, 19 + 2 + 1},
      // 20000 records a block: no two fit below one entry, so every
      // lowest-level block has one entry and the root takes the ten.
      {10, 20000, 2, 11},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::to_string(c.entries) + " entries of " + std::to_string(c.count));
    testsupport::MemoryEnv env;
    const std::vector<uint32_t> counts(c.entries, c.count);
    const Built built = Build(env, db, Layout(db, 1024), counts);
    ASSERT_TRUE(built.status.ok()) << built.status.message();
    EXPECT_EQ(built.levels, c.levels);
    EXPECT_EQ(built.blocks, c.blocks);
    const px::PrimaryIndex& index = *built.index;
    EXPECT_EQ(index.levels(), c.levels);
    EXPECT_EQ(index.file_blocks(), c.blocks);
    EXPECT_EQ(index.root_block(), c.blocks);  // written last
    ASSERT_EQ(index.leaf_entries().size(), c.entries);
    for (size_t n = 0; n < c.entries; ++n) {
      EXPECT_THAT(index.leaf_entries()[n].key, ElementsAreArray(Key(50, n)));
      EXPECT_EQ(index.leaf_entries()[n].data_block, n + 1);
      EXPECT_EQ(index.leaf_entries()[n].record_count, c.count);
    }
    const auto& header = index.raw_header();
    EXPECT_EQ(px::LoadLe32(header.data() + 0x06), index.entry_count());
    EXPECT_EQ(px::LoadLe16(header.data() + 0x00), 56);  // key + three shorts
    EXPECT_EQ(header[0x05], 1);
  }
}

TEST(IndexBuilderTest, EmptyTableGivesAHeaderWithoutTree) {
  testsupport::MemoryEnv env;
  const px::TableHeader db = KeyedHeader(10);
  const Built built = Build(env, db, Layout(db, 2048), {});
  ASSERT_TRUE(built.status.ok()) << built.status.message();
  EXPECT_EQ(built.index->levels(), 0);
  EXPECT_EQ(built.index->file_blocks(), 0);
  EXPECT_EQ(built.index->root_block(), 1);  // as BDE leaves it
  EXPECT_EQ(env.FileBytes("d/t.px")->size(), px::IndexHeader::kNewHeaderSize);
}

// Below the root no entry may cover more than 32767 records. When a level's
// entries are so large that no block below the root can take two, the tree
// cannot narrow and the table is refused.
TEST(IndexBuilderTest, TooManyRecordsForSixteenBitCountsAreRefused) {
  const px::TableHeader db = KeyedHeader(255);  // 3 entries a 1 KiB block
  ASSERT_EQ(IndexBuilder::EntriesPerBlock(1024, 255), 3u);
  {
    testsupport::MemoryEnv env;
    const Built built = Build(env, db, Layout(db, 1024), {20000, 20000, 20000});
    EXPECT_TRUE(built.status.ok()) << built.status.message();  // the root alone holds them
  }
  testsupport::MemoryEnv env;
  const Built built = Build(env, db, Layout(db, 1024), {20000, 20000, 20000, 20000});
  EXPECT_EQ(built.status.code(), StatusCode::kUnsupported);
  EXPECT_NE(built.status.message().find("d/t.px"), std::string::npos);
}

TEST(IndexBuilderTest, WhatNoIndexCanHoldIsRefused) {
  testsupport::MemoryEnv env;
  auto file = env.Open("d/t.px", px::OpenMode::kCreateExclusive);
  const px::TableHeader wide = KeyedHeader(255);
  IndexLayout layout = Layout(wide, 1024);
  layout.key_fields.push_back(wide.fields[0]);  // 510 bytes: one entry a block
  EXPECT_EQ(IndexBuilder::Start(*file.value(), "d/t.px", layout).status().code(),
            StatusCode::kInvalidValue);
  EXPECT_EQ(IndexBuilder::BlockSizeFor(510, 1024), 2048u);
  EXPECT_EQ(IndexBuilder::BlockSizeFor(20000, 1024), 0u);

  const px::TableHeader db = KeyedHeader(10);
  auto builder = IndexBuilder::Start(*file.value(), "d/t.px", Layout(db, 1024));
  ASSERT_TRUE(builder.ok());
  EXPECT_EQ(builder->Add(Key(10, 1), 1, 32768).code(), StatusCode::kInvalidValue);
  EXPECT_EQ(builder->Add(Key(10, 1), 0, 1).code(), StatusCode::kInvalidValue);
  EXPECT_EQ(builder->Add(std::vector<uint8_t>(3, 'x'), 1, 1).code(), StatusCode::kInvalidValue);
  EXPECT_TRUE(builder->Add(Key(10, 1), 1, 1).ok());
  EXPECT_TRUE(builder->Finish().ok());
  EXPECT_FALSE(builder->Add(Key(10, 2), 2, 1).ok());
  EXPECT_FALSE(builder->Finish().ok());
}

TEST(IndexBuilderTest, EncryptedIndexReadsBackWithItsOwnKey) {
  testsupport::MemoryEnv env;
  const px::TableHeader db = KeyedHeader(20);
  IndexLayout layout = Layout(db, 1024);
  layout.encryption_key = 0x0A25E09A;
  const Built built = Build(env, db, layout, std::vector<uint32_t>(100, 7));
  ASSERT_TRUE(built.status.ok()) << built.status.message();
  EXPECT_EQ(built.index->leaf_entries().size(), 100u);
  EXPECT_THAT(built.index->leaf_entries()[42].key, ElementsAreArray(Key(20, 42)));
  const auto bytes = env.FileBytes("d/t.px").value();
  EXPECT_EQ(px::LoadLe32(bytes.data() + 0x25), 0x0A25E09Au);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("K000042"), std::string::npos);
}

// The write side rebuilds a table's .PX from its chain; for a table in key
// order that gives back the file the bulk load wrote. Blocks without records
// get no entry.
TEST(IndexBuilderTest, RebuildFromAChainGivesTheSameIndex) {
  testsupport::MemoryEnv env;
  px::TableSpec t;
  t.block_size_kib = 1;
  t.index_block_size_kib = 1;
  t.fields = {px::FieldDefinition{"Name", FieldType::kAlpha, 60, false, {}}};
  t.key_field_count = 1;
  class Names : public px::RecordSource {
   public:
    px::StatusOr<bool> Next(std::vector<px::FieldValue>* values) override {
      if (n_ == 4000) return false;  // 250 data blocks
      *values = {
          px::FieldValue::Text(std::string(reinterpret_cast<const char*>(Key(60, n_++).data())))};
      return true;
    }

   private:
    size_t n_ = 0;
  } names;
  ASSERT_TRUE(px::CreateTable(env, "d/t.db", t, &names).ok());
  auto opened = px::Table::Open(env, "d/t.db", {});
  ASSERT_TRUE(opened.ok()) << opened.status().message();
  const px::Table& table = *opened.value();
  ASSERT_EQ(table.primary_index()->levels(), 3);

  IndexLayout layout;
  layout.key_fields = {table.header().fields[0]};
  layout.block_size = table.primary_index()->block_size();
  layout.version_id = table.header().version_id;
  layout.sort_order_id = table.header().sort_order_id;
  layout.sync_counter = table.header().change_count1;
  layout.raw_table_name = "t.PX";
  px::BlockChain chain = table.chain();
  chain.InsertEmpty(5, 999);
  auto file = env.Open("d/again.px", px::OpenMode::kCreateExclusive);
  auto builder = IndexBuilder::Start(*file.value(), "d/again.px", layout);
  ASSERT_TRUE(builder.ok());
  ASSERT_TRUE(builder->AddChain(chain).ok());
  ASSERT_TRUE(builder->Finish().ok());
  EXPECT_EQ(env.FileBytes("d/again.px"), env.FileBytes("d/t.px"));
}

}  // namespace
