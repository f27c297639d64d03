/*
 * Creates tables through px::CreateTable, reads them back through px::Table, and reduces them to
 * values, bytes or text that a test can compare. RecordingEnv wraps each file it opens in a
 * RecordingFile, which notes a write in the environment's map and then passes it on, so the
 * environment must outlive its open files. Snapshot and CopyToDisk both fetch files through
 * ReadFile, where an absent companion becomes nullopt rather than a failure.
 */
#include "tests/paradox/WriteTestTables.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/paradox/check/TableChecker.h"
#include "platform/paradox/table/CompanionFiles.h"

namespace writetest {
namespace {

// Keeps only a reference, so the rows must outlive the source. In Create both last until
// px::CreateTable returns.
class RowSource : public px::RecordSource {
 public:
  explicit RowSource(const std::vector<Row>& rows) : rows_(rows) {}
  px::StatusOr<bool> Next(Row* values) override {
    // At the end next_ stays put and the caller's row is left untouched, so further calls return
    // false again.
    if (next_ == rows_.size()) return false;
    *values = rows_[next_++];
    return true;
  }

 private:
  const std::vector<Row>& rows_;
  size_t next_ = 0;
};

class RecordingFile : public px::ForwardingFile {
 public:
  RecordingFile(std::unique_ptr<px::File> base, std::string path, RecordingEnv& env)
      : ForwardingFile(std::move(base)), path_(std::move(path)), env_(env) {}
  px::Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    // A path that contains "-journal" anywhere is left out. The write is noted before it is
    // carried out, so one that fails counts too.
    if (path_.find("-journal") == std::string::npos) {
      env_.writes[path_].emplace_back(offset, data.size());
    }
    return ForwardingFile::WriteAt(offset, data);
  }

 private:
  std::string path_;
  RecordingEnv& env_;
};

// Cuts at the last forward slash: "/t/neu.db" gives "neu.db", and a name without a slash is
// returned whole.
std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

px::StatusOr<std::unique_ptr<px::File>> RecordingEnv::Open(const std::string& path,
                                                           px::OpenMode mode) {
  auto file = ForwardingEnv::Open(path, mode);
  // A failed open has no file to wrap, so its error goes to the caller unchanged.
  if (!file.ok()) return file;
  return std::unique_ptr<px::File>(new RecordingFile(std::move(file.value()), path, *this));
}

std::string Key(int i) {
  char text[16];
  // Four padded digits keep text order equal to number order up to 9999; "K10000" would sort
  // before "K9999".
  std::snprintf(text, sizeof text, "K%04d", i);
  return text;
}

Row KeyedRow(int key, const std::string& text) {
  return {px::FieldValue::Text(Key(key)), px::FieldValue::Text(text)};
}

px::FieldDefinition Field(const std::string& name, px::FieldType type, uint8_t size) {
  px::FieldDefinition f;
  f.name = name;
  f.type = type;
  f.size = size;
  return f;
}

void Create(px::Env& env, const std::string& path, const px::TableSpec& spec,
            const std::vector<Row>& rows) {
  RowSource source(rows);
  px::Status status = px::CreateTable(env, path, spec, &source);
  // Ends only this function, not the calling test, which goes on after a failure here.
  ASSERT_TRUE(status.ok()) << status.message();
}

std::unique_ptr<px::Table> OpenWritable(px::Env& env, const std::string& path,
                                        const std::string& password) {
  px::OpenOptions options;
  options.read_only = false;
  options.password = password;
  auto table = px::Table::Open(env, path, options);
  EXPECT_TRUE(table.ok()) << table.status().message();
  // The failure is already recorded, but the calling test continues, so it must check for null
  // before using the table.
  if (!table.ok()) return nullptr;
  return std::move(table.value());
}

Bytes Encode(const px::Table& table, const Row& values) {
  // Starts from zeros, so fields beyond the end of `values` stay zero in a record of full size.
  Bytes record(table.header().record_size, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    px::Status status = table.codec().Encode(i, values[i], record);
    EXPECT_TRUE(status.ok()) << status.message();
  }
  return record;
}

std::vector<Bytes> ReadAll(px::Table& table) {
  std::vector<Bytes> out;
  px::Record record;
  for (uint64_t i = 0; i < table.RecordCount(); ++i) {
    px::Status status = table.ReadRecord(i, &record);
    EXPECT_TRUE(status.ok()) << status.message();
    out.push_back(record.bytes);
  }
  return out;
}

std::vector<Row> ReadRows(px::Env& env, const std::string& path) {
  std::vector<Row> rows;
  auto table = px::Table::Open(env, path, px::OpenOptions());
  EXPECT_TRUE(table.ok()) << table.status().message();
  if (!table.ok()) return rows;
  for (uint64_t i = 0; i < (*table)->RecordCount(); ++i) {
    Row row;
    px::Status status = (*table)->ReadValues(i, &row);
    EXPECT_TRUE(status.ok()) << status.message();
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Findings(px::Env& env, const std::string& path, std::optional<uint8_t> counter_offset) {
  px::CheckOptions options;
  options.index_counter_offset = counter_offset;
  auto findings = px::CheckTable(env, path, options);
  // The error text takes the place of the findings, so a table that could not be checked is not
  // mistaken for a sound one.
  if (!findings.ok()) return findings.status().message();
  std::string text;
  for (const px::Finding& f : findings.value()) text += f.Text() + "\n";
  return text;
}

std::optional<Bytes> ReadFile(px::Env& env, const std::string& path) {
  // An empty path counts as no file, which lets callers pass on the result of FindOne without
  // looking at it.
  if (path.empty() || !env.Exists(path)) return std::nullopt;
  auto file = env.Open(path, px::OpenMode::kRead);
  if (!file.ok()) return std::nullopt;
  auto size = (*file)->Size();
  if (!size.ok()) return std::nullopt;
  Bytes bytes(static_cast<size_t>(*size));
  size_t got = 0;
  if (!(*file)->ReadAt(0, bytes, &got).ok()) return std::nullopt;
  // Drops the tail that was not filled if the read returned fewer bytes than the size promised.
  bytes.resize(got);
  return bytes;
}

Files Snapshot(px::Env& env, const std::string& db_path) {
  // The order must match the members of Files: db, px, val.
  return {ReadFile(env, db_path), ReadFile(env, px::CompanionFiles::FindOne(env, db_path, ".px")),
          ReadFile(env, px::CompanionFiles::FindOne(env, db_path, ".val"))};
}

std::string CopyToDisk(px::Env& env, const std::string& path, const std::filesystem::path& dir) {
  for (const std::string& file : {path, px::CompanionFiles::FindOne(env, path, ".px"),
                                  px::CompanionFiles::FindOne(env, path, ".val")}) {
    auto bytes = ReadFile(env, file);
    // A table without a .px or .val is copied without it.
    if (!bytes) continue;
    std::ofstream out(dir / BaseName(file), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes->data()),
              static_cast<std::streamsize>(bytes->size()));
  }
  return (dir / BaseName(path)).string();
}

}  // namespace writetest
