// The structural checker against real tables: sound ones give nothing but the
// anomalies the corpus is known for, and copies with one planted defect each
// give exactly the findings of that defect. This suite also runs under the
// asan-ubsan preset, where a bounds or lifetime error in a walk would show.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace px {

// Readable kinds in failure messages.
void PrintTo(FindingKind kind, std::ostream* os) {
  *os << "FindingKind(" << static_cast<int>(kind) << ")";
}

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;  // upper-case extension ("DB", "PX") → content
using K = FindingKind;

const std::string kDriver = "paradoxdriver/src/test/resources/";
// ORDERS: level 7, keyed on a Number, 224 records of 71 bytes in 8 full blocks
// of 2048 bytes chained 1..8; .PX with one level of 8 entries.
const std::string kOrders = kDriver + "db/ORDERS";
// FILMS: level 3.0, 1 KiB blocks, block 5 is the only free block.
const std::string kFilms = kDriver + "mtdemo/FILMS";
// AREACODE: level 4 with a .VAL of two entries.
const std::string kAreaCode = kDriver + "db/AREACODE";
// ZIPCODES: a two-level .PX whose root is block 3.
const std::string kZipCodes = kDriver + "areas/ZIPCODES";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The table `base` (corpus path without extension) and every file beside it
// with the same stem.
Files LoadFiles(const std::string& base) {
  const fs::path stem_path = testsupport::CorpusDir() / base;
  Files files;
  for (const auto& entry : fs::directory_iterator(stem_path.parent_path())) {
    if (Upper(entry.path().stem().string()) != Upper(stem_path.filename().string())) continue;
    files[Upper(entry.path().extension().string().substr(1))] = testsupport::ReadDiskFile(entry.path());
  }
  return files;
}

// Puts the files into `env` as /t/T.<ext> and returns the table's path.
std::string Install(testsupport::MemoryEnv& env, const Files& files) {
  for (const auto& [ext, bytes] : files) env.SetFile("/t/T." + ext, bytes);
  return "/t/T.DB";
}

std::vector<K> Kinds(const std::vector<Finding>& findings) {
  std::vector<K> kinds;
  for (const Finding& f : findings) kinds.push_back(f.kind);
  return kinds;
}

std::string Listing(const std::vector<Finding>& findings) {
  std::string out;
  for (const Finding& f : findings) out += "\n  " + f.message;
  return out;
}

// Where block `n` of a .DB or .PX starts, from the file's own header.
size_t BlockAt(const Bytes& file, unsigned n) {
  return LoadLe16(file.data() + 2) + size_t{n - 1} * file[5] * 1024u;
}

size_t RecordAt(const Bytes& file, unsigned block, unsigned slot) {
  return BlockAt(file, block) + 6 + size_t{slot} * LoadLe16(file.data());
}

void Put16(Bytes& b, size_t at, uint16_t v) {
  StoreLe16(b.data() + at, v);
}

// Index entries end in three flipped big-endian shorts: child block, count, 0.
size_t EntryTail(const Bytes& px, unsigned block, unsigned entry) {
  return RecordAt(px, block, entry) + LoadLe16(px.data()) - 6;
}
int64_t GetFlipped(const Bytes& b, size_t at) {
  return DecodeFlippedInt({b.data() + at, 2});
}
void PutFlipped(Bytes& b, size_t at, int64_t v) {
  EncodeFlippedInt(v, {b.data() + at, 2});
}

// Records are moved whole; `slot`s are 0-based.
void SwapRecords(Bytes& db, unsigned block, unsigned a, unsigned b) {
  const size_t size = LoadLe16(db.data());
  std::swap_ranges(db.begin() + RecordAt(db, block, a), db.begin() + RecordAt(db, block, a) + size,
                   db.begin() + RecordAt(db, block, b));
}

// --- Real tables -------------------------------------------------------------

