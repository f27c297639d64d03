// The .PX header codec: every real index decodes and encodes to its own
// bytes, the fields sit where the format puts them, and a damaged header is
// refused by the reader, the writer's tree and the checker in the same words.

#include "platform/paradox/format/IndexHeader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/table/IndexTree.h"
#include "platform/paradox/table/Table.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldType;
using px::FieldValue;
using px::IndexHeader;
using testsupport::MemoryEnv;
using writetest::Bytes;

// Parses the table's header alone, without going through Table::Open. The damage tests need this:
// Table::Open fails there because of the index, while the .db file itself is intact.
px::StatusOr<px::TableHeader> ReadTableHeader(px::Env& env, const std::string& path) {
  auto file = env.Open(path, px::OpenMode::kRead);
  if (!file.ok()) return file.status();
  auto size = file.value()->Size();
  if (!size.ok()) return size.status();
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(px::TableHeader::ReadBytes(*file.value(), size.value(), &bytes));
  return px::TableHeader::Parse(bytes, size.value(), path);
}

// Stops after decoding. A header that does not fit its file still comes back as ok, so whoever
// calls this has to run Validate and ValidateTree to learn whether the numbers make sense.
px::StatusOr<IndexHeader> ReadIndexHeader(px::Env& env, const std::string& path) {
  auto file = env.Open(path, px::OpenMode::kRead);
  if (!file.ok()) return file.status();
  auto size = file.value()->Size();
  if (!size.ok()) return size.status();
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(IndexHeader::ReadBytes(*file.value(), size.value(), &bytes));
  return IndexHeader::Decode(bytes);
}

// Works in two stages. An index must first encode back to the bytes it was decoded from; if a
// keyed table lies beside it, its header must also pass both validations against that table and
// the file's size.
TEST(IndexHeaderTest, EveryCorpusIndexEncodesToItsOwnBytesAndFitsItsTable) {
  SKIP_WITHOUT_CORPUS();
  size_t indexes = 0;
  size_t validated = 0;
  for (const fs::path& index : testsupport::CorpusFiles(".px")) {
    SCOPED_TRACE(index.string());
    MemoryEnv env;
    const Bytes file = testsupport::ReadDiskFile(index);
    // The copy in memory gets a fixed name, so the corpus on disk is only read and messages name
    // /c/t.px; SCOPED_TRACE supplies the real path.
    env.SetFile("/c/t.px", file);
    auto header = ReadIndexHeader(env, "/c/t.px");
    ASSERT_TRUE(header.ok()) << header.status().message();
    // One file of the corpus only carries the extension; its "header" does
    // not fit it, and only the table's check below could refuse it.
    if (header->raw.size() < header->header_size) continue;
    EXPECT_EQ(header->Encode(), header->raw);
    // The comparison above only shows that Encode undoes Decode. This one ties raw to the start of
    // the file itself. std::equal takes its length from raw, so the file must be at least that
    // long.
    EXPECT_TRUE(std::equal(header->raw.begin(), header->raw.end(), file.begin()));
    ++indexes;

    const fs::path table = testsupport::TableBeside(index);
    if (table.empty()) continue;
    env.SetFile("/c/t.db", testsupport::ReadDiskFile(table));
    auto db = ReadTableHeader(env, "/c/t.db");
    // A table whose header does not parse, or that has no key, gives the index nothing to be
    // measured against. The index still counts as encoded, but not as validated.
    if (!db.ok() || !db->keyed()) continue;
    const px::Status valid = header->Validate(*db, file.size(), "/c/t.px");
    EXPECT_TRUE(valid.ok()) << valid.message();
    const px::Status tree = header->ValidateTree(file.size(), "/c/t.px");
    EXPECT_TRUE(tree.ok()) << tree.message();
    ++validated;
  }
  // The loop skips files in several places and would also pass over an empty list. These lower
  // bounds make the test fail if too little was really compared.
  EXPECT_GT(indexes, 100u);
  EXPECT_GT(validated, 90u);
}

