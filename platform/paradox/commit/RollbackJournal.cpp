#include "platform/paradox/commit/RollbackJournal.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/paradox/base/Crc32.h"
#include "platform/paradox/commit/JournalFileList.h"
#include "platform/paradox/commit/RollbackJournalFormat.h"
#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/text/CaseFold.h"

namespace px {
namespace {

using journal::Contents;
using journal::FileEntry;
using journal::ImageEntry;
using journal::Refused;

// Reads exactly `length` bytes, failing on a short read.
Status ReadExactly(File& file, uint64_t offset, std::span<uint8_t> out, const std::string& path) {
  size_t got = 0;
  PX_RETURN_IF_ERROR(file.ReadAt(offset, out, &got));
  if (got != out.size()) {
    return Status(StatusCode::kIoError, "Datei '" + path + "' konnte nicht vollständig gelesen werden");
  }
  return Status::Ok();
}

std::vector<uint32_t> PieceCrcs(uint64_t offset, std::span<const uint8_t> bytes) {
  std::vector<uint32_t> crcs;
  const std::vector<uint64_t> starts = journal::PieceStarts(offset, bytes.size());
  for (size_t p = 0; p < starts.size(); ++p) {
    const uint64_t end = p + 1 < starts.size() ? starts[p + 1] : bytes.size();
    crcs.push_back(Crc32(bytes.subspan(starts[p], end - starts[p])));
  }
  return crcs;
}

bool AllZero(std::span<const uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

Status ChangedSince(const std::string& table, const std::string& journal_path,
                    const std::string& file, const std::string& what) {
  return Refused("Die Tabelle '" + table +
                 "' wurde nach einer unterbrochenen Änderung von einem anderen Programm geändert "
                 "(Datei '" + file + "', " + what + "). Das Journal '" + journal_path +
                 "' wird deshalb nicht angewandt: es würde diese Änderungen zerstören.");
}

// Whether `piece` (read at `at` in the file) is what the post may have left
// there: for an old region its old bytes or its new ones; beyond the old end
// the post's new bytes, or zeros where a crash kept the file's new size but
// not the write (nothing anyone wrote is lost by cutting zeros off).
bool PieceIsThePosts(std::span<const uint8_t> piece, const ImageEntry* image, uint64_t at,
                     size_t piece_index, bool whole) {
  if (image == nullptr) return AllZero(piece);
  if (!image->appended &&
      std::memcmp(piece.data(), image->old_bytes.data() + (at - image->offset), piece.size()) == 0) {
    return true;
  }
  if (whole && Crc32(piece) == image->new_piece_crcs[piece_index]) return true;
  return image->appended && AllZero(piece);
}

// Ok when the file at `path` holds, piece by piece, the post's old or new
// bytes (beyond its old end: the post's bytes or zeros) and a size between
// its sizes before and after the post: the states the post and a roll back
// can leave, in whatever order their writes reached the disk. Anything else
// was written by another program since.
Status CheckUnchangedSince(Env& env, const Contents& contents, uint8_t index,
                           const std::string& path, const std::string& table,
                           const std::string& journal_path) {
  const FileEntry& saved = contents.files[index];
  auto opened = env.Open(path, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  File& file = **opened;
  auto size = file.Size();
  if (!size.ok()) return size.status();
  if (*size < saved.size_before || *size > saved.size_after) {
    const std::string expected =
        saved.size_before == saved.size_after
            ? std::to_string(saved.size_before)
            : std::to_string(saved.size_before) + " bis " + std::to_string(saved.size_after);
    return ChangedSince(table, journal_path, saved.name,
                        "Größe " + std::to_string(*size) + " Bytes statt " + expected);
  }
  // Every piece of every region, then every byte beyond the old end that
  // no region covers.
  std::vector<const ImageEntry*> regions;
  for (const ImageEntry& image : contents.images) {
    if (image.file_index == index) regions.push_back(&image);
  }
  std::sort(regions.begin(), regions.end(),
            [](const ImageEntry* a, const ImageEntry* b) { return a->offset < b->offset; });
  std::vector<uint8_t> now;
  uint64_t uncovered = saved.size_before;
  auto check = [&](uint64_t from, uint64_t to, const ImageEntry* image) -> Status {
    const std::vector<uint64_t> starts =
        journal::PieceStarts(from, std::min<uint64_t>(to, std::max(from, *size)) - from);
    for (size_t p = 0; p < starts.size(); ++p) {
      const uint64_t at = from + starts[p];
      const uint64_t full_end = std::min(to, (at / journal::kPieceSize + 1) * journal::kPieceSize);
      const uint64_t end = std::min(full_end, *size);
      now.resize(end - at);
      PX_RETURN_IF_ERROR(ReadExactly(file, at, now, path));
      if (!PieceIsThePosts(now, image, at, p, end == full_end)) {
        return ChangedSince(table, journal_path, saved.name, "Bytes ab " + std::to_string(at));
      }
    }
    return Status::Ok();
  };
  for (const ImageEntry* image : regions) {
    if (image->appended && uncovered < image->offset) {
      PX_RETURN_IF_ERROR(check(uncovered, image->offset, nullptr));
    }
    PX_RETURN_IF_ERROR(check(image->offset, image->offset + image->length, image));
    if (image->appended) uncovered = image->offset + image->length;
  }
  if (uncovered < *size) PX_RETURN_IF_ERROR(check(uncovered, *size, nullptr));
  return Status::Ok();
}

Status Restore(Env& env, const Contents& contents, uint8_t index, const std::string& path) {
  auto opened = env.Open(path, OpenMode::kReadWrite);
  if (!opened.ok()) return opened.status();
  File& file = **opened;
  for (const ImageEntry& image : contents.images) {
    if (image.file_index == index && !image.appended) {
      PX_RETURN_IF_ERROR(file.WriteAt(image.offset, image.old_bytes));
    }
  }
  PX_RETURN_IF_ERROR(file.Truncate(contents.files[index].size_before));
  return file.Sync();
}

Status ReadJournal(Env& env, const std::string& journal_path, std::vector<uint8_t>* bytes) {
  auto opened = env.Open(journal_path, OpenMode::kRead);
  if (!opened.ok()) return opened.status();
  auto size = (*opened)->Size();
  if (!size.ok()) return size.status();
  if (*size > journal::kMaxSize) {
    return Refused("Das Journal '" + journal_path + "' ist zu groß für ein Journal dieser "
                   "Anwendung.");
  }
  bytes->resize(static_cast<size_t>(*size));
  return ReadExactly(**opened, 0, *bytes, journal_path);
}

// Each table file under the name the journal gives it, with its size now;
// refused unless those names lead back to the very files: a journal that
// named others could not be applied after a crash.
Status DescribeFiles(Env& env, const std::string& journal_path,
                     std::span<const RollbackJournal::TableFile> files, Contents* contents) {
  std::vector<std::string> file_paths;
  for (const RollbackJournal::TableFile& file : files) file_paths.push_back(file.path);
  const std::vector<std::string> names = journal::NamesFor(journal_path, file_paths);
  for (size_t i = 0; i < files.size(); ++i) {
    auto size = files[i].file->Size();
    if (!size.ok()) return size.status();
    contents->files.push_back({names[i], *size, *size});
  }
  std::vector<std::string> checked;
  Status matched = journal::MatchFiles(env, journal_path, contents->files, file_paths, &checked);
  if (!matched.ok()) {
    return Status(StatusCode::kUnsupported,
                  "Die Dateien der Tabelle '" + file_paths[0] +
                      "' liegen nicht unter dem Namen der Tabelle in ihrem Ordner; eine Änderung "
                      "könnte nach einem Absturz nicht zurückgenommen werden und unterbleibt.");
  }
  return Status::Ok();
}

// The part of `region` inside the file's old end keeps its original bytes;
// the part beyond it only the checksums of what the post appends there.
Status AddImages(const RollbackJournal::TableFile& file, const RollbackJournal::Region& region,
                 Contents* contents) {
  FileEntry& entry = contents->files[region.file_index];
  const uint64_t end = region.offset + region.new_bytes.size();
  entry.size_after = std::max(entry.size_after, end);
  if (region.offset < entry.size_before) {
    ImageEntry image;
    image.file_index = static_cast<uint8_t>(region.file_index);
    image.offset = region.offset;
    image.length = std::min(end, entry.size_before) - region.offset;
    image.old_bytes.resize(image.length);
    PX_RETURN_IF_ERROR(ReadExactly(*file.file, region.offset, image.old_bytes, file.path));
    image.new_piece_crcs = PieceCrcs(region.offset, region.new_bytes.first(image.length));
    contents->images.push_back(std::move(image));
  }
  if (end > entry.size_before) {
    ImageEntry appended;
    appended.file_index = static_cast<uint8_t>(region.file_index);
    appended.appended = true;
    appended.offset = std::max(region.offset, entry.size_before);
    appended.length = end - appended.offset;
    appended.new_piece_crcs =
        PieceCrcs(appended.offset, region.new_bytes.last(static_cast<size_t>(appended.length)));
    contents->images.push_back(std::move(appended));
  }
  return Status::Ok();
}

// Writes the journal under its pending name: the images, synced, and only
// then the seal, synced again. On failure nothing of it stays.
Status WriteSealed(Env& env, const std::string& pending, const Contents& contents) {
  const std::vector<uint8_t> body = journal::EncodeBody(contents);
  auto created = env.Open(pending, OpenMode::kCreateExclusive);
  if (!created.ok()) return created.status();
  File& journal = **created;
  Status written = journal.WriteAt(0, body);
  if (written.ok()) written = journal.Sync();
  if (written.ok()) {
    written = journal.WriteAt(
        body.size(), journal::EncodeSeal(body, static_cast<uint32_t>(contents.images.size())));
  }
  if (written.ok()) written = journal.Sync();
  if (!written.ok()) (void)env.Remove(pending);
  return written;
}

// Gives the sealed journal its name: a journal under its own name is always
// whole, and a writer that dies before the rename has touched no table file.
Status Publish(Env& env, const std::string& pending, const std::string& journal_path) {
  if (env.Exists(journal_path)) {
    (void)env.Remove(pending);
    return Status(StatusCode::kLocked, "Das Journal '" + journal_path + "' ist schon vorhanden.");
  }
  PX_RETURN_IF_ERROR(env.Rename(pending, journal_path));
  Status durable = env.SyncDir(DirName(journal_path));
  // No table file is touched yet: a journal whose name may not last goes
  // again, rather than stay to block every later open of the table.
  if (!durable.ok()) (void)env.Remove(journal_path);
  return durable;
}

}  // namespace

std::string RollbackJournal::PathFor(Env& env, const std::string& db_path) {
  return PathFor(env, db_path, FolderListing{});
}

std::string RollbackJournal::PathFor(Env& env, const std::string& db_path,
                                     const FolderListing& listed) {
  const std::string real = env.ResolvedPath(db_path);
  const std::string prefix = real.substr(0, real.size() - BaseName(real).size());
  const std::string dir = DirName(real);
  // A table opened by a relative name, or through a link, was listed under
  // another name of its folder, or in another folder: the same folder only
  // when both names lead to it.
  const bool same_folder =
      listed.listed && (listed.dir == dir || env.SameFile(listed.dir, dir));
  StatusOr<std::vector<std::string>> own = std::vector<std::string>();
  if (!same_folder) own = env.ListDir(dir);
  const std::vector<std::string>* entries =
      same_folder ? &listed.entries : (own.ok() ? &own.value() : nullptr);
  if (entries == nullptr) return real + "-journal";
  const auto names_the_table = [&](const std::string& entry) {
    return EndsWithAsciiIgnoreCase(entry, ".db") && env.SameFile(prefix + entry, real);
  };
  std::string first = BaseName(real);
  // Named in other letter case than the folder spells it, on a file system
  // that ignores case: the folder's spelling counts, or the journal's name
  // would depend on how the table was named.
  if (std::find(entries->begin(), entries->end(), first) == entries->end()) {
    const auto spelled = std::find_if(entries->begin(), entries->end(), names_the_table);
    if (spelled != entries->end()) first = *spelled;
  }
  for (const std::string& entry : *entries) {
    if (entry < first && names_the_table(entry)) first = entry;
  }
  return prefix + first + "-journal";
}

std::string RollbackJournal::PendingPathFor(const std::string& journal_path) {
  return journal_path + ".tmp";
}

Status RollbackJournal::Write(Env& env, const std::string& journal_path,
                              std::span<const TableFile> files, std::span<const Region> regions) {
  Contents contents;
  PX_RETURN_IF_ERROR(DescribeFiles(env, journal_path, files, &contents));
  for (const Region& region : regions) {
    PX_RETURN_IF_ERROR(AddImages(files[region.file_index], region, &contents));
  }
  const std::string pending = PendingPathFor(journal_path);
  if (env.Exists(pending)) PX_RETURN_IF_ERROR(env.Remove(pending));
  PX_RETURN_IF_ERROR(WriteSealed(env, pending, contents));
  return Publish(env, pending, journal_path);
}

Status RollbackJournal::Commit(Env& env, const std::string& journal_path) {
  PX_RETURN_IF_ERROR(env.Remove(journal_path));
  return env.SyncDir(DirName(journal_path));
}

Status RollbackJournal::RollBack(Env& env, const std::string& journal_path,
                                 std::span<const std::string> file_paths) {
  if (!env.Exists(journal_path)) return Status::Ok();
  std::vector<uint8_t> bytes;
  PX_RETURN_IF_ERROR(ReadJournal(env, journal_path, &bytes));
  Contents contents;
  PX_RETURN_IF_ERROR(journal::Decode(bytes, journal_path, &contents));
  std::vector<std::string> paths;
  PX_RETURN_IF_ERROR(journal::MatchFiles(env, journal_path, contents.files, file_paths, &paths));
  // Every file is checked before the first is written, so a refusal leaves
  // all of them as they are.
  for (size_t i = 0; i < paths.size(); ++i) {
    PX_RETURN_IF_ERROR(CheckUnchangedSince(env, contents, static_cast<uint8_t>(i), paths[i],
                                           file_paths[0], journal_path));
  }
  for (size_t i = 0; i < paths.size(); ++i) {
    PX_RETURN_IF_ERROR(Restore(env, contents, static_cast<uint8_t>(i), paths[i]));
  }
  PX_RETURN_IF_ERROR(env.SyncDir(DirName(journal_path)));
  Status removed = Commit(env, journal_path);
  if (removed.ok() || !env.Exists(journal_path)) return removed;
  // The files are whole again; the journal that stays would roll back the
  // same bytes once more, which changes nothing.
  return Status(removed.code(),
                "Die Tabelle '" + file_paths[0] + "' hat wieder den Stand vor der unterbrochenen "
                "Änderung, aber das Journal '" + journal_path + "' ließ sich nicht löschen: " +
                    removed.message() + " Bitte geben Sie den Ordner zum Schreiben frei und "
                    "öffnen Sie die Tabelle noch einmal.");
}

}  // namespace px