// Structural anomalies of the corpus (MANIFEST): keyed tables whose .PX was
// not published (MEMBRE lacks its .MB as well, so six of its values cannot
// be read), and DECIMAL, an unkeyed table with a stale .VAL and a .PX left
// over from when it had a key. Every other table must be clean.
const std::map<std::string, std::vector<K>>& CorpusAnomalies() {
  static const std::map<std::string, std::vector<K>> anomalies = {
      {"Rparadox/inst/extdata/TypSammlung.DB", {K::kIndexMissing}},
      {"Rparadox/inst/extdata/biolife.db", {K::kIndexMissing}},
      {"Rparadox/inst/extdata/country.db", {K::kIndexMissing}},
      {"paradoxReader/src/test/resources/examples/MEMBRE.DB",
       {K::kBlobDamaged, K::kBlobDamaged, K::kBlobDamaged, K::kBlobDamaged, K::kBlobDamaged,
        K::kBlobDamaged, K::kIndexMissing}},
      {"paradoxdriver/src/test/resources/areas/STATES.DB", {K::kIndexMissing}},
      {"pyparadox/test.db", {K::kIndexMissing}},
      {"pyparadoxdb/test.db", {K::kIndexMissing}},
      {"paradoxdriver/src/test/resources/db/DECIMAL.DB", {K::kIndexUnexpected, K::kValidityStale}},
  };
  return anomalies;
}

TEST(TableCheckerTest, CorpusTablesShowOnlyTheirKnownAnomalies) {
  SKIP_WITHOUT_CORPUS();
  const fs::path corpus = testsupport::CorpusDir();
  CheckOptions options;
  options.password = "123";  // the corpus's encrypted tables; ignored by the others
  size_t checked = 0;
  std::set<std::string> anomalous_seen;
  for (const fs::path& table : testsupport::CorpusFiles(".db")) {
    const std::string relative = fs::relative(table, corpus).generic_string();
    SCOPED_TRACE(relative);
    auto findings = CheckTable(*Env::Default(), table.string(), options);
    ASSERT_TRUE(findings.ok()) << findings.status().message();
    const auto known = CorpusAnomalies().find(relative);
    const std::vector<K> expected =
        known == CorpusAnomalies().end() ? std::vector<K>{} : known->second;
    EXPECT_EQ(Kinds(*findings), expected) << Listing(*findings);
    for (const Finding& f : *findings) {
      EXPECT_NE(f.message.find(f.file), std::string::npos) << f.message;
    }
    if (known != CorpusAnomalies().end()) anomalous_seen.insert(relative);
    ++checked;
  }
  EXPECT_GT(checked, 150u);
  EXPECT_EQ(anomalous_seen.size(), CorpusAnomalies().size());
}

TEST(TableCheckerTest, CannotStartWithoutTableOrPassword) {
  SKIP_WITHOUT_CORPUS();
  testsupport::MemoryEnv env;
  const std::string encrypted = Install(env, LoadFiles(kDriver + "db/encrypted"));
  env.SetFile("/u/O.DB", LoadFiles(kOrders).at("PX"));  // an index is no table

  struct Case {
    std::string path;
    std::string password;
    StatusCode code;
  };
  for (const Case& c : std::vector<Case>{{"/nowhere/T.DB", "", StatusCode::kFileNotFound},
                                         {"/u/O.DB", "", StatusCode::kNotATable},
                                         {encrypted, "", StatusCode::kPasswordRequired},
                                         {encrypted, "124", StatusCode::kPasswordRequired}}) {
    SCOPED_TRACE(c.path + " / " + c.password);
    CheckOptions options;
    options.password = c.password;
    auto findings = CheckTable(env, c.path, options);
    ASSERT_FALSE(findings.ok());
    EXPECT_EQ(findings.status().code(), c.code);
    EXPECT_NE(findings.status().message().find(c.path), std::string::npos);
  }
  CheckOptions right;
  right.password = "123";
  auto findings = CheckTable(env, encrypted, right);
  ASSERT_TRUE(findings.ok());
  EXPECT_TRUE(findings->empty()) << Listing(*findings);
}

