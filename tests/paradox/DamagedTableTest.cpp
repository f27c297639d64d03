// Damaged and hostile variants of real tables must give a clear Status that
// names the damaged file, never a crash, a hang or a huge allocation. This
// suite also runs under the asan-ubsan preset.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/table/Table.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace px {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using Files = std::map<std::string, Bytes>;  // extension ("DB", "PX" ...) → content

// Both prefixes are relative to testsupport::CorpusDir() and end in a slash, because a table's
// base name is appended to them directly.
const std::string kDriver = "paradoxdriver/src/test/resources/";
const std::string kOnyx =
    "onyx/onyx-modules/jade/instrument-parent/interface-gripstrength-jtech/src/test/resources/db/";

// Opens the table and, if that works, reads every value: the first failure.
Status OpenAndReadAll(Env& env, const std::string& db_path) {
  // Damage may be refused here or only when a record is read; the caller sees just the first
  // failing Status and accepts either.
  auto table = Table::Open(env, db_path, {});
  if (!table.ok()) return table.status();
  std::vector<FieldValue> values;
  // The count comes from the opened table, so a damaged count that got past Open would steer this
  // loop; the first failing record ends it.
  for (uint64_t r = 0; r < table.value()->RecordCount(); ++r) {
    PX_RETURN_IF_ERROR(table.value()->ReadValues(r, &values));
  }
  return Status::Ok();
}

// Little-endian, low byte first: Put16(b, 4, 57) sets b[4] to 57 and b[5] to 0. The range is not
// checked here, so at + 1 must lie inside b.
void Put16(Bytes& b, size_t at, uint16_t v) {
  StoreLe16(b.data() + at, v);
}

// One row of the table-driven test: which files to load, how to change them in memory and what the
// engine must then report. Variants() fills the members by position, so their order matters.
struct Variant {
  std::string name;
  std::string base;  // corpus path without extension
  // Must include "DB", the file the test opens. The damage may index only extensions listed here,
  // since any other key would create an empty entry in Files.
  std::vector<const char*> extensions;
  std::function<void(Files&)> damage;
  // Compared exactly: kNotATable where the header no longer passes for a table (cut at 0x30,
  // unknown version, an index type), kCorrupt where it does but its contents contradict each
  // other.
  StatusCode code;
  const char* named;  // extension of the file the message must name
};

// ZListItem: level 7, header and blocks of 2048 bytes, records of 58 bytes,
// 14 blocks chained 1..12, 14, 13; its .PX has one level, entries of 14 bytes.
constexpr size_t kHeader = 2048;
constexpr size_t kBlock = 2048;
// Block numbers start at 1, as in the chain: BlockAt(1) is 2048, right behind the header, and
// BlockAt(14) is 2048 + 13 * 2048 = 28672. BlockAt(0) would wrap round to 0, the header itself.
size_t BlockAt(size_t n) {
  return kHeader + (n - 1) * kBlock;
}

