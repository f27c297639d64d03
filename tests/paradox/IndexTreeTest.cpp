// The writer's index in memory: IndexTree::Load refuses, in its own words, a
// tree it could not keep up to date. Each case changes one number or key of a
// sound two-level index.

#include "platform/paradox/table/IndexTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/format/DataBlock.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"

namespace {

using px::FieldType;
using px::StatusCode;
using testsupport::MemoryEnv;
using writetest::Bytes;

const std::string kDb = "/i/t.db";
const std::string kPx = "/i/t.px";
constexpr size_t kKeyLength = 100;
// An entry takes 106 bytes. Nine of them fill 954 bytes of a 1 KiB block; a tenth would need 1060.
constexpr size_t kEntrySize = kKeyLength + 6;  // key, child, count, a third number

// Keys of 100 bytes leave room for 9 entries in a 1 KiB index block, so that
// 200 records need a root over several leaf blocks.
px::TableSpec Spec() {
  px::TableSpec spec;
  spec.block_size_kib = 1;
  spec.index_block_size_kib = 1;
  // A record takes 100 + 40 = 140 bytes, so a 1 KiB data block holds 7. The 200 records fill 29
  // data blocks, whose entries need four leaf blocks of up to 9. Block numbers and counts in the
  // expected messages depend on these sizes.
  spec.fields = {writetest::Field("Name", FieldType::kAlpha, kKeyLength),
                 writetest::Field("Text", FieldType::kAlpha, 40)};
  spec.key_field_count = 1;
  return spec;
}

// The .PX bytes, addressed as the index's blocks and entries.
struct IndexBytes {
  // A copy of the file; changes reach the loader only once the bytes are put back with SetFile.
  Bytes bytes;