// --- One planted defect per copy ---------------------------------------------

struct DamageCase {
  std::string name;
  std::string table;
  std::function<void(Files&)> damage;
  std::vector<K> expected;  // kinds of all findings, in the order reported
  std::string phrase;       // part of the first finding
  bool counter_history = false;
};

std::vector<DamageCase> DamageCases() {
  return {
      // Header.
      {"RecordSizeOffTheFields",
       kOrders,
       [](Files& f) { Put16(f["DB"], 0x00, 72); },
       {K::kHeaderDamaged},
       "Summe der Feldlängen"},
      {"HeaderCountsMoreRecords",
       kOrders,
       [](Files& f) { StoreLe32(f["DB"].data() + 0x06, 225); },
       {K::kRecordCount},
       "224 Datensätze, der Kopf nennt 225"},
      {"HeaderCountsMoreBlocksThanTheFile",
       kOrders,
       [](Files& f) { Put16(f["DB"], 0x0C, 9); },
       {K::kHeaderCounts, K::kMaxBlocks},
       "nennt 9 Blöcke, die Datei enthält nur 8"},
      {"MaxBlocksDiffers",
       kOrders,
       [](Files& f) { Put16(f["DB"], 0x3A, 7); },
       {K::kMaxBlocks},
       "0x3A (7)"},
      {"RebuildFlagSet",
       kOrders,
       [](Files& f) { f["DB"][0x2A] = 1; },
       {K::kRebuildRequired},
       "neu aufgebaut"},
      {"TruncatedInsideBlock5",
       kOrders,
       [](Files& f) { f["DB"].resize(BlockAt(f["DB"], 5) + 1000); },
       {K::kHeaderCounts, K::kBlockDamaged, K::kBlockDamaged},
       "die Datei enthält nur 5"},
      // Chain.
      {"ChainLoop",
       kOrders,
       [](Files& f) { Put16(f["DB"], BlockAt(f["DB"], 5), 2); },
       {K::kChainLoop},
       "kehrt von Block 5 zu Block 2 zurück"},
      // Reported once, as the header's count, not again as the chain's pointer.
      {"FirstBlockOutsideTheFile",
       kOrders,
       [](Files& f) { Put16(f["DB"], 0x0E, 99); },
       {K::kHeaderCounts},
       "der Kopf nennt Block 99 als ersten Block, die Tabelle hat nur 8 Blöcke"},
      {"PrevNextMismatch",
       kOrders,
       [](Files& f) { Put16(f["DB"], BlockAt(f["DB"], 4) + 2, 1); },
       {K::kChainLink},
       "Block 4 nennt Block 1 als Vorgänger, erwartet war Block 3"},
      {"ChainPointerOutOfFile",
       kOrders,
       [](Files& f) { Put16(f["DB"], BlockAt(f["DB"], 3), 99); },
       {K::kChainPointer},
       "Block 3 verweist auf Block 99"},
      {"LastBlockElsewhere",
       kOrders,
       [](Files& f) { Put16(f["DB"], 0x10, 7); },
       {K::kChainEnd},
       "endet bei Block 8, der Kopf nennt Block 7"},
      {"UsedBlocksOff",
       kOrders,
       [](Files& f) { Put16(f["DB"], 0x0A, 7); },
       {K::kUsedBlocks},
       "8 Blöcke, der Kopf nennt 7"},
      {"BlockCountNotAMultiple",
       kOrders,
       [](Files& f) { Put16(f["DB"], BlockAt(f["DB"], 2) + 4, 100); },
       {K::kBlockDamaged},
       "kein Vielfaches"},
      // Free list.
      {"FreeBlockAlsoInChain",
       kFilms,
       [](Files& f) { Put16(f["DB"], 0x4D, 2); },
       {K::kFreeInChain},
       "Block 2 steht in der Blockkette und in der Liste freier Blöcke"},
      {"FreeBlockForgotten",
       kFilms,
       [](Files& f) { Put16(f["DB"], 0x4D, 0); },
       {K::kLostBlock},
       "1 Block gehört weder"},
      {"FreeBlockHoldsRecords",
       kFilms,
       [](Files& f) { Put16(f["DB"], BlockAt(f["DB"], 5) + 4, 0); },
       {K::kFreeList},
       "der freie Block 5 ist nicht leer"},
      {"FreeListLoops",
       kFilms,
       [](Files& f) { Put16(f["DB"], BlockAt(f["DB"], 5), 5); },
       {K::kFreeList},
       "kehrt zu Block 5 zurück"},
      // Keys.
      {"TwoRecordsSwapped",
       kOrders,
       [](Files& f) { SwapRecords(f["DB"], 3, 4, 5); },
       {K::kKeyOrder},
       "Datensatz 6 in Block 3 ist kleiner als der von Datensatz 5 in Block 3"},
      {"DuplicateKey",
       kOrders,
       [](Files& f) {
         Bytes& db = f["DB"];
         std::copy_n(db.begin() + RecordAt(db, 3, 4), 8, db.begin() + RecordAt(db, 3, 5));
       },
       {K::kDuplicateKey},
       "Datensatz 6 in Block 3 hat denselben Schlüssel wie Datensatz 5"},
      // Primary index.
      {"IndexMissing", kOrders, [](Files& f) { f.erase("PX"); }, {K::kIndexMissing}, "fehlt"},
      {"IndexCountOffByOne",
       kOrders,
       [](Files& f) {
         Bytes& px = f["PX"];
         const size_t tail = EntryTail(px, 1, 2);
         PutFlipped(px, tail + 2, GetFlipped(px, tail + 2) + 1);
       },
       {K::kIndexLeaves, K::kIndexTree},
       "Block 3 hat 28 Datensätze, der Index nennt 29"},
      {"IndexPointsToWrongBlock",
       kOrders,
       [](Files& f) { PutFlipped(f["PX"], EntryTail(f["PX"], 1, 2), 5); },
       {K::kIndexLeaves},
       "nennt Block 5, wo die Blockkette Block 3 hat"},
      {"IndexKeyNotTheFirstKey",
       kOrders,
       [](Files& f) { SwapRecords(f["DB"], 3, 0, 1); },
       {K::kKeyOrder, K::kIndexLeaves},
       "Datensatz 2 in Block 3"},
      {"IndexOfOtherKeyFields",
       kOrders,
       [](Files& f) { f["PX"][0x58] = 0x01; },
       {K::kIndexHeader},
       "Schlüsselfeld 1"},
      {"IndexPointerOutOfFile",
       kOrders,
       [](Files& f) { Put16(f["PX"], 0x1E, 40); },
       {K::kIndexTree},
       "Block 40 außerhalb"},
      {"UpperIndexLevelMiscounts",
       kZipCodes,
       [](Files& f) {
         Bytes& px = f["PX"];
         const size_t tail = EntryTail(px, 3, 0);  // the root's first entry
         PutFlipped(px, tail + 2, GetFlipped(px, tail + 2) - 1);
       },
       {K::kIndexTree, K::kIndexTree},
       "Eintrag 1 in Block 3 zählt"},
      // The entry is skipped; the leaves go on with the next one.
      {"IndexEntryNamesBlock0",
       kOrders,
       [](Files& f) { PutFlipped(f["PX"], EntryTail(f["PX"], 1, 2), 0); },
       {K::kIndexTree, K::kIndexLeaves},
       "Eintrag 3 in Block 1 ist ungültig (Block 0, Anzahl 28)"},
      // The index chain ends at its first block: the chain's end and length,
      // then each of the other four blocks of the tree.
      {"IndexChainCutAfterItsFirstBlock",
       kZipCodes,
       [](Files& f) { Put16(f["PX"], BlockAt(f["PX"], 1), 0); },
       {K::kIndexChain, K::kIndexChain, K::kIndexChain, K::kIndexChain, K::kIndexChain,
        K::kIndexChain},
       "die Kette endet bei Block 1, der Kopf nennt Block 5 als letzten"},
      {"IndexCounterLeftBehind",
       kOrders,
       [](Files& f) { ++f["DB"][0x2D]; },
       {K::kIndexCounter},
       "nicht mehr im Takt",
       true},
      {"LeftOverIndexOfUnkeyedTable",
       kOrders,
       [](Files& f) {
         Bytes& db = f["DB"];
         db[0x04] = 2;  // unkeyed
         Put16(db, 0x23, 0);
       },
       {K::kIndexUnexpected},
       "keinen Schlüssel"},
      // Validity checks.
      {"StaleVal",
       kAreaCode,
       [](Files& f) { ++f["VAL"][0]; },
       {K::kValidityStale},
       "ihr Zähler ist 222, der der Tabelle (0x2E) 221"},
      {"ValOfOtherLevel",
       kAreaCode,
       [](Files& f) { f["VAL"][1] = 0x0C; },
       {K::kValidityStale},
       "Versionskennung 0x0C"},
      {"ValNamesUnknownField",
       kAreaCode,
       [](Files& f) { f["VAL"][0x35] = 9; },
       {K::kValidityDamaged},
       "unbekannte Feld 10"},
      {"ValShorterThanItsHeader",
       kAreaCode,
       [](Files& f) { f["VAL"].resize(0x20); },
       {K::kValidityDamaged},
       "sind beschädigt: die Datei ist zu kurz."},
  };
}

