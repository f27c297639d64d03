// One rule for damage: for each kind of damage the checker reports, the
// write side refuses the table with one of the checker's own lines, and for
// what the checker only notes (no damage) a post goes through.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

using px::FieldType;
using px::FieldValue;
using px::FindingKind;
using testsupport::MemoryEnv;
using writetest::Bytes;
using writetest::Row;

// The in-memory tests build a small table at these paths, damage one of its files, run the checker
// and only then let the engine open the table and post to it or read it. The corpus test patches
// copies of real tables on disk and goes the other way round, engine first and checker second.
// Both sides meet in the message text: a refusal has to equal, word for word, the message of one
// of the checker's findings.
const std::string kDb = "/d/t.db";
const std::string kPx = "/d/t.px";
const std::string kVal = "/d/t.val";
const std::string kMb = "/d/t.mb";

px::TableSpec Spec() {
  px::TableSpec spec;
  // Small blocks spread few rows over several blocks. A record takes 20 + 40 + 11 = 71 bytes and a
  // block has 1024 - 6 = 1018 for records, so at most 14 fit and the 59 rows of the parameterised
  // test need at least five blocks.
  spec.block_size_kib = 1;
  spec.index_block_size_kib = 1;
  // The damage cases below count on these widths: the 20-byte key leads each index entry, and the
  // memo starts 20 + 40 bytes into a record. Changing a size or the order here means changing
  // those offsets too.
  spec.fields = {writetest::Field("Name", FieldType::kAlpha, 20),
                 writetest::Field("Text", FieldType::kAlpha, 40),
                 writetest::Field("Notiz", FieldType::kMemo, 11)};
  spec.fields[1].default_value = FieldValue::Text("neu");  // a .val
  spec.key_field_count = 1;
  return spec;
}

// Where a data block's records start in the .db.
size_t BlockStart(const Bytes& db, uint16_t block) {
  // Blocks are numbered from 1, and block 1 follows the header directly. With a 2048-byte header
  // and 1 KiB blocks, block 3 starts at 2048 + 2 * 1024 = 4096. Block 0 must not be passed, as the
  // unsigned subtraction would wrap.
  return px::LoadLe16(db.data() + 0x02) + size_t{block - 1u} * db[0x05] * 1024u;
}

size_t RecordAt(const Bytes& db, uint16_t block, uint32_t slot) {
  // Slots count from 0, and the 6 skips the block's own header in front of its records. The slot
  // is not checked against the number of records in the block.
  return BlockStart(db, block) + 6 + size_t{slot} * px::LoadLe16(db.data());
}

struct DamageCase {
  const char* name;
  // Runs on a freshly created table that the checker has no findings for.
  std::function<void(MemoryEnv&)> damage;
  // This kind must be among the findings, but others may come with it.
  FindingKind kind;
  bool is_damage;
};

void Patch(MemoryEnv& env, const std::string& path, const std::function<void(Bytes&)>& change) {
  // The file has to exist, since the result is dereferenced unchecked. The change works on a copy
  // that replaces the whole file afterwards, so it may also resize it.
  Bytes bytes = *env.FileBytes(path);
  change(bytes);
  env.SetFile(path, bytes);
}

