/*
 * Supplies the benchmarks with reproducible tables. Ensure reuses a file whose record count fits,
 * and otherwise has CreateTable build one from Definition() and the records that GeneratedRecords
 * computes. Every value depends only on the record number.
 */
#include "bench/LabelTypeTable.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/paradox/table/Table.h"

namespace bench {
namespace {

using px::FieldType;
using px::FieldValue;

// Hands out records one at a time, so even a large table is never held in memory here as a whole.
class GeneratedRecords : public px::RecordSource {
 public:
  explicit GeneratedRecords(uint64_t count) : count_(count) {}

  px::StatusOr<bool> Next(std::vector<FieldValue>* values) override {
    // false tells the reader that the records have ended; values is then left untouched.
    if (next_ == count_) return false;
    const uint64_t i = next_++;
    // Record i = 5, for example, gets the name "Etikett 0000006", SpaltenAnz 2, ZeilenAnz 6, RandL
    // 505 and a false Quer.
    const auto small = [](uint64_t v) { return FieldValue::Integer(static_cast<int64_t>(v)); };
    *values = {FieldValue::Text(LabelTypeTable::NameOf(i)),
               small(1 + i % 4),        // SpaltenAnz
               small(1 + i % 12),       // ZeilenAnz
               small(500 + i % 300),    // RandL
               small(800 + i % 400),    // RandO
               small(6350 + i % 1000),  // Breite
               small(3810 + i % 800),   // Hoehe
               small(6600 + i % 50),    // Ax
               small(4230 + i % 70),    // Ay
               FieldValue::Logical(i % 2 == 0),
               small(i % 20),  // MaxFAnz
               small(i % 3)};  // Drucktyp
    return true;
  }

 private:
  uint64_t count_;
  uint64_t next_ = 0;
};

}  // namespace

px::TableSpec LabelTypeTable::Definition() {
  px::TableSpec spec;
  spec.level = px::TableLevel::k7;
  spec.block_size_kib = 2;
  spec.language_driver = "DBWINUS0";
  spec.key_field_count = 1;
  spec.update_time = 1;  // the same bytes on every run
  const auto field = [](const char* name, FieldType type, uint8_t size = 0) {
    px::FieldDefinition f;
    f.name = name;
    f.type = type;
    f.size = size;
    return f;
  };
  // The order must match the values built in GeneratedRecords::Next, which are assigned by
  // position.
  spec.fields = {field("Name", FieldType::kAlpha, 30),  field("SpaltenAnz", FieldType::kShort),
                 field("ZeilenAnz", FieldType::kShort), field("RandL", FieldType::kLong),
                 field("RandO", FieldType::kLong),      field("Breite", FieldType::kLong),
                 field("Hoehe", FieldType::kLong),      field("Ax", FieldType::kLong),
                 field("Ay", FieldType::kLong),         field("Quer", FieldType::kLogical),
                 field("MaxFAnz", FieldType::kShort),   field("Drucktyp", FieldType::kShort)};
  return spec;
}

// The zero padding makes text order equal number order, up to 9999999. One more digit would break
// it, as "10000000" sorts before "9999999".
std::string LabelTypeTable::NameOf(uint64_t i) {
  char name[32];
  std::snprintf(name, sizeof name, "Etikett %07llu", static_cast<unsigned long long>(i + 1));
  return name;
}

px::StatusOr<std::string> LabelTypeTable::Ensure(px::Env& env, const std::string& dir,
                                                 uint64_t records) {
  const std::string path = dir + "/ETIK" + std::to_string(records) + ".db";
  if (env.Exists(path)) {
    bool fits = false;
    {
      // The inner block ends the table's life before its files may be removed. A file that does
      // not open leaves fits false and is rebuilt.
      auto table = px::Table::Open(env, path, {});
      fits = table.ok() && table.value()->RecordCount() == records;
    }
    if (fits) return path;
    // Left behind by an interrupted run; CreateTable never overwrites.
    const std::string stem = path.substr(0, path.size() - 3);
    // The results are ignored on purpose, as not every one of these files need exist.
    for (const char* extension : {".db", ".px", ".val"}) (void)env.Remove(stem + extension);
  }
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  GeneratedRecords source(records);
  PX_RETURN_IF_ERROR(px::CreateTable(env, path, Definition(), &source));
  return path;
}

}  // namespace bench
