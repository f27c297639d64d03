// The .DB header codec: what Decode and Encode do to real headers, and each
// refusal of a header that cannot be trusted, in its own words.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/create/TableLayout.h"
#include "platform/paradox/format/TableHeader.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using px::StatusCode;

// Runs each readable corpus table through two round trips: Parse then Encode with nothing changed,
// and Encode, Decode, Encode with nine fields altered and then restored. Comparing whole headers
// byte for byte also covers the bytes that no member names.
TEST(TableHeaderTest, EveryCorpusHeaderEncodesBackToItsBytes) {
  SKIP_WITHOUT_CORPUS();
  size_t headers = 0;
  for (const fs::path& path : testsupport::CorpusFiles(".db")) {
    const Bytes file = testsupport::ReadDiskFile(path);
    auto parsed = px::TableHeader::Parse(file, file.size(), path.string());
    // Parse refuses damaged tables, and those count neither as failures nor towards the minimum
    // checked after the loop.
    if (!parsed.ok()) continue;  // the corpus keeps damaged tables too
    ++headers;
    const px::TableHeader& h = parsed.value();
    // Parse was given the whole file, so only its first header_size bytes are the reference; the
    // data blocks after them take no part.
    const Bytes original(file.begin(), file.begin() + h.header_size);
    ASSERT_EQ(h.raw, original) << path;
    EXPECT_EQ(h.Encode(), original) << path;

    // Every field a post changes lands where Decode finds it again, and
    // nothing else moves: changed back, the bytes are the original ones.
    px::TableHeader changed = h;
    // XOR with a constant that has no zero byte changes each byte of the field and cannot
    // overflow. A field that Encode left out, or wrote only in part, would therefore come back
    // different from what was set here.
    changed.num_records = h.num_records ^ 0x01020304;
    changed.used_blocks = h.used_blocks ^ 0x0102;
    changed.file_blocks = h.file_blocks ^ 0x0304;
    changed.first_block = h.first_block ^ 0x0506;
    changed.last_block = h.last_block ^ 0x0708;
    changed.max_blocks = h.max_blocks ^ 0x090A;
    changed.auto_increment = h.auto_increment ^ 0x0B0C0D0E;
    changed.first_free_block = h.first_free_block ^ 0x0F10;
    // The cast keeps the counter to one byte: 255 + 1 wraps to 0, which still differs from the old
    // value.
    changed.change_count1 = static_cast<uint8_t>(h.change_count1 + 1);
    const Bytes encoded = changed.Encode();
    // Decode is used here because it does not judge the values. Parse also checks block and record
    // counts against the file size, and the altered numbers could fail there: 1 block becomes
    // 0x0305, or 773.
    const px::TableHeader again = px::TableHeader::Decode(encoded);
    EXPECT_EQ(again.num_records, changed.num_records) << path;
    EXPECT_EQ(again.used_blocks, changed.used_blocks) << path;
    EXPECT_EQ(again.file_blocks, changed.file_blocks) << path;
    EXPECT_EQ(again.first_block, changed.first_block) << path;
    EXPECT_EQ(again.last_block, changed.last_block) << path;
    EXPECT_EQ(again.max_blocks, changed.max_blocks) << path;
    EXPECT_EQ(again.auto_increment, changed.auto_increment) << path;
    EXPECT_EQ(again.first_free_block, changed.first_free_block) << path;
    EXPECT_EQ(again.change_count1, changed.change_count1) << path;
    // The decoded header keeps exactly the bytes it was given, so raw now holds the altered
    // values.
    EXPECT_TRUE(again.raw == encoded) << path;
    // The copy's raw still carries the altered bytes while its members are set back one by one.
    // Encode must therefore take these fields from the members and not from raw, or the final
    // comparison fails.
    px::TableHeader reverted = again;
    reverted.num_records = h.num_records;
    reverted.used_blocks = h.used_blocks;
    reverted.file_blocks = h.file_blocks;
    reverted.first_block = h.first_block;
    reverted.last_block = h.last_block;
    reverted.max_blocks = h.max_blocks;
    reverted.auto_increment = h.auto_increment;
    reverted.first_free_block = h.first_free_block;
    reverted.change_count1 = h.change_count1;
    EXPECT_EQ(reverted.Encode(), original) << path;
  }
  // Without a minimum the test would pass on an empty listing, or if Parse refused every table.
  EXPECT_GT(headers, 100u);
}

