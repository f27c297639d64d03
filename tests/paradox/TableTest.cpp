// Behaviour of an open table, checked on real files against facts established
// independently of our engine (the corpus MANIFEST, pxinfo.py, pxlib).

#include "platform/paradox/table/Table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/paradox/base/Crc32.h"
#include "platform/paradox/env/ReadAheadFile.h"
#include "platform/paradox/text/CodePage.h"
#include "tests/paradox/FieldValuePrinter.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace px {
namespace {

const std::string kDriver = "paradoxdriver/src/test/resources/";

std::string Corpus(const std::string& relative) {
  return (testsupport::CorpusDir() / relative).string();
}

std::unique_ptr<Table> OpenOrDie(Env& env, const std::string& path, OpenOptions options = {}) {
  auto table = Table::Open(env, path, options);
  EXPECT_TRUE(table.ok()) << table.status().message();
  return table.ok() ? std::move(table.value()) : nullptr;
}

std::unique_ptr<Table> OpenCorpus(const std::string& relative) {
  return OpenOrDie(*Env::Default(), Corpus(relative));
}

std::vector<uint16_t> ChainNumbers(const Table& table) {
  std::vector<uint16_t> numbers;
  for (const ChainBlock& b : table.chain()) numbers.push_back(b.number);
  return numbers;
}

TEST(TableTest, ReadsHeaderAndSchema) {
  SKIP_WITHOUT_CORPUS();
  auto customer = OpenCorpus(kDriver + "db/CUSTOMER.DB");
  ASSERT_TRUE(customer);
  EXPECT_EQ(customer->level(), TableLevel::k7);
  EXPECT_EQ(customer->block_size(), 2048u);
  EXPECT_EQ(customer->code_page().number(), 1252);
  EXPECT_EQ(customer->sort_order_name(), "ANSII850");
  EXPECT_EQ(customer->key_field_count(), 1u);
  EXPECT_EQ(customer->RecordCount(), 20u);
  ASSERT_EQ(customer->fields().size(), 10u);
  EXPECT_EQ(customer->fields()[0].name, "CustNo");
  EXPECT_EQ(customer->fields()[0].type, FieldType::kAutoIncrement);
  EXPECT_EQ(customer->fields()[8].type, FieldType::kMemo);
  EXPECT_EQ(customer->fields()[8].size_byte, 110);
  EXPECT_FALSE(customer->encrypted());
  EXPECT_FALSE(customer->companions().blobs.empty());

  // Level 3.0: exact header size, no code page (437 assumed), no driver name.
  auto films = OpenCorpus(kDriver + "mtdemo/FILMS.DB");
  ASSERT_TRUE(films);
  EXPECT_EQ(films->level(), TableLevel::k3_0);
  EXPECT_EQ(films->header().header_size, 305);
  EXPECT_EQ(films->code_page().number(), 437);
  EXPECT_FALSE(films->header().code_page_in_header);
  EXPECT_EQ(films->sort_order_name(), "");

  // 92 fields, a 4 KiB header, accented field names in code page 437.
  auto membre = OpenCorpus("paradoxReader/src/test/resources/examples/MEMBRE.DB");
  ASSERT_TRUE(membre);
  EXPECT_EQ(membre->fields().size(), 92u);
  EXPECT_EQ(membre->header().header_size, 4096);
  EXPECT_EQ(membre->block_size(), 16384u);
  EXPECT_EQ(membre->sort_order_name(), "intl");
  // The restructured table keeps field numbers that are not 1..n.
  bool renumbered = false;
  for (size_t i = 0; i < membre->header().fields.size(); ++i) {
    renumbered |= membre->header().fields[i].field_number != i + 1;
  }
  EXPECT_TRUE(renumbered);
}

TEST(TableTest, RecordsFollowTheChainNotTheFileOrder) {
  SKIP_WITHOUT_CORPUS();
  // Chain orders as the MANIFEST lists them.
  auto pcl = OpenCorpus("paradoxReader/src/test/resources/PCLDATA/PCL.DB");
  ASSERT_TRUE(pcl);
  const auto pcl_chain = ChainNumbers(*pcl);
  ASSERT_GE(pcl_chain.size(), 6u);
  EXPECT_EQ(std::vector<uint16_t>(pcl_chain.begin(), pcl_chain.begin() + 6),
            (std::vector<uint16_t>{1, 2, 3, 4, 34, 5}));

  auto items = OpenCorpus(
      "onyx/onyx-modules/jade/instrument-parent/interface-gripstrength-jtech/src/test/resources/"
      "db/ZListItem.DB");
  ASSERT_TRUE(items);
  EXPECT_EQ(ChainNumbers(*items),
            (std::vector<uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 13}));
  // A keyed table read in chain order comes out in key order: the two Long
  // key fields compare bytewise in their flipped form.
  std::vector<uint8_t> previous;
  for (uint64_t r = 0; r < items->RecordCount(); ++r) {
    Record record;
    ASSERT_TRUE(items->ReadRecord(r, &record).ok());
    const std::vector<uint8_t> key(record.bytes.begin(), record.bytes.begin() + 8);
    EXPECT_LT(previous, key) << r;
    previous = key;
  }
}