// The offsets fit these particular corpus files and must be worked out again if a file is
// replaced. In the .DB header the variants use 0x00 for the record size, 0x05 for the block size
// in KiB, 0x06 for the 32-bit record count and 0x0E for the first block, where 15 is one past the
// last of the 14 blocks.
std::vector<Variant> Variants() {
  // In the .PX of this table the first entry starts at kHeader + 6 = 2054, behind the block's own
  // six bytes. Bytes 9 and 11 of the entry are the low bytes of the block number and the record
  // count, so adding 1 at 2065 makes the index disagree with the block it describes.
  const std::string items = kOnyx + "ZListItem";
  const std::vector<const char*> db_px = {"DB", "PX"};
  // A data block opens with three 16-bit words: next at +0, prev at +2 and the offset of its last
  // record at +4. That offset must be a multiple of 58, so 57 is wrong; 40 * 58 = 2320 lies beyond
  // a 2048-byte block, and -58 stands for no record at all. Block 13 ends the chain, so pointing
  // it at 5 closes a loop. In FILMS, 305 + 4 * 1024 is the start of free block 5, which then names
  // itself as next.
  return {
      {"cut inside the fixed header", items, db_px, [](Files& f) { f["DB"].resize(0x30); },
       StatusCode::kNotATable, "DB"},
      {"cut inside the header", items, db_px, [](Files& f) { f["DB"].resize(0x100); },
       StatusCode::kCorrupt, "DB"},
      {"cut at a block boundary", items, db_px, [](Files& f) { f["DB"].resize(BlockAt(6)); },
       StatusCode::kCorrupt, "DB"},
      {"cut inside a record", items, db_px, [](Files& f) { f["DB"].resize(BlockAt(14) + 100); },
       StatusCode::kCorrupt, "DB"},
      {"unknown version", items, db_px, [](Files& f) { f["DB"][0x39] = 0x2A; },
       StatusCode::kNotATable, "DB"},
      {"an index, not a table", items, db_px, [](Files& f) { f["DB"][0x04] = 1; },
       StatusCode::kNotATable, "DB"},
      {"record size off by one", items, db_px, [](Files& f) { f["DB"][0x00] += 1; },
       StatusCode::kCorrupt, "DB"},
      {"unknown field type", items, db_px, [](Files& f) { f["DB"][0x78] = 0x07; },
       StatusCode::kCorrupt, "DB"},
      {"alpha of size 0", items, db_px, [](Files& f) { f["DB"][0x7D] = 0; }, StatusCode::kCorrupt,
       "DB"},
      {"255 fields", items, db_px, [](Files& f) { Put16(f["DB"], 0x21, 255); },
       StatusCode::kCorrupt, "DB"},
      {"block size 0", items, db_px, [](Files& f) { f["DB"][0x05] = 0; }, StatusCode::kCorrupt,
       "DB"},
      {"block size 64 KiB", items, db_px, [](Files& f) { f["DB"][0x05] = 64; },
       StatusCode::kCorrupt, "DB"},
      {"one record too many", items, db_px, [](Files& f) { f["DB"][0x06] += 1; },
       StatusCode::kCorrupt, "DB"},
      {"four billion records", items, db_px,
       [](Files& f) { StoreLe32(f["DB"].data() + 0x06, 0xFFFFFFFF); }, StatusCode::kCorrupt, "DB"},
      {"first block past the end", items, db_px, [](Files& f) { Put16(f["DB"], 0x0E, 15); },
       StatusCode::kCorrupt, "DB"},
      {"field numbers outside the header", items, db_px,
       [](Files& f) { Put16(f["DB"], 0x66, 0xFFFF); }, StatusCode::kCorrupt, "DB"},
      {"field names without end", items, db_px,
       [](Files& f) { std::fill(f["DB"].begin() + 403, f["DB"].begin() + kHeader, 'x'); },
       StatusCode::kCorrupt, "DB"},
      {"block points at itself", items, db_px, [](Files& f) { Put16(f["DB"], BlockAt(2), 2); },
       StatusCode::kCorrupt, "DB"},
      {"chain loops back", items, db_px, [](Files& f) { Put16(f["DB"], BlockAt(13), 5); },
       StatusCode::kCorrupt, "DB"},
      {"next block out of range", items, db_px, [](Files& f) { Put16(f["DB"], BlockAt(3), 300); },
       StatusCode::kCorrupt, "DB"},
      {"prev disagrees with next", items, db_px,
       [](Files& f) { Put16(f["DB"], BlockAt(4) + 2, 9); }, StatusCode::kCorrupt, "DB"},
      {"record offset not a multiple", items, db_px,
       [](Files& f) { Put16(f["DB"], BlockAt(1) + 4, 57); }, StatusCode::kCorrupt, "DB"},
      {"more records than a block holds", items, db_px,
       [](Files& f) { Put16(f["DB"], BlockAt(1) + 4, 40 * 58); }, StatusCode::kCorrupt, "DB"},
      {"block emptied", items, db_px,
       [](Files& f) { Put16(f["DB"], BlockAt(1) + 4, static_cast<uint16_t>(-58)); },
       StatusCode::kCorrupt, "DB"},
      {"index count off by one", items, db_px, [](Files& f) { f["PX"][kHeader + 6 + 11] += 1; },
       StatusCode::kCorrupt, "PX"},
      {"index names the wrong block", items, db_px, [](Files& f) { f["PX"][kHeader + 6 + 9] = 13; },
       StatusCode::kCorrupt, "PX"},
      {"index root out of range", items, db_px, [](Files& f) { Put16(f["PX"], 0x1E, 99); },
       StatusCode::kCorrupt, "PX"},
      {"index key of another type", items, db_px, [](Files& f) { f["PX"][0x58] = 0x01; },
       StatusCode::kCorrupt, "PX"},
      {"index cut short", items, db_px, [](Files& f) { f["PX"].resize(0x40); },
       StatusCode::kCorrupt, "PX"},
      {"index levels absurd", items, db_px, [](Files& f) { f["PX"][0x20] = 200; },
       StatusCode::kCorrupt, "PX"},
      // FILMS.DB: level 3, header 305, 1 KiB blocks, block 5 free.
      {"free list loops",
       kDriver + "mtdemo/FILMS",
       {"DB"},
       [](Files& f) { Put16(f["DB"], 305 + 4 * 1024, 5); },
       StatusCode::kCorrupt,
       "DB"},
      {"free list holds a used block",
       kDriver + "mtdemo/FILMS",
       {"DB"},
       [](Files& f) { Put16(f["DB"], 0x4D, 3); },
       StatusCode::kCorrupt,
       "DB"},
      // C.DB: a .VAL with two entries.
      {"check entries past the end",
       kDriver + "joins/C",
       {"DB", "VAL"},
       [](Files& f) { f["VAL"][2] = 200; },
       StatusCode::kCorrupt,
       "VAL"},
      {"check for an unknown field",
       kDriver + "joins/C",
       {"DB", "VAL"},
       [](Files& f) { f["VAL"][0x35] = 9; },
       StatusCode::kCorrupt,
       "VAL"},
      {"check file cut short",
       kDriver + "joins/C",
       {"DB", "VAL"},
       [](Files& f) { f["VAL"].resize(0x20); },
       StatusCode::kCorrupt,
       "VAL"},
      // HERCULES: memos in shared .MB blocks.
      {"blob file without header",
       kDriver + "db/HERCULES",
       {"DB", "MB"},
       [](Files& f) { f["MB"][0] = 5; },
       StatusCode::kCorrupt,
       "MB"},
      {"blob file cut after its header",
       kDriver + "db/HERCULES",
       {"DB", "MB"},
       [](Files& f) { f["MB"].resize(4096); },
       StatusCode::kCorrupt,
       "MB"},
      {"blob block of the wrong type",
       kDriver + "db/HERCULES",
       {"DB", "MB"},
       [](Files& f) { f["MB"][4096] = 2; },
       StatusCode::kCorrupt,
       "MB"},
      {"blob slot emptied",
       kDriver + "db/HERCULES",
       {"DB", "MB"},
       [](Files& f) { f["MB"][4096 + 12 + 5 * 63 + 4] = 0; },
       StatusCode::kCorrupt,
       "MB"},
  };
}