// The order matters: ACutMbFailsTheDumpWithTheCheckersWords picks the blob case by its index, 7.
// New cases belong at the end, or that index has to move with them.
const DamageCase kCases[] = {
    {"MaxBlocksOfTheTable",
     [](MemoryEnv& env) { Patch(env, kDb, [](Bytes& b) { ++b[0x3A]; }); },
     FindingKind::kMaxBlocks, true},
    {"MaxBlocksOfTheIndex",
     [](MemoryEnv& env) { Patch(env, kPx, [](Bytes& b) { ++b[0x3A]; }); },
     FindingKind::kIndexHeader, true},
    {"IndexEntryThirdField",
     [](MemoryEnv& env) {
       Patch(env, kPx, [](Bytes& b) {
         // The root's first entry: key (20 bytes), block, count, third.
         const size_t entry = px::LoadLe16(b.data() + 0x02) +
                              size_t{px::LoadLe16(b.data() + 0x1E) - 1u} * b[0x05] * 1024u + 6;
         // Block, count and third field take two bytes each after the key, so +5 is the second
         // byte of the third field.
         b[entry + 20 + 5] = 1;
       });
     },
     FindingKind::kIndexTree, true},
    {"KeysOutOfOrderInAnUntouchedBlock",
     [](MemoryEnv& env) {
       Patch(env, kDb, [](Bytes& b) {
         // The second and third record of the last block change places; its
         // first key, which the index holds, stays.
         const uint16_t last = px::LoadLe16(b.data() + 0x10);
         const size_t size = px::LoadLe16(b.data());
         // This needs at least three records in the last block. Slot 0 is left alone so that the
         // index still agrees with the block and only the order inside it is wrong.
         std::swap_ranges(b.begin() + RecordAt(b, last, 1), b.begin() + RecordAt(b, last, 1) + size,
                          b.begin() + RecordAt(b, last, 2));
       });
     },
     FindingKind::kKeyOrder, true},
    {"RebuildFlag",
     [](MemoryEnv& env) { Patch(env, kDb, [](Bytes& b) { b[0x14] = 1; }); },
     FindingKind::kRebuildRequired, true},
    {"LostBlock",
     [](MemoryEnv& env) {
       Patch(env, kDb, [](Bytes& b) {
         // One more block in the file that neither chain nor free list holds.
         const size_t block_size = b[0x05] * 1024u;
         b.resize(b.size() + block_size, 0);
         // The block counts in the header grow along with the file. Otherwise the case would also
         // be one of a wrong file size or of wrong maximum blocks, which has its own case above.
         px::StoreLe16(b.data() + 0x0C, px::LoadLe16(b.data() + 0x0C) + 1);
         px::StoreLe16(b.data() + 0x3A, px::LoadLe16(b.data() + 0x3A) + 1);
       });
     },
     FindingKind::kLostBlock, true},
    {"IndexMissing", [](MemoryEnv& env) { ASSERT_TRUE(env.Remove(kPx).ok()); },
     FindingKind::kIndexMissing, true},
    {"BlobBeyondTheCutMb",
     [](MemoryEnv& env) {
       Patch(env, kDb, [](Bytes& b) {
         // A memo of 50 bytes in a .MB block at 4096, which the .MB (its
         // header block only) does not have.
         const size_t field = RecordAt(b, px::LoadLe16(b.data() + 0x0E), 3) + 20 + 40;
         // Byte 0 of the field is skipped: the blob's offset is at +1 and its length at +5.
         // Without its low byte, 0x10FF gives 0x1000, the 4096 named above.
         px::StoreLe32(b.data() + field + 1, 0x10FF);
         px::StoreLe32(b.data() + field + 5, 50);
       });
     },
     FindingKind::kBlobDamaged, true},
    {"StaleValidityChecks",
     [](MemoryEnv& env) { Patch(env, kVal, [](Bytes& b) { ++b[0]; }); },
     FindingKind::kValidityStale, false},
};

class DamageAgreementTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamageAgreementTest, WriterRefusesWhatTheCheckerCallsDamagedInItsWords) {
  const DamageCase& c = GetParam();
  MemoryEnv env;
  std::vector<Row> rows;
  // Even keys from 2 to 118 make 59 rows and leave key 1 free for the post below.
  for (int k = 2; k < 120; k += 2) rows.push_back({FieldValue::Text(writetest::Key(k)),
                                                   FieldValue::Text("x"), FieldValue::Null()});
  writetest::Create(env, kDb, Spec(), rows);
  // With no findings before the damage, whatever the checker reports later comes from the damage.
  ASSERT_EQ(writetest::Findings(env, kDb), "");
  // A failed ASSERT inside a damage function returns from that function only, and the test goes
  // on.
  c.damage(env);