TEST(TableTest, RandomAccessMatchesAScanThatReadsEachBlockOnce) {
  SKIP_WITHOUT_CORPUS();
  // ZIPCODES: 43 185 records in 686 blocks, a two-level index, and a file that
  // ends inside its last block.
  testsupport::MemoryEnv env;
  for (const char* ext : {".DB", ".PX", ".VAL"}) {
    ASSERT_TRUE(env.CopyFromDisk(Corpus(kDriver + "areas/ZIPCODES") + ext,
                                 std::string("z/ZIPCODES") + ext));
  }
  auto table = OpenOrDie(env, "z/ZIPCODES.DB");
  ASSERT_TRUE(table);
  ASSERT_EQ(table->RecordCount(), 43185u);
  ASSERT_NE(table->primary_index(), nullptr);
  EXPECT_EQ(table->primary_index()->levels(), 2);
  EXPECT_EQ(table->primary_index()->root_block(), 3);
  EXPECT_EQ(table->primary_index()->leaf_entries().size(), 686u);
  // The open reads the .PX through a window, not block by block.
  const size_t px_size = env.FileBytes("z/ZIPCODES.PX")->size();
  EXPECT_EQ(env.ReadCalls("z/ZIPCODES.PX"),
            (px_size + ReadAheadFile::kWindow - 1) / ReadAheadFile::kWindow);

  const uint64_t reads_before = env.ReadCalls("z/ZIPCODES.DB");
  std::vector<std::vector<uint8_t>> all;
  Record record;
  for (uint64_t r = 0; r < table->RecordCount(); ++r) {
    ASSERT_TRUE(table->ReadRecord(r, &record).ok());
    all.push_back(record.bytes);
  }
  // Its blocks lie in chain order in the file: the scan reads the first one
  // alone and then 64 KiB at a time (BlockCacheTest has the rules).
  for (size_t i = 0; i < table->chain().size(); ++i) ASSERT_EQ(table->chain()[i].number, i + 1);
  const uint64_t blocks_per_read = BlockCache::kMaxBytes / table->block_size();
  EXPECT_EQ(env.ReadCalls("z/ZIPCODES.DB") - reads_before,
            1 + (686u - 1 + blocks_per_read - 1) / blocks_per_read);

  for (uint64_t r : {uint64_t{43184}, uint64_t{0}, uint64_t{63}, uint64_t{62}, uint64_t{20000},
                     uint64_t{43155}, uint64_t{1}}) {
    ASSERT_TRUE(table->ReadRecord(r, &record).ok());
    EXPECT_EQ(record.bytes, all[r]) << r;
    EXPECT_EQ(record.ordinal, r);
  }
  // The last record lies in the partial block and is a real zip code.
  ASSERT_TRUE(table->ReadRecord(43184, &record).ok());
  auto zip = table->Value(record, 0);
  ASSERT_TRUE(zip.ok());
  EXPECT_EQ(zip->text().size(), 5u);

  const Status past_end = table->ReadRecord(43185, &record);
  EXPECT_EQ(past_end.code(), StatusCode::kRecordNotFound);
}