class DamagedCopyTest : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedCopyTest, GivesExactlyTheFindingsOfTheDefect) {
  SKIP_WITHOUT_CORPUS();
  const DamageCase& c = GetParam();
  Files files = LoadFiles(c.table);
  ASSERT_TRUE(files.count("DB"));

  CheckOptions options;
  {
    testsupport::MemoryEnv sound;
    const std::string path = Install(sound, files);
    auto before = CheckTable(sound, path, options);
    ASSERT_TRUE(before.ok()) << before.status().message();
    ASSERT_TRUE(before->empty()) << "the copy must be sound before the damage" << Listing(*before);
    if (c.counter_history) options.index_counter_offset = ReadIndexCounterOffset(sound, path);
  }

  c.damage(files);
  testsupport::MemoryEnv env;
  const std::string path = Install(env, files);
  auto findings = CheckTable(env, path, options);
  ASSERT_TRUE(findings.ok()) << findings.status().message();
  EXPECT_EQ(Kinds(*findings), c.expected) << Listing(*findings);
  ASSERT_FALSE(findings->empty());
  EXPECT_NE(findings->front().message.find(c.phrase), std::string::npos) << Listing(*findings);
  for (const Finding& f : *findings) {
    EXPECT_NE(f.message.find(f.file), std::string::npos) << f.message;
    EXPECT_EQ(f.message.find('\n'), std::string::npos) << f.message;
  }
}

