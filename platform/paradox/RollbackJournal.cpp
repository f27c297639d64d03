/*
 * Saves the old bytes of table files before they are overwritten and puts them back when the
 * change was interrupted. Write collects file sizes, old images and checksums of the new bytes
 * into a Contents, which the px::journal functions turn into bytes. RollBack decodes them again,
 * pairs the entries with the caller's paths in MatchFiles, tests every file with
 * CheckUnchangedSince and only then lets Restore write. Nothing stays in memory between calls; the
 * journal on disk carries the state. A caller must therefore finish Write before touching the
 * table, and call Commit only once its table writes are durable.
 */
#include "platform/paradox/RollbackJournal.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "platform/paradox/Crc32.h"
#include "platform/paradox/PathNames.h"
#include "platform/paradox/RollbackJournalFormat.h"

namespace px {
namespace {

using journal::Contents;
using journal::FileEntry;
using journal::ImageEntry;
using journal::kAbsent;

// The four-iterator form of std::equal also compares lengths, so "a.db" and "a.db2" differ. The
// casts matter because tolower is undefined for negative char values.
bool SameNameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// Reads exactly `length` bytes, failing on a short read.
Status ReadExactly(File& file, uint64_t offset, std::span<uint8_t> out, const std::string& path) {
  size_t got = 0;
  // A successful ReadAt may still deliver fewer bytes than asked, so the count is tested too;
  // otherwise stale buffer content would pass for file content.
  PX_RETURN_IF_ERROR(file.ReadAt(offset, out, &got));
  if (got != out.size()) {
    return Status(StatusCode::kIoError, "Datei '" + path + "' konnte nicht vollständig gelesen werden");
  }
  return Status::Ok();
}

// A journal that must not be applied: the user keeps everything as it is,
// so that nothing of what the files hold now gets lost.
Status Refused(const std::string& why) {
  // `why` has to be a complete sentence with its full stop, because the advice is appended
  // directly behind it.
  return Status(StatusCode::kCorrupt, why +
                                          " Tabelle und Journal bleiben unverändert. Bitte "
                                          "bewahren Sie die Tabellendateien und das Journal auf.");
}

Status ChangedSince(const std::string& table, const std::string& journal_path,
                    const std::string& file, const std::string& what) {
  return Refused("Die Tabelle '" + table +
                 "' wurde nach einer unterbrochenen Änderung von einem anderen Programm geändert "
                 "(Datei '" + file + "', " + what + "). Das Journal '" + journal_path +
                 "' wird deshalb nicht angewandt: es würde diese Änderungen zerstören.");
}

// Covers both a file absent from the caller's list and one that is not on disk, provided it
// existed before the post.
Status Missing(const std::string& table, const std::string& journal_path,
               const std::string& file) {
  return Refused("Das Journal '" + journal_path + "' nennt die Datei '" + file + "' der Tabelle '" +
                 table + "', die fehlt; ohne sie kann die unterbrochene Änderung nicht "
                 "zurückgenommen werden.");
}

// The path of each file the journal names, taken from `file_paths` by name.
// A file the post created and the caller does not know lies beside the .db.
Status MatchFiles(const Contents& contents, const std::string& journal_path,
                  std::span<const std::string> file_paths, std::vector<std::string>* paths) {
  const std::string& table = file_paths[0];
  // Both lists put the .db first, so entry 0 is compared directly and the loops below start at 1.
  if (!SameNameIgnoringCase(contents.files[0].name, BaseName(table))) {
    return Refused("Das Journal '" + journal_path + "' gehört zur Tabelle '" +
                   contents.files[0].name + "', nicht zu '" + table +
                   "'; es wird nicht angewandt.");
  }
  paths->assign(contents.files.size(), "");
  (*paths)[0] = table;
  // Marks the caller's paths already taken, so that no path serves two journal entries and
  // leftovers can be found at the end.
  std::vector<bool> named(file_paths.size(), false);
  named[0] = true;
  for (size_t j = 1; j < contents.files.size(); ++j) {
    const FileEntry& saved = contents.files[j];
    // An empty path means not matched yet, so the search ends at the first hit.
    for (size_t k = 1; k < file_paths.size() && (*paths)[j].empty(); ++k) {
      if (!named[k] && SameNameIgnoringCase(saved.name, BaseName(file_paths[k]))) {
        (*paths)[j] = file_paths[k];
        named[k] = true;
      }
    }
    if (!(*paths)[j].empty()) continue;
    // An unmatched file is acceptable only when the post was to create it. Its path is then the
    // table's directory plus the saved name: "/d/Kunden.db" and "Kunden.px" give "/d/Kunden.px".
    if (saved.size_before != kAbsent) return Missing(table, journal_path, saved.name);
    (*paths)[j] = table.substr(0, table.size() - BaseName(table).size()) + saved.name;
  }
  // A companion the journal does not name would be left standing beside older table files after a
  // roll back, so it stops the whole operation.
  for (size_t k = 1; k < file_paths.size(); ++k) {
    if (named[k]) continue;
    return Refused("Zur Tabelle '" + table + "' gehört die Datei '" + BaseName(file_paths[k]) +
                   "', die das Journal '" + journal_path +
                   "' nicht nennt: sie ist nach der unterbrochenen Änderung hinzugekommen.");
  }
  return Status::Ok();
}

// Ok when file `index` holds, region by region, the post's old or new bytes
// and a size between its sizes before and after the post: the state the
// post and a roll back can leave, in whatever order their writes reached
// the disk. Anything else was written by another program since.
Status CheckUnchangedSince(Env& env, const Contents& contents, uint8_t index,
                           const std::string& path, const std::string& table,
                           const std::string& journal_path) {
  const FileEntry& saved = contents.files[index];
  if (!env.Exists(path)) {
    // A created file may be absent because the post died before creating it or an earlier roll
    // back already removed it.
    return saved.size_before == kAbsent ? Status::Ok() : Missing(table, journal_path, saved.name);
  }
  auto opened = env.Open(path, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  File& file = **opened;
  auto size = file.Size();
  if (!size.ok()) return size.status();
  // With 4096 bytes before and 6144 after, sizes from 4096 to 6144 pass, while 4095 and 6145 are
  // refused. A created file may be caught half written, so its range starts at 0.
  const uint64_t lowest = saved.size_before == kAbsent ? 0 : saved.size_before;
  if (*size < lowest || *size > saved.size_after) {
    const std::string expected =
        lowest == saved.size_after
            ? std::to_string(lowest)
            : std::to_string(lowest) + " bis " + std::to_string(saved.size_after);
    return ChangedSince(table, journal_path, saved.name,
                        "Größe " + std::to_string(*size) + " Bytes statt " + expected);
  }
  std::vector<uint8_t> now;
  for (const ImageEntry& image : contents.images) {
    if (image.file_index != index) continue;
    const uint64_t length = image.old_bytes.size();
    now.resize(length);
    PX_RETURN_IF_ERROR(ReadExactly(file, image.offset, now, path));
    // For offset 700 and length 1000 the pieces end at file positions 1024, 1536 and 1700, so
    // `starts` is 0, 324, 836. Write cuts the same range the same way, which keeps p in step with
    // new_piece_crcs.
    const std::vector<uint64_t> starts = journal::PieceStarts(image.offset, length);
    for (size_t p = 0; p < starts.size(); ++p) {
      const uint64_t end = p + 1 < starts.size() ? starts[p + 1] : length;
      const auto piece = std::span<const uint8_t>(now).subspan(starts[p], end - starts[p]);
      const bool old = std::memcmp(piece.data(), image.old_bytes.data() + starts[p],
                                   piece.size()) == 0;
      // New bytes are recognised by checksum because the journal does not store them. Each piece
      // is judged alone, so a region with one piece old and the next new still passes.
      if (old || Crc32(piece) == image.new_piece_crcs[p]) continue;
      return ChangedSince(table, journal_path, saved.name,
                          "Bytes ab " + std::to_string(image.offset + starts[p]));
    }
  }
  return Status::Ok();
}

// Can be repeated after an interruption: the same old bytes go to the same offsets, and a created
// file that is already gone counts as done.
Status Restore(Env& env, const Contents& contents, uint8_t index, const std::string& path) {
  const FileEntry& saved = contents.files[index];
  if (saved.size_before == kAbsent) {
    if (!env.Exists(path)) return Status::Ok();
    return env.Remove(path);
  }
  auto opened = env.Open(path, OpenMode::kReadWrite);
  if (!opened.ok()) return opened.status();
  File& file = **opened;
  for (const ImageEntry& image : contents.images) {
    if (image.file_index == index) PX_RETURN_IF_ERROR(file.WriteAt(image.offset, image.old_bytes));
  }
  // Cuts off what the post appended. The sync has to succeed before RollBack deletes the journal,
  // which holds the old bytes.
  PX_RETURN_IF_ERROR(file.Truncate(saved.size_before));
  return file.Sync();
}

}  // namespace

std::string RollbackJournal::PathFor(Env& env, const std::string& db_path) {
  return env.ResolvedPath(db_path) + "-journal";
}

Status RollbackJournal::Write(Env& env, const std::string& journal_path,
                              std::span<const TableFile> files, std::span<const Region> regions) {
  Contents contents;
  for (const TableFile& f : files) {
    FileEntry entry{BaseName(f.path), kAbsent, 0};
    if (f.file != nullptr) {
      auto size = f.file->Size();
      if (!size.ok()) return size.status();
      // Both sizes start equal and the regions below can only raise size_after, so it never falls
      // under size_before.
      entry.size_before = entry.size_after = *size;
    }
    contents.files.push_back(std::move(entry));
  }
  for (const Region& r : regions) {
    FileEntry& entry = contents.files[r.file_index];
    entry.size_after = std::max<uint64_t>(entry.size_after, r.offset + r.new_bytes.size());
    // kAbsent is the largest uint64_t, so the offset test alone would not skip a created file,
    // whose `file` is null. The offset test keeps the subtraction below from wrapping.
    if (entry.size_before == kAbsent || r.offset >= entry.size_before) continue;
    // In a file of 4096 bytes, a region at 3072 with 2048 new bytes gets an image of 1024 bytes,
    // and size_after becomes 5120.
    const uint64_t length = std::min<uint64_t>(r.new_bytes.size(), entry.size_before - r.offset);
    ImageEntry image;
    image.file_index = static_cast<uint8_t>(r.file_index);
    image.offset = r.offset;
    image.old_bytes.resize(length);
    PX_RETURN_IF_ERROR(
        ReadExactly(*files[r.file_index].file, r.offset, image.old_bytes, files[r.file_index].path));
    const std::vector<uint64_t> starts = journal::PieceStarts(r.offset, length);
    for (size_t p = 0; p < starts.size(); ++p) {
      const uint64_t end = p + 1 < starts.size() ? starts[p + 1] : length;
      image.new_piece_crcs.push_back(Crc32(r.new_bytes.subspan(starts[p], end - starts[p])));
    }
    contents.images.push_back(std::move(image));
  }

  const std::vector<uint8_t> body = journal::EncodeBody(contents);
  // Exclusive creation protects a journal left by an interrupted post: overwriting it would lose
  // the old bytes needed to undo that post.
  auto created = env.Open(journal_path, OpenMode::kCreateExclusive);
  if (!created.ok()) return created.status();
  File& journal = **created;
  // The seal goes out only after the images are durable, so a sealed journal
  // always holds complete images.
  PX_RETURN_IF_ERROR(journal.WriteAt(0, body));
  PX_RETURN_IF_ERROR(journal.Sync());
  PX_RETURN_IF_ERROR(journal.WriteAt(
      body.size(), journal::EncodeSeal(body, static_cast<uint32_t>(contents.images.size()))));
  PX_RETURN_IF_ERROR(journal.Sync());
  // Makes the journal's directory entry durable as well; otherwise a power cut could lose the file
  // name after the table has been changed.
  return env.SyncDir(DirName(journal_path));
}

Status RollbackJournal::Commit(Env& env, const std::string& journal_path) {
  // From here on the old bytes are gone, so the table files must already be synced.
  PX_RETURN_IF_ERROR(env.Remove(journal_path));
  return env.SyncDir(DirName(journal_path));
}

Status RollbackJournal::RollBack(Env& env, const std::string& journal_path,
                                 std::span<const std::string> file_paths) {
  if (!env.Exists(journal_path)) return Status::Ok();
  std::vector<uint8_t> bytes;
  {
    // The inner scope releases the journal's handle before Commit removes the file, which some
    // platforms refuse while it is open.
    auto opened = env.Open(journal_path, OpenMode::kRead);
    if (!opened.ok()) return opened.status();
    auto size = (*opened)->Size();
    if (!size.ok()) return size.status();
    // Tested before the resize, so an oversized file is never loaded into memory.
    if (*size > journal::kMaxSize) {
      return Status(StatusCode::kCorrupt,
                    "Das Journal '" + journal_path +
                        "' ist zu groß für ein Journal dieser Anwendung; die Tabelle wurde nicht "
                        "verändert. Bitte sichern Sie die Tabellendateien und das Journal");
    }
    bytes.resize(static_cast<size_t>(*size));
    PX_RETURN_IF_ERROR(ReadExactly(**opened, 0, bytes, journal_path));
  }

  journal::Sealing sealing;
  Contents contents;
  PX_RETURN_IF_ERROR(journal::Decode(bytes, journal_path, &sealing, &contents));
  // The writer died before the seal: no table file has been touched.
  if (sealing == journal::Sealing::kCutShort) return Commit(env, journal_path);

  std::vector<std::string> paths;
  // Afterwards paths[i] belongs to contents.files[i], which lets both loops below use one index.
  PX_RETURN_IF_ERROR(MatchFiles(contents, journal_path, file_paths, &paths));
  // Every file is checked before the first is written, so a refusal leaves
  // all of them as they are.
  for (size_t i = 0; i < paths.size(); ++i) {
    PX_RETURN_IF_ERROR(CheckUnchangedSince(env, contents, static_cast<uint8_t>(i), paths[i],
                                           file_paths[0], journal_path));
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    // A failure here returns with the journal still in place. The next RollBack can start over,
    // because files already restored pass the check as old.
    PX_RETURN_IF_ERROR(Restore(env, contents, static_cast<uint8_t>(i), paths[i]));
  }
  // Makes removals of created files durable before the journal goes; in the other order a power
  // cut could bring such a file back with nothing left to undo it.
  PX_RETURN_IF_ERROR(env.SyncDir(DirName(file_paths[0])));
  return Commit(env, journal_path);
}

}  // namespace px