// Offsets and widths as the format describes them, written independently of
// the codec's own constants.
TEST(IndexHeaderTest, EveryFieldSitsWhereTheFormatPutsIt) {
  // A key of 20 + 4 = 24 bytes. With the three 16-bit numbers that follow the key in an index
  // entry, the length expected at 0x00 is 30.
  const std::vector<px::FieldDescriptor> keys = {{FieldType::kAlpha, 20, 20, 0, "Name", 1},
                                                 {FieldType::kLong, 4, 4, 20, "Nr", 2}};
  IndexHeader h = IndexHeader::New(keys, 0x0C, "T.PX");
  h.block_size = 4096;
  // From here on the bytes simply count up from 0x01 to 0x21 and none occurs twice, so a field
  // written at the wrong place, in the wrong width or in the wrong byte order shows a wrong value.
  // The numbers make no sensible index, and Encode has to write them as they are.
  h.entry_count = 0x01020304;
  h.used_blocks = 0x0506;
  h.file_blocks = 0x0708;
  h.first_block = 0x090A;
  h.last_block = 0x0B0C;
  h.unknown12 = 0x0D0E;
  h.modified_flags1 = 0x0F;
  h.root_block = 0x1011;
  h.levels = 0x12;
  h.encryption_key = 0x13141516;
  h.sort_order_id = 0x17;
  h.modified_flags2 = 0x18;
  h.sync_counter = 0x19;
  h.max_blocks = 0x1A1B;
  h.modification_count = 0x1C1D1E1F;
  h.first_free_block = 0x2021;
  const Bytes b = h.Encode();
  ASSERT_EQ(b.size(), 2048u);

  struct Field {
    size_t offset;
    int width;
    uint32_t value;
  };
  // Some values are derived from the members. The block size at 0x05 is stored in KiB, 4096 / 1024
  // = 4, and 0x21 holds the number of key fields. Each key field takes two bytes, type and size,
  // from 0x58 on, so two of them end at 0x5C; the number at 0x51 is therefore 92 + 4 + 261 = 357.
  const Field fields[] = {
      {0x00, 2, 20 + 4 + 6},
      {0x02, 2, 2048},
      {0x04, 1, 1},
      {0x05, 1, 4},
      {0x06, 4, 0x01020304},
      {0x0A, 2, 0x0506},
      {0x0C, 2, 0x0708},
      {0x0E, 2, 0x090A},
      {0x10, 2, 0x0B0C},
      {0x12, 2, 0x0D0E},
      {0x14, 1, 0x0F},
      {0x1E, 2, 0x1011},
      {0x20, 1, 0x12},
      {0x21, 2, 2},
      {0x25, 4, 0x13141516},
      {0x29, 1, 0x17},
      {0x2A, 1, 0x18},
      {0x2C, 1, 0x19},
      {0x39, 1, 0x0C},
      {0x3A, 2, 0x1A1B},
      {0x49, 4, 0x1C1D1E1F},
      {0x4D, 2, 0x2021},
      // Key fields, then a 4-byte pointer and the level-7 name area of 261.
      {0x58, 1, 0x01},
      {0x59, 1, 20},
      {0x5A, 1, 0x04},
      {0x5B, 1, 4},
      {0x51, 2, 0x5C + 4 + 261},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE("offset " + std::to_string(f.offset));
    // Numbers are read as little-endian. A width other than 1 or 2 is taken as 4, so a new row
    // must use one of these three.
    const uint32_t stored = f.width == 1   ? b[f.offset]
                            : f.width == 2 ? px::LoadLe16(b.data() + f.offset)
                                           : px::LoadLe32(b.data() + f.offset);
    EXPECT_EQ(stored, f.value);
  }
  // The name follows the 4-byte pointer, at 0x5C + 4 = 0x60. The length 5 is given explicitly so
  // that the terminating zero byte is compared too; without it the literal would end at the zero.
  EXPECT_EQ(std::string(b.begin() + 0x60, b.begin() + 0x65), std::string("T.PX\0", 5));

  // The way back: Decode has to fill the members from the same places. The block size must return
  // in bytes, 4096, although the file holds only the 4.
  const IndexHeader back = IndexHeader::Decode(b);
  EXPECT_EQ(back.Encode(), b);
  EXPECT_EQ(back.key_fields, h.key_fields);
  EXPECT_EQ(back.sync_counter, 0x19);
  EXPECT_EQ(back.block_size, 4096u);
}

// --- Damaged headers ---------------------------------------------------------

const std::string kDb = "/d/t.db";
// The index lies beside the table under the same base name, where Create puts it. kDamage builds
// its messages from this string during static initialization, so the definition has to stay above
// that array in this source file.
const std::string kPx = "/d/t.px";

// The table that a damage case starts from. With the short key an index entry takes 20 + 6 = 26
// bytes, the number that the EntryLengthOff message names. The long key serves the case that turns
// 4 KiB index blocks into 1 KiB blocks.
px::TableSpec Spec(bool long_key) {
  px::TableSpec spec;
  spec.block_size_kib = long_key ? 4 : 1;
  spec.index_block_size_kib = long_key ? 4 : 1;
  if (long_key) {
    // Four Alpha 255 make entries of 1026 bytes, more than a 1 KiB block holds.
    for (const char* name : {"A", "B", "C", "D"}) {
      spec.fields.push_back(writetest::Field(name, FieldType::kAlpha, 255));
    }
    spec.key_field_count = 4;
  } else {
    spec.fields = {writetest::Field("Name", FieldType::kAlpha, 20),
                   writetest::Field("Text", FieldType::kAlpha, 40)};
    spec.key_field_count = 1;
  }
  return spec;
}