  uint16_t root() const { return px::LoadLe16(bytes.data() + 0x1E); }
  uint8_t levels() const { return bytes[0x20]; }
  // Block numbers start at 1, and block 1 follows the header, whose length is stored at 0x02; 0x05
  // holds the block size in KiB. After a header of 2048 bytes, block 5 begins at 2048 + 4 * 1024 =
  // 6144. Block 0 must not be passed, since block - 1u would wrap around.
  size_t BlockAt(uint16_t block) const {
    return px::LoadLe16(bytes.data() + 0x02) + size_t{block - 1u} * bytes[0x05] * 1024u;
  }
  // Entries are counted from 0 here but from 1 in the loader's messages, so damage to entry 1 is
  // reported as "Eintrag 2".
  size_t EntryAt(uint16_t block, size_t entry) const {
    return BlockAt(block) + px::DataBlock::kHeaderSize + entry * kEntrySize;
  }
  uint16_t Number(size_t at) const { return px::DecodeIndexNumber(bytes.data() + at); }
  // The reverse of DecodeIndexNumber: the top bit is flipped and the high byte comes first, unlike
  // the little-endian numbers of the header. 999 is 0x03E7 and is stored as 83 E7; 0 is stored as
  // 80 00.
  void SetNumber(size_t at, uint16_t value) {
    const uint16_t stored = value ^ 0x8000;
    bytes[at] = static_cast<uint8_t>(stored >> 8);
    bytes[at + 1] = static_cast<uint8_t>(stored);
  }
  // The three numbers of an entry, after its key.
  size_t ChildAt(uint16_t block, size_t entry) const { return EntryAt(block, entry) + kKeyLength; }
  size_t CountAt(uint16_t block, size_t entry) const { return ChildAt(block, entry) + 2; }
  size_t ThirdAt(uint16_t block, size_t entry) const { return ChildAt(block, entry) + 4; }
  uint16_t Child(uint16_t block, size_t entry) const { return Number(ChildAt(block, entry)); }
};

// Leaves the table and its sound index in env and returns a copy of the index bytes for a case to
// change.
IndexBytes SoundIndex(MemoryEnv& env) {
  std::vector<writetest::Row> rows;
  for (int key = 1; key <= 200; ++key) rows.push_back(writetest::KeyedRow(key));
  writetest::Create(env, kDb, Spec(), rows);
  return {*env.FileBytes(kPx)};
}

// Loads whatever .PX bytes env holds at the moment and keeps only the status. The table's header
// is read first because IndexTree::Load needs it to judge the index.
px::Status Load(MemoryEnv& env) {
  auto file = env.Open(kDb, px::OpenMode::kRead);
  if (!file.ok()) return file.status();
  auto size = file.value()->Size();
  if (!size.ok()) return size.status();
  Bytes bytes;
  PX_RETURN_IF_ERROR(px::TableHeader::ReadBytes(*file.value(), size.value(), &bytes));
  auto db = px::TableHeader::Parse(bytes, size.value(), kDb);
  if (!db.ok()) return db.status();
  auto index = env.Open(kPx, px::OpenMode::kRead);
  if (!index.ok()) return index.status();
  return px::IndexTree::Load(*index.value(), kPx, *db).status();
}

// The frame of most messages below; the cases that spell theirs out expect a different sentence.
std::string Refusal(const std::string& why) {
  return "Der Primärindex '" + kPx + "' kann nicht fortgeschrieben werden: " + why + ".";
}

TEST(IndexTreeTest, LoadRefusesATreeItCannotKeepUpToDate) {
  // The layout the messages below name: the root (block 5) over leaf
  // blocks 1 to 4, the first leaf over data blocks 1 to 9 (63 records).
  MemoryEnv sound_env;
  const IndexBytes sound = SoundIndex(sound_env);
  // The undamaged index must load, so that each refusal below can only come from the one change
  // its case makes.
  ASSERT_TRUE(Load(sound_env).ok()) << Load(sound_env).message();
  ASSERT_EQ(sound.levels(), 2);
  // The cases capture these two numbers from the sound index and apply them to a newly built one,
  // which relies on SoundIndex giving the same layout again. The assertions fix that layout,
  // because the messages contain its block numbers.
  const uint16_t root = sound.root();
  const uint16_t leaf = sound.Child(root, 0);
  ASSERT_EQ(root, 5);
  ASSERT_EQ(leaf, 1);
  ASSERT_EQ(sound.Child(root, 1), 2);
  ASSERT_EQ(sound.Child(leaf, 0), 1);
  ASSERT_EQ(sound.Child(leaf, 1), 2);

  struct Case {
    const char* name;
    std::function<void(IndexBytes&)> damage;
    StatusCode code;
    std::string message;
  };
  // Entry 1 of the root leads to leaf block 2, and entry 1 of the first leaf to data block 2.
  // Pointing either one at block 1 repeats the target of entry 0, which gives the two cases of a
  // block met twice.
  const Case cases[] = {
      {"child beyond the file",
       [&](IndexBytes& index) { index.SetNumber(index.ChildAt(root, 1), 999); },
       StatusCode::kCorrupt, Refusal("Verweis auf Block 999 außerhalb der Datei")},
      {"child met twice", [&](IndexBytes& index) { index.SetNumber(index.ChildAt(root, 1), leaf); },
       StatusCode::kCorrupt, Refusal("Block 1 kommt zweimal vor")},
      {"empty index block",
       [&](IndexBytes& index) {
         // The number at offset 4 of a block tells where its last entry starts. Setting it to the
         // value for 0 entries empties the block, although the bytes of its entries stay in place.
         px::StoreLe16(index.bytes.data() + index.BlockAt(leaf) + 4,
                       static_cast<uint16_t>(px::DataBlock::LastRecordOffset(0, kEntrySize)));
       },
       StatusCode::kCorrupt, Refusal("Block 1 ist leer")},
      {"child block 0", [&](IndexBytes& index) { index.SetNumber(index.ChildAt(leaf, 1), 0); },
       StatusCode::kCorrupt, Refusal("Block 1 verweist auf Block 0")},
      {"third number set", [&](IndexBytes& index) { index.SetNumber(index.ThirdAt(leaf, 1), 1); },
       StatusCode::kCorrupt,
       "Der Primärindex '" + kPx +
           "' ist beschädigt: Eintrag 2 in Block 1 hat im dritten Feld nicht 0."},
      {"leaf naming an empty data block",
       [&](IndexBytes& index) { index.SetNumber(index.CountAt(leaf, 1), 0); },
       StatusCode::kUnsupported,
       "Der Primärindex '" + kPx + "' führt einen leeren Datenblock (2)."},
      {"data block named twice",
       [&](IndexBytes& index) { index.SetNumber(index.ChildAt(leaf, 1), 1); }, StatusCode::kCorrupt,
       Refusal("Datenblock 1 steht zweimal darin")},
      {"upper count off",
       [&](IndexBytes& index) {
         // The root's first entry sums up its leaf: 9 data blocks of 7 records are 63. The damaged
         // root says 64 while the leaf is left alone, so the sum no longer agrees.
         index.SetNumber(index.CountAt(root, 0), index.Number(index.CountAt(root, 0)) + 1);
       },
       StatusCode::kCorrupt, Refusal("Block 5 zählt 64 Datensätze, darunter liegen 63")},
      {"upper key off", [&](IndexBytes& index) { index.bytes[index.EntryAt(root, 1)] ^= 1; },
       StatusCode::kCorrupt,
       Refusal("der Schlüssel eines Eintrags in Block 5 ist nicht der erste von Block 2")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryEnv env;
    // Table and index are built anew for each case, so that exactly one change separates the file
    // from a sound one.
    IndexBytes index = SoundIndex(env);
    c.damage(index);
    env.SetFile(kPx, index.bytes);
    const px::Status status = Load(env);
    EXPECT_EQ(status.code(), c.code);
    EXPECT_EQ(status.message(), c.message);
  }
}

}  // namespace
