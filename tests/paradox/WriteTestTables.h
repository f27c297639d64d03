#pragma once

// Helpers shared by the tests of the engine's write side: tables made with
// our creator, records as bytes, and the checks every written table must
// pass (our reader, our structural checker, pxlib).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/paradox/create/TableCreator.h"
#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/ForwardingEnv.h"
#include "platform/paradox/format/FieldValue.h"
#include "platform/paradox/table/Table.h"

namespace writetest {

using Bytes = std::vector<uint8_t>;
using Row = std::vector<px::FieldValue>;

px::FieldDefinition Field(const std::string& name, px::FieldType type, uint8_t size = 0);

// "K0042": names that sort as their numbers do.
std::string Key(int i);
// A row of the two-field test tables (Name, Text) named Key(key).
Row KeyedRow(int key, const std::string& text = "x");

// Creates `path` in `env` with `rows` (in key order). Fails the test on error.
void Create(px::Env& env, const std::string& path, const px::TableSpec& spec,
            const std::vector<Row>& rows = {});

// Opens for reading and writing; fails the test (and returns null) on error.
std::unique_ptr<px::Table> OpenWritable(px::Env& env, const std::string& path,
                                        const std::string& password = "");

Bytes Encode(const px::Table& table, const Row& values);
// Every record's bytes in key (chain) order.
std::vector<Bytes> ReadAll(px::Table& table);
// Every record's values in key order, via a fresh read-only open.
std::vector<Row> ReadRows(px::Env& env, const std::string& path);

// The findings of our structural checker on the table, one per line; empty
// when sound. `counter_offset` is the .px/.db counter relation to hold.
std::string Findings(px::Env& env, const std::string& path,
                     std::optional<uint8_t> counter_offset = std::nullopt);

// Copies the table's files from `env` to `dir` and returns the .db's path.
std::string CopyToDisk(px::Env& env, const std::string& path, const std::filesystem::path& dir);

// The .db/.px/.val of a table in memory, for before/after comparisons.
struct Files {
  std::optional<Bytes> db, px, val;
  bool operator==(const Files&) const = default;
};
Files Snapshot(px::Env& env, const std::string& db_path);

// Wraps an Env and records the writes that reach the table files (the
// journal's aside): per path, each write's offset and length.
class RecordingEnv : public px::ForwardingEnv {
 public:
  using ForwardingEnv::ForwardingEnv;
  std::map<std::string, std::vector<std::pair<uint64_t, uint64_t>>> writes;
  int Count(const std::string& path) const {
    auto it = writes.find(path);
    return it == writes.end() ? 0 : static_cast<int>(it->second.size());
  }

  px::StatusOr<std::unique_ptr<px::File>> Open(const std::string& path, px::OpenMode mode) override;
};

// Reads a whole file through `env`; nullopt when it does not exist.
std::optional<Bytes> ReadFile(px::Env& env, const std::string& path);

}  // namespace writetest