INSTANTIATE_TEST_SUITE_P(PlantedDefects, DamagedCopyTest, testing::ValuesIn(DamageCases()),
                         [](const auto& info) { return info.param.name; });

// --- A deeper index than the corpus has ---------------------------------------

// 600 records with 255-byte keys: 7 records per data block and 7 entries per
// index block give 86 leaves under 13 index blocks under 2 under the root.
Files ThreeLevelTable() {
  px::TableSpec spec;
  spec.level = TableLevel::k7;
  spec.block_size_kib = 2;
  spec.language_driver = "DBWINUS0";
  spec.fields = {writetest::Field("Name", FieldType::kAlpha, 255),
                 writetest::Field("Nr", FieldType::kLong)};
  spec.key_field_count = 1;
  std::vector<writetest::Row> rows;
  for (int i = 0; i < 600; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "Name %04d", i);
    rows.push_back({FieldValue::Text(name), FieldValue::Integer(i)});
  }
  testsupport::MemoryEnv env;
  writetest::Create(env, "/m/T.DB", spec, rows);
  Files files;
  for (const char* ext : {"DB", "PX"}) {
    auto bytes = writetest::ReadFile(
        env, px::CompanionFiles::FindOne(env, "/m/T.DB", "." + std::string(ext)));
    if (bytes) files[ext] = *bytes;
  }
  return files;
}