// A sound level 7 header: a Long key and an Alpha field (24-byte records),
// 2 KiB blocks, one block holding 3 records; the file is header and block.
struct SoundTable {
  // Only the header is held here, 2048 bytes of it.
  Bytes bytes;
  // Size of the supposed file, kept apart from bytes so that a case can shorten the file or the
  // part read independently of each other.
  uint64_t file_size = 0;
};

// Builds the header through the planner instead of from literal bytes. The refusal cases rely on
// its exact shape: two fields, the key first, widths 4 + 20 = 24.
SoundTable MakeSoundTable() {
  px::TableSpec spec;
  spec.update_time = 1;
  spec.key_field_count = 1;
  px::FieldDefinition number;
  number.name = "Nr";
  // No size is given for the Long field; its 4 bytes come from the type.
  number.type = px::FieldType::kLong;
  px::FieldDefinition name;
  name.name = "Name";
  name.type = px::FieldType::kAlpha;
  name.size = 20;
  spec.fields = {number, name};
  auto layout = px::TableLayout::Plan("T.db", spec);
  EXPECT_TRUE(layout.ok()) << layout.status().message();
  SoundTable table;
  table.bytes = layout.value().EncodeHeader({.records = 3, .blocks = 1, .auto_increment = 0});
  // 2048 header bytes plus one 2048-byte block make 4096. The block itself is never built, since
  // Parse gets by with the header bytes and the file size.
  table.file_size = table.bytes.size() + 2048;
  return table;
}

// Overwrites two bytes in place, low byte first, so 0x0180 is stored as 80 01. There is no bounds
// check: at + 2 must not exceed the size of b.
void Put16(Bytes& b, size_t at, uint16_t v) {
  px::StoreLe16(b.data() + at, v);
}
// The word at 0x66 is an offset counted from 0x58 to the field numbers. These take two bytes for
// each of the two fields, and the sort order name follows them, so the result holds only for a
// table with two fields.
size_t SortOrderNameAt(const Bytes& b) {
  return 0x58 + px::LoadLe16(b.data() + 0x66) + 2 * 2;
}

// One way to spoil the sound table and the exact answer expected for it.
struct Refusal {
  const char* what;
  // Changes the copy it is handed, either its bytes or its file size.
  std::function<void(SoundTable&)> damage;
  StatusCode code;
  // Only the middle of the message; the loop puts the prefix for the code in front and the full
  // stop behind.
  const char* why;
  bool counts = false;  // a block count, which ValidateLayout leaves to its caller
};