  auto findings = px::CheckTable(env, kDb, {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  std::vector<std::string> damage;
  bool found = false;
  for (const px::Finding& f : *findings) {
    found = found || f.kind == c.kind;
    if (px::IsDamage(f.kind)) damage.push_back(f.message);
  }
  ASSERT_TRUE(found) << writetest::Findings(env, kDb);
  EXPECT_EQ(damage.empty(), !c.is_damage) << writetest::Findings(env, kDb);

  // A new first key: the post touches the first block only.
  px::OpenOptions options;
  options.read_only = false;
  px::Status posted;
  auto table = px::Table::Open(env, kDb, options);
  // The writer may refuse at the open or at the insert, and either status counts as its answer.
  if (table.ok()) {
    posted = (*table)->Insert(writetest::Encode(
                                  **table, {FieldValue::Text(writetest::Key(1)),
                                            FieldValue::Text("y"), FieldValue::Null()}))
                 .status();
  } else {
    posted = table.status();
  }
  if (!c.is_damage) {
    EXPECT_TRUE(posted.ok()) << posted.message();
    return;
  }
  ASSERT_FALSE(posted.ok()) << "the write side accepted a table the checker calls damaged";
  // One kind of damage can lead to several findings, so the writer may use the message of any that
  // count as damage, not just the one of the expected kind.
  EXPECT_NE(std::find(damage.begin(), damage.end(), posted.message()), damage.end())
      << "writer: " << posted.message() << "\nchecker:\n" << writetest::Findings(env, kDb);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamageAgreementTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DamageAgreementTest, ACutMbFailsTheDumpWithTheCheckersWords) {
  MemoryEnv env;
  std::vector<Row> rows;
  for (int k = 2; k < 20; k += 2) rows.push_back({FieldValue::Text(writetest::Key(k)),
                                                  FieldValue::Text("x"), FieldValue::Null()});
  writetest::Create(env, kDb, Spec(), rows);
  // Damages the fourth record of the first block, so the table needs at least four rows; this one
  // has nine.
  kCases[7].damage(env);
  auto findings = px::CheckTable(env, kDb, {});
  ASSERT_TRUE(findings.ok());
  ASSERT_EQ(findings->size(), 1u) << writetest::Findings(env, kDb);
  auto table = px::Table::Open(env, kDb, {});
  ASSERT_TRUE(table.ok()) << table.status().message();
  std::vector<FieldValue> values;
  px::Status read;
  // The open succeeds despite the damage, and it shows only when the memo is fetched. Records 0 to
  // 2 have null memos and read well, then record 3 stops the loop with the status compared below.
  for (uint64_t r = 0; r < (*table)->RecordCount() && read.ok(); ++r) {
    read = (*table)->ReadValues(r, &values);
  }
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.message(), findings->front().message);
}

// Real tables with one or two bytes changed. Whatever the engine refuses
// on them (reading every value, or a post) the checker reports as damage,
// in the engine's words.
struct CorpusDamage {
  const char* name;
  const char* folder;  // in the corpus
  const char* table;
  // Must have the same stem as the table, in the same case, or it is not copied for the test. It
  // may be the table itself.
  const char* patched;
  size_t offset;
  std::vector<uint8_t> bytes;
};

class CorpusDamageTest : public ::testing::TestWithParam<CorpusDamage> {};

TEST_P(CorpusDamageTest, WhatTheEngineRefusesTheCheckerReportsInItsWords) {
  SKIP_WITHOUT_CORPUS();
  const CorpusDamage& c = GetParam();
  testsupport::TempDir dir;
  const std::filesystem::path from = testsupport::CorpusDir() / c.folder;
  const std::string stem = std::filesystem::path(c.table).stem().string();
  for (const auto& entry : std::filesystem::directory_iterator(from)) {
    // Takes the table with its companion files: for ORDERS.DB the stem is ORDERS, which also
    // brings ORDERS.PX.
    if (entry.path().stem() != stem) continue;
    const std::filesystem::path copy = dir.path() / entry.path().filename();
    std::filesystem::copy_file(entry.path(), copy);
    // copy_file carries the permissions over, so a read-only corpus file would give a copy that
    // can be neither patched nor posted to.
    std::filesystem::permissions(copy, std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
  }
  px::Env& env = *px::Env::Default();
  {
    auto file = env.Open((dir / c.patched).string(), px::OpenMode::kReadWrite);
    ASSERT_TRUE(file.ok()) << file.status().message();
    // The bytes overwrite what is there. The handle is gone at the end of this scope, before the
    // engine opens the table.
    ASSERT_TRUE((*file)->WriteAt(c.offset, c.bytes).ok());
  }
  const std::string path = (dir / c.table).string();

  px::OpenOptions options;
  options.read_only = false;
  // Keeps the first refusal: each later step runs only while this is still ok.
  px::Status refused;
  if (auto table = px::Table::Open(env, path, options); !table.ok()) {
    refused = table.status();
  } else {
    std::vector<FieldValue> values;
    for (uint64_t r = 0; r < (*table)->RecordCount() && refused.ok(); ++r) {
      refused = (*table)->ReadValues(r, &values);
    }
    px::Record first;
    if (refused.ok()) refused = (*table)->ReadRecord(0, &first);
    // The delete is the post here, and it is given the bytes just read as the record's present
    // content. The table is closed when this branch ends, before the checker runs.
    if (refused.ok()) refused = (*table)->Delete(0, first.bytes);
  }
  ASSERT_FALSE(refused.ok()) << "the engine took the damaged table";

  auto findings = px::CheckTable(env, path, {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  std::vector<std::string> damage;
  for (const px::Finding& f : *findings) {
    if (px::IsDamage(f.kind)) damage.push_back(f.message);
  }
  EXPECT_NE(std::find(damage.begin(), damage.end(), refused.message()), damage.end())
      << "engine: " << refused.message() << "\nchecker:\n" << writetest::Findings(env, path);
}

// The first and third case patch a companion file, the second the table itself. The third writes
// two bytes, at offsets 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Tables, CorpusDamageTest,
    ::testing::Values(
        CorpusDamage{"IndexFreeBlockBeyondTheFile", "paradoxdriver/src/test/resources/db",
                     "ORDERS.DB", "ORDERS.PX", 77, {0x38}},
        CorpusDamage{"NumberThatIsNoNumber", "paradoxReader/src/test/resources/MTDEMO",
                     "CUSTOMER.DB", "CUSTOMER.DB", 10719, {0xAF}},
        CorpusDamage{"ValidityChecksOfAnotherVersion", "paradoxdriver/src/test/resources/fields",
                     "logical.db", "logical.val", 1, {0xA8, 0x70}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