// Overwrites two bytes in place, low byte first. The buffer must already reach to at + 2, since
// nothing is resized here.
void Put16(Bytes& b, size_t at, uint16_t v) {
  px::StoreLe16(b.data() + at, v);
}

// The frame shared by the messages about the header. The tests compare whole messages, so a change
// of wording in the library has to be repeated here.
std::string HeaderWrong(const std::string& why) {
  return "Der Kopf des Primärindex '" + kPx + "' passt nicht: " + why + ".";
}

// One way to spoil a sound .PX file. The damage works on the complete file and may also shorten
// it. long_key selects both the table's Spec and the shape of its rows.
struct DamageCase {
  const char* name;
  std::function<void(Bytes&)> damage;
  std::string refusal;  // of reader and writer alike
  std::string finding;  // the checker's; empty: as the refusal
  bool long_key = false;
};

// Some damages offend more than one rule, and the expected message then also fixes which check
// speaks first: with 33 KiB blocks the small file no longer holds one whole block, yet the block
// size is what gets reported. The header size 0x59 = 89 is one byte short, because the single key
// field takes the bytes 0x58 and 0x59. BlocksCutOff keeps exactly the header, so 0 blocks remain
// of the 1 it names.
const DamageCase kDamage[] = {
    {"Cut", [](Bytes& b) { b.resize(0x40); },
     HeaderWrong("die Datei ist kürzer als ein Indexkopf")},
    {"NotAPrimaryIndex", [](Bytes& b) { b[0x04] = 4; },
     HeaderWrong("die Datei ist kein Primärindex (Dateityp 4)")},
    {"NoBlockSize", [](Bytes& b) { b[0x05] = 0; },
     HeaderWrong("die Blockgröße 0 KiB ist ungültig")},
    {"BlocksBeyond32KiB", [](Bytes& b) { b[0x05] = 33; },
     HeaderWrong("die Blockgröße 33 KiB ist ungültig")},
    {"MoreKeyFields", [](Bytes& b) { Put16(b, 0x21, 2); },
     HeaderWrong("er hat 2 Schlüsselfelder, die Tabelle 1")},
    {"HeaderTooSmallForItsKeyFields", [](Bytes& b) { Put16(b, 0x02, 0x59); },
     HeaderWrong("die Kopfgröße 89 ist ungültig")},
    {"HeaderBeyondTheFile", [](Bytes& b) { Put16(b, 0x02, 0xFFFF); },
     HeaderWrong("die Kopfgröße 65535 ist ungültig")},
    {"KeyOfAnotherType", [](Bytes& b) { b[0x58] = 0x03; },
     HeaderWrong(
         "Schlüsselfeld 1 hat einen anderen Typ oder eine andere Größe als in der Tabelle")},
    {"KeyOfAnotherSize", [](Bytes& b) { b[0x59] = 21; },
     HeaderWrong(
         "Schlüsselfeld 1 hat einen anderen Typ oder eine andere Größe als in der Tabelle")},
    {"EntryLengthOff", [](Bytes& b) { Put16(b, 0x00, 27); },
     HeaderWrong("die Eintragslänge 27 ist nicht Schlüssellänge + 6 (26)")},
    {"EntryLargerThanABlock", [](Bytes& b) { b[0x05] = 1; },
     HeaderWrong("ein Eintrag ist größer als ein Block"), "", true},
    // The checker notes any difference and reads on; a reader needs every
    // block the header names.
    {"BlocksCutOff", [](Bytes& b) { b.resize(px::LoadLe16(b.data() + 0x02)); },
     HeaderWrong("der Kopf nennt 1 Blöcke, die Datei enthält nur 0"),
     HeaderWrong("der Kopf nennt 1 Blöcke, die Datei enthält 0")},
    {"AbsurdlyDeep", [](Bytes& b) { b[0x20] = 200; },
     "Der Primärindex '" + kPx + "' ist beschädigt: der Kopf nennt unplausible 200 Ebenen."},
};

class DamagedIndexHeaderTest : public ::testing::TestWithParam<DamageCase> {};

