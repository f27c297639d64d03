#include "platform/paradox/RollbackJournal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/paradox/ByteCoding.h"
#include "platform/paradox/Crc32.h"
#include "platform/paradox/PathNames.h"

namespace px {
namespace {

// Layout (little-endian):
//   "PXJRNL01" | u32 file count | per file: u16 name length, base name, u64 original size
//   entries:  u8 1 | u8 file index | u64 offset | u32 length | bytes | u32 crc of the entry
//   seal:     u8 2 | "SEAL" | u32 entry count | u32 crc of everything before the seal
constexpr char kMagic[8] = {'P', 'X', 'J', 'R', 'N', 'L', '0', '1'};
constexpr uint8_t kEntryKind = 1;
constexpr uint8_t kSealKind = 2;
constexpr size_t kSealSize = 13;
constexpr uint64_t kAbsent = std::numeric_limits<uint64_t>::max();
// A journal holds the images of the few blocks one post changes; anything
// far larger is not one of ours.
constexpr uint64_t kMaxJournalSize = uint64_t{512} << 20;

bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

void Put(std::vector<uint8_t>& out, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  out.insert(out.end(), bytes, bytes + size);
}
void Put8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
void Put16(std::vector<uint8_t>& out, uint16_t v) {
  uint8_t b[2];
  StoreLe16(b, v);
  Put(out, b, 2);
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  StoreLe32(b, v);
  Put(out, b, 4);
}
void Put64(std::vector<uint8_t>& out, uint64_t v) {
  Put32(out, static_cast<uint32_t>(v));
  Put32(out, static_cast<uint32_t>(v >> 32));
}

// Reads exactly `length` bytes, failing on a short read.
Status ReadExactly(File& file, uint64_t offset, std::span<uint8_t> out, const std::string& path) {
  size_t got = 0;
  PX_RETURN_IF_ERROR(file.ReadAt(offset, out, &got));
  if (got != out.size()) {
    return Status(StatusCode::kIoError, "Datei '" + path + "' konnte nicht vollständig gelesen werden");
  }
  return Status::Ok();
}

// A bounds-checked reader over the journal's bytes.
class Cursor {
 public:
  explicit Cursor(std::span<const uint8_t> bytes) : bytes_(bytes) {}
  bool Take(size_t n, const uint8_t** out) {
    if (bytes_.size() - pos_ < n) return false;
    *out = bytes_.data() + pos_;
    pos_ += n;
    return true;
  }
  bool U8(uint8_t* v) {
    const uint8_t* p;
    if (!Take(1, &p)) return false;
    *v = *p;
    return true;
  }
  bool U16(uint16_t* v) {
    const uint8_t* p;
    if (!Take(2, &p)) return false;
    *v = LoadLe16(p);
    return true;
  }
  bool U32(uint32_t* v) {
    const uint8_t* p;
    if (!Take(4, &p)) return false;
    *v = LoadLe32(p);
    return true;
  }
  bool U64(uint64_t* v) {
    uint32_t lo, hi;
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = (uint64_t{hi} << 32) | lo;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  std::span<const uint8_t> bytes_;
  size_t pos_ = 0;
};

struct ParsedFile {
  std::string name;
  uint64_t original_size;
};
struct ParsedEntry {
  uint8_t file_index;
  uint64_t offset;
  std::span<const uint8_t> bytes;
};

Status Damaged(const std::string& journal_path, const std::string& why) {
  return Status(StatusCode::kCorrupt,
                "Das Journal '" + journal_path + "' ist beschädigt (" + why +
                    "); die Tabelle wurde nicht verändert. Bitte sichern Sie die Tabellendateien "
                    "und das Journal");
}

Status Parse(std::span<const uint8_t> body, const std::string& journal_path,
             std::vector<ParsedFile>* files, std::vector<ParsedEntry>* entries) {
  Cursor in(body);
  const uint8_t* magic;
  uint32_t file_count;
  if (!in.Take(sizeof kMagic, &magic) || std::memcmp(magic, kMagic, sizeof kMagic) != 0 ||
      !in.U32(&file_count) || file_count == 0 || file_count > 16) {
    return Damaged(journal_path, "Kopf");
  }
  for (uint32_t i = 0; i < file_count; ++i) {
    uint16_t name_length;
    const uint8_t* name;
    uint64_t size;
    if (!in.U16(&name_length) || !in.Take(name_length, &name) || !in.U64(&size)) {
      return Damaged(journal_path, "Dateiliste");
    }
    files->push_back({std::string(reinterpret_cast<const char*>(name), name_length), size});
  }
  while (in.pos() < body.size()) {
    size_t start = in.pos();
    uint8_t kind, file_index;
    uint64_t offset;
    uint32_t length, crc;
    const uint8_t* bytes;
    if (!in.U8(&kind) || kind != kEntryKind || !in.U8(&file_index) || !in.U64(&offset) ||
        !in.U32(&length) || !in.Take(length, &bytes) || !in.U32(&crc)) {
      return Damaged(journal_path, "Eintrag");
    }
    if (file_index >= files->size() ||
        Crc32(body.subspan(start, in.pos() - 4 - start)) != crc) {
      return Damaged(journal_path, "Eintrag");
    }
    entries->push_back({file_index, offset, std::span<const uint8_t>(bytes, length)});
  }
  return Status::Ok();
}

Status Restore(Env& env, const ParsedFile& saved, const std::string& path,
               const std::vector<ParsedEntry>& entries, uint8_t index) {
  if (saved.original_size == kAbsent) {
    if (!env.Exists(path)) return Status::Ok();
    return env.Remove(path);
  }
  auto opened = env.Open(path, OpenMode::kReadWrite);
  if (!opened.ok()) return opened.status();
  File& file = **opened;
  for (const ParsedEntry& entry : entries) {
    if (entry.file_index == index) PX_RETURN_IF_ERROR(file.WriteAt(entry.offset, entry.bytes));
  }
  PX_RETURN_IF_ERROR(file.Truncate(saved.original_size));
  return file.Sync();
}

}  // namespace

std::string RollbackJournal::PathFor(const std::string& db_path) { return db_path + "-journal"; }

Status RollbackJournal::Write(Env& env, const std::string& journal_path,
                              std::span<const TableFile> files, std::span<const Region> regions) {
  std::vector<uint8_t> out;
  Put(out, kMagic, sizeof kMagic);
  Put32(out, static_cast<uint32_t>(files.size()));
  std::vector<uint64_t> sizes;
  for (const TableFile& f : files) {
    uint64_t size = kAbsent;
    if (f.file != nullptr) {
      auto got = f.file->Size();
      if (!got.ok()) return got.status();
      size = *got;
    }
    sizes.push_back(size);
    std::string name = BaseName(f.path);
    Put16(out, static_cast<uint16_t>(name.size()));
    Put(out, name.data(), name.size());
    Put64(out, size);
  }
  uint32_t entry_count = 0;
  for (const Region& r : regions) {
    const TableFile& f = files[r.file_index];
    if (f.file == nullptr || r.offset >= sizes[r.file_index]) continue;
    uint64_t length = std::min(r.length, sizes[r.file_index] - r.offset);
    size_t start = out.size();
    Put8(out, kEntryKind);
    Put8(out, static_cast<uint8_t>(r.file_index));
    Put64(out, r.offset);
    Put32(out, static_cast<uint32_t>(length));
    size_t data_at = out.size();
    out.resize(out.size() + length);
    PX_RETURN_IF_ERROR(ReadExactly(*f.file, r.offset,
                                   std::span<uint8_t>(out.data() + data_at, length), f.path));
    Put32(out, Crc32(std::span<const uint8_t>(out.data() + start, out.size() - start)));
    ++entry_count;
  }

  auto created = env.Open(journal_path, OpenMode::kCreateExclusive);
  if (!created.ok()) return created.status();
  File& journal = **created;
  // The seal goes out only after the images are durable, so a sealed journal
  // always holds complete images.
  PX_RETURN_IF_ERROR(journal.WriteAt(0, out));
  PX_RETURN_IF_ERROR(journal.Sync());
  std::vector<uint8_t> seal;
  Put8(seal, kSealKind);
  Put(seal, "SEAL", 4);
  Put32(seal, entry_count);
  Put32(seal, Crc32(out));
  PX_RETURN_IF_ERROR(journal.WriteAt(out.size(), seal));
  PX_RETURN_IF_ERROR(journal.Sync());
  return env.SyncDir(DirName(journal_path));
}

Status RollbackJournal::Commit(Env& env, const std::string& journal_path) {
  PX_RETURN_IF_ERROR(env.Remove(journal_path));
  return env.SyncDir(DirName(journal_path));
}

Status RollbackJournal::RollBack(Env& env, const std::string& journal_path,
                                 std::span<const std::string> file_paths) {
  if (!env.Exists(journal_path)) return Status::Ok();
  auto opened = env.Open(journal_path, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  auto size = (*opened)->Size();
  if (!size.ok()) return size.status();
  if (*size > kMaxJournalSize) return Damaged(journal_path, "Größe");
  std::vector<uint8_t> bytes(static_cast<size_t>(*size));
  PX_RETURN_IF_ERROR(ReadExactly(**opened, 0, bytes, journal_path));
  opened->reset();

  const bool sealed = bytes.size() >= kSealSize &&
                      bytes[bytes.size() - kSealSize] == kSealKind &&
                      std::memcmp(&bytes[bytes.size() - kSealSize + 1], "SEAL", 4) == 0;
  if (!sealed) {
    // A seal whose marker alone is damaged still carries the checksum of
    // everything before it. Such a journal may be the only copy of a
    // half-written post's original bytes, so it must not be taken for one
    // whose writer died before sealing it.
    if (bytes.size() >= kSealSize &&
        Crc32(std::span<const uint8_t>(bytes.data(), bytes.size() - kSealSize)) ==
            LoadLe32(bytes.data() + bytes.size() - 4)) {
      return Damaged(journal_path, "Siegel");
    }
    // The writer died before the seal: no table file has been touched.
    return Commit(env, journal_path);
  }
  std::span<const uint8_t> body(bytes.data(), bytes.size() - kSealSize);
  const uint8_t* seal = bytes.data() + body.size();
  if (Crc32(body) != LoadLe32(seal + 9)) return Damaged(journal_path, "Prüfsumme");

  std::vector<ParsedFile> files;
  std::vector<ParsedEntry> entries;
  PX_RETURN_IF_ERROR(Parse(body, journal_path, &files, &entries));
  if (entries.size() != LoadLe32(seal + 5)) return Damaged(journal_path, "Anzahl der Einträge");
  if (files.size() != file_paths.size()) {
    return Status(StatusCode::kCorrupt,
                  "Das Journal '" + journal_path + "' gehört nicht zu dieser Tabelle");
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (!SameNameIgnoringCase(files[i].name, BaseName(file_paths[i]))) {
      return Status(StatusCode::kCorrupt,
                    "Das Journal '" + journal_path + "' gehört nicht zu dieser Tabelle");
    }
  }
  for (size_t i = 0; i < files.size(); ++i) {
    PX_RETURN_IF_ERROR(
        Restore(env, files[i], file_paths[i], entries, static_cast<uint8_t>(i)));
  }
  PX_RETURN_IF_ERROR(env.SyncDir(DirName(file_paths[0])));
  return Commit(env, journal_path);
}

}  // namespace px