TEST(TableTest, FreeBlocksAndEmptyTables) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    std::string table;
    std::vector<uint16_t> free;
  };
  for (const Case& c :
       {Case{kDriver + "mtdemo/FILMS.DB", {5}}, Case{kDriver + "mtdemo/RENTAL.DB", {18}},
        Case{"Rparadox/inst/extdata/biolife.db", {4}}}) {
    auto table = OpenCorpus(c.table);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->free_blocks(), c.free) << c.table;
  }
  // Keyed and empty: no blocks, an index without a tree.
  auto empty = OpenCorpus(kDriver + "joins/fk1.db");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->RecordCount(), 0u);
  EXPECT_TRUE(empty->chain().empty());
  ASSERT_NE(empty->primary_index(), nullptr);
  EXPECT_EQ(empty->primary_index()->levels(), 0);
  // No records, but one empty block left in the chain.
  auto sustained = OpenCorpus(
      "onyx/onyx-modules/jade/instrument-parent/interface-gripstrength-jtech/src/test/resources/"
      "db/ZSustainedTest.DB");
  ASSERT_TRUE(sustained);
  EXPECT_EQ(sustained->RecordCount(), 0u);
  ASSERT_EQ(sustained->chain().size(), 1u);
  EXPECT_EQ(sustained->chain()[0].record_count, 0u);
}

TEST(TableTest, ValidityChecksGiveRequiredFieldsAndDefaults) {
  SKIP_WITHOUT_CORPUS();
  auto logical = OpenCorpus(kDriver + "fields/logical.db");  // required, default true
  ASSERT_TRUE(logical);
  EXPECT_TRUE(logical->fields()[0].required);
  EXPECT_EQ(logical->fields()[0].default_value, FieldValue::Logical(true));

  auto c = OpenCorpus(kDriver + "joins/C.DB");  // fields 1 and 2 required, 3 not
  ASSERT_TRUE(c);
  EXPECT_TRUE(c->fields()[0].required);
  EXPECT_TRUE(c->fields()[1].required);
  EXPECT_FALSE(c->fields()[2].required);
  EXPECT_TRUE(c->fields()[2].default_value.is_null());

  auto secondary = OpenCorpus(kDriver + "joins/secondary.db");
  ASSERT_TRUE(secondary);
  EXPECT_EQ(secondary->validity_checks()->fields()[0].lookup_table, "primary.DB");

  // A level-3 .VAL: pictures only.
  auto customer = OpenCorpus(kDriver + "mtdemo/CUSTOMER.DB");
  ASSERT_TRUE(customer);
  ASSERT_NE(customer->validity_checks(), nullptr);
  EXPECT_EQ(customer->validity_checks()->fields()[6].picture, "#####[-####]");
  EXPECT_FALSE(customer->fields()[0].required);

  // DECIMAL.VAL belongs to an older structure (its counter differs): ignored.
  auto decimal = OpenCorpus(kDriver + "db/DECIMAL.DB");
  ASSERT_TRUE(decimal);
  ASSERT_NE(decimal->validity_checks(), nullptr);
  EXPECT_TRUE(decimal->validity_checks()->stale());
  EXPECT_FALSE(decimal->fields()[0].required);
}

