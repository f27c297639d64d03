#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/paradox/base/Status.h"

namespace px {

enum class LockKind { kShared, kExclusive };

// One open file. Every read and write of a table goes through this seam so
// that tests can run on memory and inject faults at any operation.
class File {
 public:
  virtual ~File() = default;

  // Reads up to out.size() bytes at offset; *bytes_read is short only at end of file.
  virtual Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) = 0;
  virtual Status WriteAt(uint64_t offset, std::span<const uint8_t> data) = 0;
  virtual StatusOr<uint64_t> Size() = 0;
  virtual Status Truncate(uint64_t size) = 0;
  // Makes every completed write durable.
  virtual Status Sync() = 0;

  // Byte-range locks that belong to this open file (not to the process), so
  // that two handles in one process exclude each other as two programs do.
  // They never wait: a range held by someone else gives StatusCode::kLocked.
  // The operating system drops them when the holder dies, so none goes stale.
  virtual Status Lock(uint64_t offset, uint64_t length, LockKind kind) = 0;
  virtual Status Unlock(uint64_t offset, uint64_t length) = 0;
};

// What a name in the file system stands for.
enum class FileKind {
  kRegular,
  kDirectory,
  kFifo,
  kSocket,
  kDevice,
  kBrokenLink,  // a symbolic link that leads nowhere
  kOther,
};

// What Env::Stat tells of a file: enough to refuse what is no regular file
// and to notice that another program replaced or changed it since.
struct FileInfo {
  FileKind kind = FileKind::kOther;
  uint64_t size = 0;
  uint64_t links = 0;  // the file's names (hard links)
  // Which file it is, whatever its name: no two files share both.
  uint64_t volume = 0;
  uint64_t file_id = 0;
  // In nanoseconds; `changed` moves with every change of the data or of
  // what describes the file, where the system keeps such a time.
  int64_t modified = 0;
  int64_t changed = 0;
};

enum class OpenMode {
  kRead,            // existing file, reading only
  kReadWrite,       // existing file, reading and writing
  kCreateExclusive  // new file, reading and writing; fails when it exists
};

class Env {
 public:
  virtual ~Env() = default;

  virtual StatusOr<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
  virtual bool Exists(const std::string& path) = 0;
  // False when the file's permissions grant writing to nobody. Such a file
  // counts as read-only even for a user (root) whom the system would let write,
  // as the read-only attribute does on Windows.
  virtual bool IsWritable(const std::string& path) = 0;
  // The file `path` names, with symbolic links followed; kFileNotFound when
  // there is none. A link that leads nowhere is no error but a kind of its
  // own: a file written in its place would replace the link.
  virtual StatusOr<FileInfo> Stat(const std::string& path) = 0;
  // Gives `to` the permissions of `from` (and its owner, where the system
  // lets us), so that a file replaced by a new version stays as open or as
  // closed to others as it was.
  virtual Status CopyPermissions(const std::string& from, const std::string& to) = 0;
  virtual Status Remove(const std::string& path) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Makes the directory entries of `dir` durable (creations, renames, removals).
  virtual Status SyncDir(const std::string& dir) = 0;
  // Names (not paths) of the entries of `dir`. Tables find their companion
  // files by name without regard to case, as on Windows; an Env that cannot
  // list answers kUnsupported and the engine then tries the usual spellings.
  virtual StatusOr<std::vector<std::string>> ListDir(const std::string& dir) {
    return Status(StatusCode::kUnsupported,
                  "Das Verzeichnis '" + dir + "' kann nicht gelesen werden.");
  }

  // The path with every symbolic link followed, so that a table reached under
  // two names (a linked folder, Wine's drive links) has one journal; the
  // path as given when it cannot be resolved.
  virtual std::string ResolvedPath(const std::string& path) { return path; }

  // Whether two paths name one file: after following links, and for hard
  // links (one file under two names) where the file system has them. The
  // journal names a table's files by name and must find them under any name.
  virtual bool SameFile(const std::string& a, const std::string& b) {
    return ResolvedPath(a) == ResolvedPath(b);
  }

  // Whether a live process other than this one holds the file: has it open
  // or locked (on Windows: it cannot be opened without sharing). This is
  // how the lock files of another database engine tell a folder in use from
  // one its users have left. An Env without processes answers false.
  virtual bool HeldByAnotherProcess(const std::string& /*path*/) { return false; }

  // The path under which the file system knows `path`, for a table opened by
  // a name a Windows program wrote (a drive letter, another letter case).
  // Everything the engine derives from a table's name (companions, journal,
  // locks; ResolvedPath then follows the links) starts from this path. The
  // identity where names are taken as they are written (memory, Windows).
  virtual StatusOr<std::string> MapPath(const std::string& path) { return path; }

  // The clock of every wait for another program (its post, its read):
  // monotonic, so that setting the system's time neither ends a wait early
  // nor stretches it. A test Env may let its time pass without waiting.
  virtual std::chrono::steady_clock::time_point MonotonicNow() = 0;
  virtual void SleepFor(std::chrono::steady_clock::duration duration) = 0;

  // The operating system's file system.
  static Env* Default();
};

}  // namespace px