TEST(TableCheckerTest, ThreeLevelIndexIsWalkedToItsLeaves) {
  const Files sound = ThreeLevelTable();
  ASSERT_EQ(sound.count("PX"), 1u);
  ASSERT_EQ(sound.at("PX")[0x20], 3) << "the fixture must have three levels";
  {
    testsupport::MemoryEnv env;
    auto findings = CheckTable(env, Install(env, sound), {});
    ASSERT_TRUE(findings.ok()) << findings.status().message();
    EXPECT_TRUE(findings->empty()) << Listing(*findings);
  }
  const Bytes& px = sound.at("PX");
  const unsigned root = LoadLe16(px.data() + 0x1E);
  const auto middle = static_cast<unsigned>(GetFlipped(px, EntryTail(px, root, 0)));

  struct Defect {
    const char* name;
    std::function<void(Bytes&)> damage;
    std::vector<K> expected;
    std::string phrase;
  };
  const std::vector<Defect> defects = {
      // The middle entry disagrees with its leaf block, and the root entry
      // above it with the middle block's new total.
      {"middle count",
       [&](Bytes& b) {
         const size_t tail = EntryTail(b, middle, 0);
         PutFlipped(b, tail + 2, GetFlipped(b, tail + 2) + 1);
       },
       {K::kIndexTree, K::kIndexTree},
       "Eintrag 1 in Block " + std::to_string(middle) + " zählt 50 Datensätze"},
      // The first middle entry now leads to the second leaf block: the leaves
      // leave the chain, the entry's key is not that block's first, and the
      // second entry finds its block taken.
      {"middle child",
       [&](Bytes& b) {
         PutFlipped(b, EntryTail(b, middle, 0), GetFlipped(b, EntryTail(b, middle, 1)));
       },
       {K::kIndexLeaves, K::kIndexTree, K::kIndexTree},
       "wo die Blockkette Block 1 hat"},
      {"middle key",
       [&](Bytes& b) { ++b[RecordAt(b, middle, 1)]; },
       {K::kIndexTree},
       "nicht der erste Schlüssel"},
  };
  for (const Defect& d : defects) {
    SCOPED_TRACE(d.name);
    Files files = sound;
    d.damage(files["PX"]);
    testsupport::MemoryEnv env;
    auto findings = CheckTable(env, Install(env, files), {});
    ASSERT_TRUE(findings.ok()) << findings.status().message();
    EXPECT_EQ(Kinds(*findings), d.expected) << Listing(*findings);
    ASSERT_FALSE(findings->empty());
    EXPECT_NE(findings->front().message.find(d.phrase), std::string::npos) << Listing(*findings);
  }
}

// --- Hostile files -----------------------------------------------------------