// Damages only the .PX of a sound table and then asks three users of the index in turn:
// Table::Open as the reader, IndexTree::Load as the writer and CheckTable. The first two must fail
// with the same message; the checker must succeed and list the damage among its findings.
TEST_P(DamagedIndexHeaderTest, ReaderWriterAndCheckerRefuseInTheSameWords) {
  const DamageCase& c = GetParam();
  MemoryEnv env;
  std::vector<writetest::Row> rows;
  // The 19 even keys from 2 to 38, in ascending order. In the long-key table only the first of the
  // four key fields differs from row to row.
  for (int k = 2; k < 40; k += 2) {
    if (c.long_key) {
      rows.push_back({FieldValue::Text(writetest::Key(k)), FieldValue::Text("b"),
                      FieldValue::Text("c"), FieldValue::Text("d")});
    } else {
      rows.push_back(writetest::KeyedRow(k));
    }
  }
  writetest::Create(env, kDb, Spec(c.long_key), rows);
  // The table must check clean before it is damaged; otherwise a finding below could stem from its
  // creation.
  ASSERT_EQ(writetest::Findings(env, kDb), "");
  // The variable px does not hide the namespace in the lines below, because a name in front of ::
  // is looked up only among namespaces, types and templates.
  Bytes px = *env.FileBytes(kPx);
  c.damage(px);
  env.SetFile(kPx, px);

  auto read = px::Table::Open(env, kDb, {});
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.status().code(), px::StatusCode::kCorrupt);
  EXPECT_EQ(read.status().message(), c.refusal);

  auto db = ReadTableHeader(env, kDb);
  ASSERT_TRUE(db.ok()) << db.status().message();
  auto file = env.Open(kPx, px::OpenMode::kRead);
  ASSERT_TRUE(file.ok());
  auto tree = px::IndexTree::Load(*file.value(), kPx, *db);
  ASSERT_FALSE(tree.ok());
  EXPECT_EQ(tree.status().message(), c.refusal);

  auto findings = px::CheckTable(env, kDb, {});
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  const std::string& finding = c.finding.empty() ? c.refusal : c.finding;
  // One damage may lead to several findings, so it is enough that the expected one is among them.
  // On failure the full list is printed.
  EXPECT_TRUE(std::any_of(findings->begin(), findings->end(), [&](const px::Finding& f) {
    return f.message == finding;
  })) << writetest::Findings(env, kDb);
}

// The case names become parts of test names, so they must be unique and consist of letters, digits
// and underscores. The prefix Cases/ also keeps this suite apart from the plain TEST below, which
// uses the same suite name.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedIndexHeaderTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

// What only a writer refuses: an index it cannot keep up to date.
TEST(DamagedIndexHeaderTest, WriterRefusesWhatItCannotKeepUpToDate) {
  // Unlike DamageCase this carries a status code, since a rebuild flag counts as unsupported and a
  // wrong block number as corrupt.
  struct Case {
    const char* name;
    std::function<void(Bytes&)> damage;
    px::StatusCode code;
    std::string message;
  };
  // The offsets are those of modified_flags1 (0x14), modified_flags2 (0x2A) and first_free_block
  // (0x4D). Either flag alone is enough for a refusal. The two rows of the table need a single
  // index block, so block 9 lies beyond the file.
  const Case cases[] = {
      {"rebuild flag at 0x14", [](Bytes& b) { b[0x14] = 1; }, px::StatusCode::kUnsupported,
       "Der Primärindex '" + kPx + "' ist als neu aufzubauen markiert."},
      {"rebuild flag at 0x2A", [](Bytes& b) { b[0x2A] = 1; }, px::StatusCode::kUnsupported,
       "Der Primärindex '" + kPx + "' ist als neu aufzubauen markiert."},
      {"free list beyond the file", [](Bytes& b) { Put16(b, 0x4D, 9); }, px::StatusCode::kCorrupt,
       "Der Primärindex '" + kPx +
           "' kann nicht fortgeschrieben werden: Blocknummern im Kopf liegen außerhalb der "
           "Datei."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new environment for each case, so that the table is created afresh and no earlier damage
    // remains.
    MemoryEnv env;
    writetest::Create(env, kDb, Spec(false), {writetest::KeyedRow(1), writetest::KeyedRow(2)});
    Bytes px = *env.FileBytes(kPx);
    c.damage(px);
    env.SetFile(kPx, px);
    auto db = ReadTableHeader(env, kDb);
    ASSERT_TRUE(db.ok()) << db.status().message();
    auto file = env.Open(kPx, px::OpenMode::kRead);
    ASSERT_TRUE(file.ok());
    auto tree = px::IndexTree::Load(*file.value(), kPx, *db);
    ASSERT_FALSE(tree.ok());
    EXPECT_EQ(tree.status().code(), c.code);
    EXPECT_EQ(tree.status().message(), c.message);
  }
}

}  // namespace
