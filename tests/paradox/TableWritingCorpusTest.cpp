// Round trips on copies of real tables written by other software: insert
// records, check that nothing but the blocks and header fields a post owns
// has changed, delete them again and get the original records back.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "platform/paradox/base/ByteCoding.h"
#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/table/CompanionFiles.h"
#include "platform/paradox/table/Table.h"
#include "platform/paradox/text/SortOrder.h"
#include "tests/paradox/WriteTestTables.h"
#include "tests/support/MemoryEnv.h"
#include "tests/support/TestPaths.h"

namespace {

namespace fs = std::filesystem;
using px::FieldType;
using px::StatusCode;
using testsupport::MemoryEnv;
using writetest::Bytes;

// Copies a corpus table and every file beside it that shares its name.
std::string CopyTable(MemoryEnv& env, const fs::path& db) {
  const std::string stem = db.stem().string();
  for (const auto& entry : fs::directory_iterator(db.parent_path())) {
    if (entry.path().stem().string() == stem) {
      EXPECT_TRUE(env.CopyFromDisk(entry.path(), "/w/" + entry.path().filename().string()));
    }
  }
  return "/w/" + db.filename().string();
}

// Keyed corpus tables our writer accepts: a driver whose order we know, a
// .PX, no secondary index, no password.
std::vector<fs::path> WritableCorpusTables() {
  std::vector<fs::path> tables;
  for (const fs::path& corpus_table : testsupport::CorpusFiles(".db")) {
    MemoryEnv env;
    const std::string path = CopyTable(env, corpus_table);
    auto table = px::Table::Open(env, path, px::OpenOptions());
    if (!table.ok() || !(*table)->header().keyed() || (*table)->encrypted() ||
        (*table)->primary_index() == nullptr) {
      continue;
    }
    if (!px::SortOrder::ForName((*table)->sort_order_name()).known()) continue;
    bool secondary = false;
    auto listing = env.ListDir("/w");
    for (const std::string& name : listing.value()) {
      const std::string ext = fs::path(name).extension().string();
      secondary = secondary || (ext.size() == 4 &&
                                (ext[1] == 'X' || ext[1] == 'x' || ext[1] == 'Y' || ext[1] == 'y'));
    }
    if (!secondary) tables.push_back(corpus_table);
  }
  return tables;
}

// A key near `record`'s that sorts next to it in byte order: the last key
// field (but a logical one) gets a character behind its text, or its number
// moves up a little.
Bytes Neighbour(const px::Table& table, Bytes record, int attempt) {
  // A copy may not share its original's value in the .mb: blank BLOBs.
  for (const px::FieldDescriptor& blob : table.header().fields) {
    if (px::IsBlobType(blob.type)) {
      std::fill_n(record.begin() + blob.offset, blob.length, uint8_t{0});
    }
  }
  // A logical key field holds two values only: the last key field of
  // another type moves instead.
  size_t key = table.key_field_count() - 1;
  while (key > 0 && table.header().fields[key].type == FieldType::kLogical) --key;
  const px::FieldDescriptor& f = table.header().fields[key];
  uint8_t* field = record.data() + f.offset;
  if (f.type == FieldType::kAlpha) {
    size_t length = 0;
    while (length < f.length && field[length] != 0) ++length;
    const size_t at = std::min<size_t>(length, f.length - 1);
    field[at] = static_cast<uint8_t>('~' - attempt);
  } else {
    // Up by 2^attempt, big-endian with carry: dense key ranges are left soon.
    unsigned carry = 1u << (attempt % 8);
    for (size_t i = f.length - 1 - std::min<size_t>(attempt / 8, f.length - 1); carry != 0;) {
      const unsigned sum = field[i] + carry;
      field[i] = static_cast<uint8_t>(sum);
      carry = sum >> 8;
      if (i-- == 0) break;
    }
  }
  return record;
}

// Whether every value of `record` outside BLOB fields reads back: a key
// moved past what its type can hold (a logical key beyond true) cannot be.
bool Decodes(const px::Table& table, const Bytes& record) {
  for (size_t i = 0; i < table.header().fields.size(); ++i) {
    if (px::IsBlobType(table.header().fields[i].type)) continue;
    if (!table.codec().Decode(i, record).ok()) return false;
  }
  return true;
}

struct Span {
  size_t begin, end;
};

// Header bytes a post may change: counts, chain ends, the data counter (not
// 0x2E, which stands for the structure), autoincrement, free list (.db); entries, blocks, root,
// levels, counter, free list (.px).
const Span kDbHeaderFields[] = {{0x06, 0x12}, {0x2D, 0x2E}, {0x3A, 0x3C}, {0x49, 0x4F}};
const Span kPxHeaderFields[] = {
    {0x06, 0x12}, {0x1E, 0x21}, {0x2C, 0x2D}, {0x3A, 0x3C}, {0x4D, 0x4F}};

// Every byte that differs lies in a region written by a post, and inside the
// header only in the fields above. Returns the first offender.
std::string Unexpected(const Bytes& before, const Bytes& after, size_t header_size,
                       const std::vector<std::pair<uint64_t, uint64_t>>& written,
                       std::span<const Span> header_fields) {
  for (size_t i = 0; i < std::max(before.size(), after.size()); ++i) {
    const int a = i < before.size() ? before[i] : -1;
    const int b = i < after.size() ? after[i] : -1;
    if (a == b) continue;
    const bool in_write = std::any_of(written.begin(), written.end(), [&](const auto& w) {
      return i >= w.first && i < w.first + w.second;
    });
    const bool in_header_field =
        i >= header_size || std::any_of(header_fields.begin(), header_fields.end(),
                                        [&](const Span& s) { return i >= s.begin && i < s.end; });
    if (!in_write || !in_header_field) return "byte " + std::to_string(i);
  }
  return "";
}

TEST(TableWritingCorpusTest, InsertAndDeleteTouchOnlyWhatTheyOwn) {
  SKIP_WITHOUT_CORPUS();
  const std::vector<fs::path> tables = WritableCorpusTables();
  ASSERT_GE(tables.size(), 15u) << "fewer writable corpus tables than expected";
  int with_checks = 0;  // tables with a .val
  for (const fs::path& source : tables) {
    SCOPED_TRACE(source.string());
    MemoryEnv memory;
    const std::string path = CopyTable(memory, source);
    const std::string px_path = px::CompanionFiles::FindOne(memory, path, ".px");
    const std::string val_path = px::CompanionFiles::FindOne(memory, path, ".val");
    const writetest::Files before = writetest::Snapshot(memory, path);
    const auto offset = px::ReadIndexCounterOffset(memory, path);
    const std::string findings_before = writetest::Findings(memory, path, offset);

    writetest::RecordingEnv recording(memory);
    auto table = writetest::OpenWritable(recording, path);
    ASSERT_NE(table, nullptr);
    const std::vector<Bytes> original = writetest::ReadAll(*table);

    // Eight new records spread over the table, each beside an existing one
    // (in an empty table, each beside the one added before).
    std::vector<Bytes> added;
    for (size_t i = 0; i < 8; ++i) {
      const Bytes model = !original.empty() ? original[i * (original.size() - 1) / 7]
                          : added.empty()   ? table->BlankRecord()
                                            : added.back();
      for (int attempt = 0; attempt < 20; ++attempt) {
        const Bytes record = Neighbour(*table, model, attempt);
        if (!Decodes(*table, record)) continue;
        auto inserted = table->Insert(record);
        if (inserted.ok()) {
          added.push_back(record);
          break;
        }
        ASSERT_EQ(inserted.status().code(), StatusCode::kKeyViolation)
            << inserted.status().message();
      }
    }
    ASSERT_EQ(added.size(), 8u);
    const writetest::Files after = writetest::Snapshot(memory, path);
    const size_t db_header = table->header().header_size;
    EXPECT_EQ(Unexpected(*before.db, *after.db, db_header, recording.writes[path], kDbHeaderFields),
              "");
    EXPECT_EQ(static_cast<uint8_t>(after.db->at(0x2D) - before.db->at(0x2D)), 8);
    EXPECT_EQ(after.db->at(0x2E), before.db->at(0x2E));
    if (before.px) {
      const size_t px_header = px::LoadLe16(before.px->data() + 2);
      EXPECT_EQ(
          Unexpected(*before.px, *after.px, px_header, recording.writes[px_path], kPxHeaderFields),
          "");
      EXPECT_EQ(static_cast<uint8_t>(after.px->at(0x2C) - before.px->at(0x2C)), 8);
    }
    EXPECT_EQ(after.val, before.val);
    EXPECT_EQ(recording.Count(val_path), 0);
    // The checker finds no more than it found before (some corpus tables
    // carry findings of their own), and the counters keep their relation.
    EXPECT_EQ(writetest::Findings(memory, path, offset), findings_before);

    for (const Bytes& record : added) {
      px::Status deleted = table->Delete(0, record);
      ASSERT_TRUE(deleted.ok()) << deleted.message();
    }
    EXPECT_EQ(writetest::ReadAll(*table), original);
    const writetest::Files end = writetest::Snapshot(memory, path);
    EXPECT_EQ(end.db->at(0x2E), before.db->at(0x2E));
    EXPECT_EQ(end.val, before.val);
    if (before.val) ++with_checks;
    table.reset();
    auto reread = px::Table::Open(memory, path, px::OpenOptions());
    ASSERT_TRUE(reread.ok()) << reread.status().message();
    EXPECT_EQ(writetest::ReadAll(**reread), original);
    EXPECT_EQ((*reread)->header().num_records, original.size());
    EXPECT_EQ(writetest::Findings(memory, path, offset), findings_before);
  }
  EXPECT_GT(with_checks, 0);
}

TEST(TableWritingCorpusTest, TablesWeCannotKeepSoundAreRefused) {
  SKIP_WITHOUT_CORPUS();
  struct Case {
    const char* table;
    StatusCode code;
    const char* words;
  };
  const Case cases[] = {
      // Maintained secondary indexes (.X06/.Y06, .XG0/.YG0).
      {"paradoxdriver/src/test/resources/db/CUSTOMER.DB", StatusCode::kUnsupported,
       "Sekundärindex"},
      {"paradoxdriver/src/test/resources/db/AREACODES.DB", StatusCode::kUnsupported,
       "Sekundärindex"},
      // A keyed table whose .PX is missing: damage, in the checker's words.
      {"paradoxdriver/src/test/resources/areas/STATES.DB", StatusCode::kCorrupt,
       "fehlt der Primärindex"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.table);
    MemoryEnv memory;
    const std::string path = CopyTable(memory, testsupport::CorpusDir() / c.table);
    const writetest::Files before = writetest::Snapshot(memory, path);
    auto table = writetest::OpenWritable(memory, path);
    ASSERT_NE(table, nullptr);
    px::Record first;
    ASSERT_TRUE(table->ReadRecord(0, &first).ok());
    const px::Status deleted = table->Delete(0, first.bytes);
    EXPECT_EQ(deleted.code(), c.code);
    EXPECT_NE(deleted.message().find(c.words), std::string::npos) << deleted.message();
    EXPECT_EQ(writetest::Snapshot(memory, path), before);
  }
}

}  // namespace