// Each case damages one thing in an otherwise sound table, then asks Parse and ValidateLayout
// separately. Whole messages are compared, so a refusal for a different reason fails too.
TEST(TableHeaderTest, RefusesWhatNoReaderMayTrust) {
  const std::string kNotATable = "Die Datei 'T.db' ist keine Paradox-Tabelle: ";
  const std::string kCorrupt = "Der Kopf der Tabelle 'T.db' ist beschädigt: ";
  // Offsets from 0x78 are the field descriptors, a type byte and a size byte each, so 0x7B is the
  // size of field 2. Some values sit close to a limit: a record of 2043 bytes is refused although
  // it is below 2048, so a record may not fill the whole block. With header size 400, "Nr" and its
  // zero take 397 to 399 and "Name" would start at the very end. The 1000 records fail because
  // 2048 / 24 allows at most 85 in one block.
  const Refusal cases[] = {
      {"short read", [](SoundTable& t) { t.bytes.resize(0x40); }, StatusCode::kNotATable,
       "die Datei ist kürzer als ein Tabellenkopf"},
      {"short file", [](SoundTable& t) { t.file_size = 0x50; }, StatusCode::kNotATable,
       "die Datei ist kürzer als ein Tabellenkopf"},
      {"version", [](SoundTable& t) { t.bytes[0x39] = 2; }, StatusCode::kNotATable,
       "unbekannte Versionskennung 2"},
      {"index file", [](SoundTable& t) { t.bytes[0x04] = 1; }, StatusCode::kNotATable,
       "die Datei ist eine Indexdatei"},
      {"secondary index", [](SoundTable& t) { t.bytes[0x04] = 8; }, StatusCode::kNotATable,
       "die Datei ist eine Indexdatei"},
      {"file type", [](SoundTable& t) { t.bytes[0x04] = 9; }, StatusCode::kNotATable,
       "unbekannter Dateityp 9"},
      {"header size", [](SoundTable& t) { Put16(t.bytes, 0x02, 0x70); }, StatusCode::kCorrupt,
       "Kopfgröße 112 ist zu klein"},
      {"file shorter than header", [](SoundTable& t) { t.file_size = 1000; }, StatusCode::kCorrupt,
       "die Datei ist kürzer als ihr Kopf (1000 von 2048 Bytes)"},
      {"header cut off", [](SoundTable& t) { t.bytes.resize(1500); }, StatusCode::kCorrupt,
       "der Kopf wurde nicht vollständig gelesen"},
      {"no block size", [](SoundTable& t) { t.bytes[0x05] = 0; }, StatusCode::kCorrupt,
       "Blockgröße 0 KiB ist ungültig"},
      {"block size", [](SoundTable& t) { t.bytes[0x05] = 33; }, StatusCode::kCorrupt,
       "Blockgröße 33 KiB ist ungültig"},
      {"no record size", [](SoundTable& t) { Put16(t.bytes, 0x00, 0); }, StatusCode::kCorrupt,
       "Datensatzlänge 0 passt nicht zur Blockgröße 2048"},
      {"record beyond block", [](SoundTable& t) { Put16(t.bytes, 0x00, 2043); },
       StatusCode::kCorrupt, "Datensatzlänge 2043 passt nicht zur Blockgröße 2048"},
      {"no fields", [](SoundTable& t) { Put16(t.bytes, 0x21, 0); }, StatusCode::kCorrupt,
       "Feldanzahl 0 ist ungültig"},
      {"too many fields", [](SoundTable& t) { Put16(t.bytes, 0x21, 256); }, StatusCode::kCorrupt,
       "Feldanzahl 256 ist ungültig"},
      {"key wider than record", [](SoundTable& t) { Put16(t.bytes, 0x23, 3); },
       StatusCode::kCorrupt, "mehr Schlüsselfelder (3) als Felder"},
      {"keyed without key", [](SoundTable& t) { Put16(t.bytes, 0x23, 0); }, StatusCode::kCorrupt,
       "Tabelle mit Schlüssel, aber ohne Schlüsselfelder"},
      {"key without keyed", [](SoundTable& t) { t.bytes[0x04] = 2; }, StatusCode::kCorrupt,
       "Tabelle ohne Schlüssel, aber mit Schlüsselfeldern"},
      {"descriptors beyond header", [](SoundTable& t) { Put16(t.bytes, 0x02, 0x180); },
       StatusCode::kCorrupt, "die Feldbeschreibungen reichen über das Kopfende hinaus"},
      {"field type", [](SoundTable& t) { t.bytes[0x78] = 0x30; }, StatusCode::kCorrupt,
       "Feld 1 hat den unbekannten Typ 48"},
      {"type of a later level", [](SoundTable& t) { t.bytes[0x39] = 0x09; }, StatusCode::kCorrupt,
       "Feld 1 hat einen Typ, den Tabellen der Stufe 4 nicht kennen"},
      {"field size", [](SoundTable& t) { t.bytes[0x7B] = 0; }, StatusCode::kCorrupt,
       "Feld 2 hat die ungültige Größe 0"},
      // An integer field has the width of its type, or the codec's range of
      // a flipped integer would shift by its width's bits minus one.
      {"integer field of no size", [](SoundTable& t) { t.bytes[0x79] = 0; }, StatusCode::kCorrupt,
       "Feld 1 hat die ungültige Größe 0"},
      {"integer field wider than 64 bits", [](SoundTable& t) { t.bytes[0x79] = 9; },
       StatusCode::kCorrupt, "Feld 1 hat die ungültige Größe 9"},
      {"record size against fields", [](SoundTable& t) { Put16(t.bytes, 0x00, 30); },
       StatusCode::kCorrupt, "Datensatzlänge 30 weicht von der Summe der Feldlängen 24 ab"},
      // Field names start at 0x78 + 2·2 + 4 + 4·2 + 261 = 397: "Nr" fits, "Name" not.
      {"field name", [](SoundTable& t) { Put16(t.bytes, 0x02, 400); }, StatusCode::kCorrupt,
       "der Name von Feld 2 endet nicht innerhalb des Kopfes"},
      {"field numbers", [](SoundTable& t) { Put16(t.bytes, 0x66, 0xFFFF); }, StatusCode::kCorrupt,
       "die Feldnummern liegen außerhalb des Kopfes"},
      {"sort order name",
       [](SoundTable& t) {
         const size_t at = SortOrderNameAt(t.bytes);
         // Forty bytes without a zero cover the name and its terminator.
         std::fill(t.bytes.begin() + at, t.bytes.begin() + at + 40, 'x');
       },
       StatusCode::kCorrupt, "der Name der Sortierfolge endet nicht innerhalb des Kopfes"},
      {"blocks beyond file", [](SoundTable& t) { Put16(t.bytes, 0x0C, 5); }, StatusCode::kCorrupt,
       "der Kopf nennt 5 Blöcke, die Datei enthält nur 1", true},
      {"first block", [](SoundTable& t) { Put16(t.bytes, 0x0E, 2); }, StatusCode::kCorrupt,
       "Blocknummern im Kopf sind größer als die Blockanzahl 1", true},
      {"free block", [](SoundTable& t) { Put16(t.bytes, 0x4D, 2); }, StatusCode::kCorrupt,
       "Blocknummern im Kopf sind größer als die Blockanzahl 1", true},
      {"chain ends", [](SoundTable& t) { Put16(t.bytes, 0x10, 0); }, StatusCode::kCorrupt,
       "erster und letzter Block widersprechen der Zahl belegter Blöcke", true},
      {"records", [](SoundTable& t) { px::StoreLe32(t.bytes.data() + 0x06, 1000); },
       StatusCode::kCorrupt, "1000 Datensätze passen nicht in 1 Blöcke", true},
  };
  const SoundTable sound = MakeSoundTable();
  // Proves that the undamaged table is accepted; otherwise a refusal below might not come from the
  // damage.
  ASSERT_TRUE(px::TableHeader::Parse(sound.bytes, sound.file_size, "T.db").ok());
  for (const Refusal& c : cases) {
    // A fresh copy for each case keeps damage from adding up.
    SoundTable damaged = sound;
    c.damage(damaged);
    const std::string expected =
        (c.code == StatusCode::kNotATable ? kNotATable : kCorrupt) + c.why + ".";
    auto parsed = px::TableHeader::Parse(damaged.bytes, damaged.file_size, "T.db");
    ASSERT_FALSE(parsed.ok()) << c.what;
    EXPECT_EQ(parsed.status().code(), c.code) << c.what;
    EXPECT_EQ(parsed.status().message(), expected) << c.what;

    // Decode runs on the damaged bytes as well, even when only 0x40 of them are left, so it has to
    // cope with a header that is cut short.
    const px::TableHeader decoded = px::TableHeader::Decode(damaged.bytes);
    const px::Status layout = decoded.ValidateLayout(damaged.file_size, "T.db");
    // With wrong counts the layout must still pass, which shows that Parse's refusal came from its
    // separate check of the counts.
    if (c.counts) {
      EXPECT_TRUE(layout.ok()) << c.what << ": " << layout.message();
    } else {
      // For all other damage ValidateLayout must give the same text as Parse, including the cases
      // where the file is no table at all.
      EXPECT_EQ(layout.message(), expected) << c.what;
    }
  }
}

}  // namespace