TEST(TableTest, BlobValuesComeFromTheBlobFile) {
  SKIP_WITHOUT_CORPUS();
  // Lengths and CRC-32s from a separate reading of the .MB files; pictures
  // checked by their own BMP size field.
  struct Case {
    std::string table;
    uint64_t record;
    size_t field;
    size_t length;
    uint32_t crc;
  };
  const Case cases[] = {
      {kDriver + "db/HERCULES.DB", 0, 1, 62, 0x53841093},       // fits the leader: no .MB
      {kDriver + "db/HERCULES.DB", 1, 1, 106, 0x67faf370},      // slot 63 of a shared block
      {kDriver + "db/HERCULES.DB", 3, 1, 347, 0x8d3ef71e},      // slot 62
      {kDriver + "fields/graphic.db", 1, 1, 9618, 0xf3cf9411},  // block of its own
      {"Rparadox/inst/extdata/TypSammlung.DB", 2, 9, 40, 0x7165a91a},
  };
  for (const Case& c : cases) {
    auto table = OpenCorpus(c.table);
    ASSERT_TRUE(table);
    Record record;
    ASSERT_TRUE(table->ReadRecord(c.record, &record).ok());
    auto value = table->Value(record, c.field);
    ASSERT_TRUE(value.ok()) << value.status().message();
    std::vector<uint8_t> bytes;
    if (value->kind() == FieldValue::Kind::kText) {
      auto stored = table->code_page().FromUtf8(value->text());
      ASSERT_TRUE(stored);
      bytes.assign(stored->begin(), stored->end());
    } else {
      bytes = value->bytes();
    }
    EXPECT_EQ(bytes.size(), c.length) << c.table;
    EXPECT_EQ(Crc32(bytes), c.crc) << c.table;
    if (table->fields()[c.field].type == FieldType::kGraphic) {
      ASSERT_GE(bytes.size(), 6u);
      EXPECT_EQ(bytes[0], 'B');
      EXPECT_EQ(bytes[1], 'M');
      EXPECT_EQ(bytes[2] | bytes[3] << 8 | bytes[4] << 16 | bytes[5] << 24, c.length);
    }
  }
}

TEST(TableTest, FindsCompanionsWhateverTheirCase) {
  SKIP_WITHOUT_CORPUS();
  testsupport::MemoryEnv env;
  const std::string base = Corpus(kDriver + "db/CUSTOMER");
  ASSERT_TRUE(env.CopyFromDisk(base + ".DB", "k/Kunden.db"));
  ASSERT_TRUE(env.CopyFromDisk(base + ".PX", "k/KUNDEN.pX"));
  ASSERT_TRUE(env.CopyFromDisk(base + ".MB", "k/kunden.MB"));
  ASSERT_TRUE(env.CopyFromDisk(base + ".MB", "other/Kunden.mb"));  // another directory
  auto table = OpenOrDie(env, "k/Kunden.db");
  ASSERT_TRUE(table);
  EXPECT_EQ(table->companions().primary_index, "k/KUNDEN.pX");
  EXPECT_EQ(table->companions().blobs, "k/kunden.MB");
  EXPECT_EQ(table->companions().validity_checks, "");
  EXPECT_NE(table->primary_index(), nullptr);
}

TEST(TableTest, WritingIsRefusedForReadOnlyFiles) {
  SKIP_WITHOUT_CORPUS();
  testsupport::MemoryEnv env;
  ASSERT_TRUE(env.CopyFromDisk(Corpus(kDriver + "fields/time.db"), "t/time.db"));
  env.SetWritable("t/time.db", false);
  OpenOptions options;
  options.read_only = false;
  auto refused = Table::Open(env, "t/time.db", options);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.status().code(), StatusCode::kReadOnly);
  EXPECT_NE(refused.status().message().find("t/time.db"), std::string::npos);
  EXPECT_TRUE(Table::Open(env, "t/time.db", {}).ok());  // reading is fine

  auto missing = Table::Open(env, "t/nicht-da.db", {});
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.status().code(), StatusCode::kFileNotFound);
  EXPECT_NE(missing.status().message().find("nicht-da.db"), std::string::npos);
}

}  // namespace
}  // namespace px