// Any change to a block header of the chain, of the free list or of the index
// breaks an invariant the checker knows, so none may go unnoticed. The one
// exception is the "previous" word of a free block, which only remembers where
// the block was unlinked and binds nothing.
TEST(TableCheckerTest, EveryChangedBlockHeaderByteIsFound) {
  SKIP_WITHOUT_CORPUS();
  size_t changes = 0;
  for (const std::string& table : {kOrders, kFilms}) {
    const Files original = LoadFiles(table);
    for (const std::string ext : {"DB", "PX"}) {
      const Bytes& file = original.at(ext);
      const unsigned blocks = LoadLe16(file.data() + 0x0C);
      std::set<unsigned> free_blocks;
      for (unsigned n = LoadLe16(file.data() + 0x4D); n != 0 && free_blocks.insert(n).second;) {
        n = LoadLe16(file.data() + BlockAt(file, n));
      }
      for (unsigned block = 1; block <= blocks; ++block) {
        for (size_t byte = 0; byte < 6; ++byte) {
          if (free_blocks.count(block) && (byte == 2 || byte == 3)) continue;
          for (uint8_t value : {uint8_t{0x00}, uint8_t{0xFF}}) {
            const size_t at = BlockAt(file, block) + byte;
            if (file[at] == value) continue;
            SCOPED_TRACE(table + "." + ext + " block " + std::to_string(block) + " byte " +
                         std::to_string(byte) + " = " + std::to_string(value));
            Files files = original;
            files[ext][at] = value;
            testsupport::MemoryEnv env;
            auto findings = CheckTable(env, Install(env, files), {});
            ASSERT_TRUE(findings.ok()) << findings.status().message();
            EXPECT_FALSE(findings->empty());
            ++changes;
          }
        }
      }
    }
  }
  EXPECT_GT(changes, 100u);  // the loops did reach the blocks
}

// Counts near 65535 must not make a walk or an allocation grow with them.
TEST(TableCheckerTest, HugeClaimsStayCheap) {
  SKIP_WITHOUT_CORPUS();
  struct Claim {
    const char* name;
    std::function<void(Files&)> damage;
    K first;
  };
  const std::vector<Claim> claims = {
      {"blocks", [](Files& f) { Put16(f["DB"], 0x0C, 0xFFFF); }, K::kHeaderCounts},
      {"records", [](Files& f) { StoreLe32(f["DB"].data() + 0x06, 0xFFFFFFFF); }, K::kRecordCount},
      {"index levels", [](Files& f) { f["PX"][0x20] = 0xFF; }, K::kIndexTree},
      {"index blocks", [](Files& f) { Put16(f["PX"], 0x0C, 0xFFFF); }, K::kIndexHeader},
  };
  for (const Claim& claim : claims) {
    SCOPED_TRACE(claim.name);
    Files files = LoadFiles(kOrders);
    claim.damage(files);
    testsupport::MemoryEnv env;
    auto findings = CheckTable(env, Install(env, files), {});
    ASSERT_TRUE(findings.ok()) << findings.status().message();
    ASSERT_FALSE(findings->empty());
    EXPECT_EQ(findings->front().kind, claim.first) << Listing(*findings);
  }
}

// One fault repeated all over a table gives a bounded report that says how
// much it left out.
TEST(TableCheckerTest, RepeatedFaultsAreCappedAndCounted) {
  SKIP_WITHOUT_CORPUS();
  Files files = LoadFiles(kOrders);
  Bytes& db = files["DB"];
  for (unsigned block = 1; block <= 8; ++block) {
    for (unsigned slot = 0; slot < 14; ++slot) SwapRecords(db, block, slot, 27 - slot);
  }
  testsupport::MemoryEnv env;
  const std::string path = Install(env, files);

  // Every record but the first of each block comes before its predecessor.
  auto all = CheckTable(env, path, {});
  ASSERT_TRUE(all.ok());
  const std::vector<K> kinds = Kinds(*all);
  const auto key_order = std::count(kinds.begin(), kinds.end(), K::kKeyOrder);
  EXPECT_EQ(key_order, 21);  // 20 findings and one closing line
  EXPECT_NE(all->back().message.find((std::to_string(8 * 27 - 20)) + " weitere"), std::string::npos)
      << Listing(*all);

  CheckOptions few;
  few.max_findings = 5;
  auto capped = CheckTable(env, path, few);
  ASSERT_TRUE(capped.ok());
  ASSERT_FALSE(capped->empty());
  EXPECT_EQ(capped->back().kind, K::kTooManyFindings);
  const std::vector<K> capped_kinds = Kinds(*capped);
  EXPECT_EQ(std::count(capped_kinds.begin(), capped_kinds.end(), K::kKeyOrder), 5 + 1);
}

}  // namespace
}  // namespace px