TEST(DamagedTableTest, EachDamageGivesItsStatusNamingTheFile) {
  SKIP_WITHOUT_CORPUS();
  for (const Variant& v : Variants()) {
    SCOPED_TRACE(v.name);
    // A new directory for each variant, so that a t.PX written for ZListItem cannot turn up beside
    // FILMS, which brings only its .DB.
    testsupport::TempDir dir;
    Files files;
    for (const char* ext : v.extensions) {
      files[ext] = testsupport::ReadDiskFile(testsupport::CorpusDir() / (v.base + "." + ext));
      // The damage functions index fixed offsets without a range check, so an empty vector must
      // stop the test before they run.
      ASSERT_FALSE(files[ext].empty());
    }
    v.damage(files);
    for (const auto& [ext, bytes] : files) {
      // The stream closes at the end of each pass, so the bytes are on disk before the table is
      // opened below.
      std::ofstream out(dir / ("t." + ext), std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    const Status status = OpenAndReadAll(*Env::Default(), (dir / "t.DB").string());
    EXPECT_EQ(status.code(), v.code) << status.message();
    // The message must name the file at fault, not just the table: for a damaged index it has to
    // contain "t.PX", and "t.DB" alone fails.
    EXPECT_NE(status.message().find("t." + std::string(v.named)), std::string::npos)
        << status.message();
  }
}

// Every single-byte change in the structures of small tables: whatever the
// engine says, it must say it with a Status (and ASan/UBSan must stay quiet).
TEST(DamagedTableTest, SurvivesEveryByteChangeInHeadersIndexChecksAndBlobs) {
  SKIP_WITHOUT_CORPUS();
  struct Target {
    std::string base;
    std::vector<const char*> extensions;
    // Keys must be spelled as in extensions, case included, because both index the same Files map.
    // A length beyond the end of the file is cut to its size in the loop.
    std::map<std::string, size_t> sweep;  // bytes from the start of each file to change
  };
  // For HERCULES the sweep covers 4096 + 12 + 5 * 64 = 4428 bytes: the first 4096, the 12 before
  // the slots and 64 slots of five bytes. Its last byte, 4427, is the one "blob slot emptied"
  // clears above.
  const std::vector<Target> targets = {
      {kDriver + "mtdemo/STORE",
       {"DB", "PX", "VAL"},
       {{"DB", 237 + 6}, {"PX", 173 + 14}, {"VAL", 179}}},
      {kDriver + "db/CUSTOMER", {"DB", "PX", "MB"}, {{"DB", 600}, {"PX", 0x80}, {"MB", 16}}},
      {kDriver + "db/HERCULES", {"DB", "MB"}, {{"MB", 4096 + 12 + 5 * 64}}},
      {kDriver + "fields/logical", {"db", "val"}, {{"db", 240}, {"val", 512}}},
  };
  // Counted over all targets, so that a sweep that changed next to nothing cannot pass unnoticed.
  int failures = 0;
  int successes = 0;
  for (const Target& t : targets) {
    testsupport::MemoryEnv env;
    Files files;
    for (const char* ext : t.extensions) {
      files[ext] = testsupport::ReadDiskFile(testsupport::CorpusDir() / (t.base + "." + ext));
      env.SetFile(std::string("d/t.") + ext, files[ext]);
    }
    // The table itself must come first in extensions; its case varies between targets.
    const std::string db = std::string("d/t.") + t.extensions.front();
    // The undamaged files must read without error, or later failures could not be put down to the
    // changed byte.
    ASSERT_TRUE(OpenAndReadAll(env, db).ok()) << t.base;
    for (const auto& [ext, length] : t.sweep) {
      const Bytes& original = files[ext];
      for (size_t at = 0; at < std::min(length, original.size()); ++at) {
        for (int change = 0; change < 3; ++change) {
          Bytes damaged = original;
          // Flips all bits, clears the byte or adds one: 0x05 becomes 0xFA, 0x00 and 0x06. Adding
          // one to 0xFF wraps to 0.
          damaged[at] = change == 0 ? damaged[at] ^ 0xFF : change == 1 ? 0 : damaged[at] + 1;
          // Clearing a byte that is already 0 changes nothing and would count a success that
          // proves nothing.
          if (damaged == original) continue;
          env.SetFile("d/t." + ext, damaged);
          const Status status = OpenAndReadAll(env, db);
          if (status.ok()) {
            ++successes;
          } else {
            ++failures;
            // Only the common prefix is required, as a mismatch between two files may be reported
            // against either.
            ASSERT_NE(status.message().find("d/t."), std::string::npos)
                << t.base << "." << ext << " byte " << at << ": " << status.message();
          }
        }
      }
      // Restores the file before the next one is swept, so that just one file is damaged at a
      // time.
      env.SetFile("d/t." + ext, original);
    }
  }
  // Both outcomes occur: many bytes are unused or free text, many are not.
  EXPECT_GT(failures, 500);
  EXPECT_GT(successes, 500);
}

}  // namespace
}  // namespace px
