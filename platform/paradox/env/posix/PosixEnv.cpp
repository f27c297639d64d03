// The engine's Env on the POSIX file system.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/SystemErrorText.h"
#include "platform/paradox/env/posix/FileHolders.h"
#include "platform/paradox/env/posix/PathMapping.h"

namespace px {
namespace {

// Sorts errno values into the engine's status codes. `action` is a German past participle and
// appears only in the default text: "gelesen" gives "konnte nicht gelesen werden". ENOTDIR counts
// as not found because a path that runs through a plain file names nothing.
Status ErrnoStatus(int error, const std::string& path, const std::string& action) {
  const std::string detail = SystemErrorText(error);
  switch (error) {
    case ENOENT:
    case ENOTDIR:
      return Status(StatusCode::kFileNotFound, "Die Datei '" + path + "' wurde nicht gefunden.");
    case EACCES:
    case EPERM:
    case EROFS:
      return Status(StatusCode::kReadOnly,
                    "Die Datei '" + path + "' darf nicht geschrieben werden (" + detail + ").");
    case ENOSPC:
    case EDQUOT:
      return Status(StatusCode::kDiskFull, "Für die Datei '" + path +
                                               "' ist kein Speicherplatz mehr frei (" + detail +
                                               ").");
    default:
      return Status(StatusCode::kIoError, "Die Datei '" + path + "' konnte nicht " + action +
                                              " werden (" + detail + ").");
  }
}

// A folder that may not be read is a cause of its own: files in it may be
// written, but what is written there cannot be made durable.
Status FolderStatus(int error, const std::string& dir, const std::string& action) {
  // EROFS stays with the general mapping, since a read-only file system does not stop a folder
  // from being read.
  if (error != EACCES && error != EPERM) return ErrnoStatus(error, dir, action);
  return Status(StatusCode::kReadOnly, "Der Ordner '" + dir + "' darf nicht gelesen werden (" +
                                           SystemErrorText(error) +
                                           "); ohne Leserecht für den Ordner lässt sich eine "
                                           "Änderung darin nicht sicher speichern.");
}

// The words carry their German article because Open puts them straight after "sondern". Regular
// files and directories never get here; Open deals with them first.
std::string KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "eine benannte Pipe (FIFO)";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "ein Gerät";
  if (S_ISSOCK(mode)) return "ein Socket";
  return "etwas anderes";
}

// Links have no case here: Stat follows them and reports a dangling one itself as kBrokenLink.
FileKind KindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileKind::kRegular;
  if (S_ISDIR(mode)) return FileKind::kDirectory;
  if (S_ISFIFO(mode)) return FileKind::kFifo;
  if (S_ISSOCK(mode)) return FileKind::kSocket;
  if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::kDevice;
  return FileKind::kOther;
}

// 2 s and 5 ns become 2000000005. The cast comes before the multiplication so that the product is
// computed in 64 bits even where time_t is narrower.
int64_t Nanoseconds(const timespec& time) {
  return static_cast<int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileInfo InfoOf(const struct stat& st) {
  FileInfo info;
  info.kind = KindOfMode(st.st_mode);
  info.size = static_cast<uint64_t>(st.st_size);
  info.links = static_cast<uint64_t>(st.st_nlink);
  // Volume and file id identify a file only as a pair, since inode numbers repeat across file
  // systems. SameFile compares the same two values.
  info.volume = static_cast<uint64_t>(st.st_dev);
  info.file_id = static_cast<uint64_t>(st.st_ino);
  info.modified = Nanoseconds(st.st_mtim);
  // This is the time of the last inode change, which chmod or a new hard link also moves; it is
  // not the creation time.
  info.changed = Nanoseconds(st.st_ctim);
  return info;
}

class PosixFile : public File {
 public:
  // Takes over `fd`, which the destructor closes. The path serves only for messages, so a later
  // rename does not disturb the handle.
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }

  // pread may deliver less than asked, so the loop runs until the span is full or the file ends.
  // Reading 100 bytes at offset 50 of a 120-byte file returns Ok with *bytes_read = 70. After an
  // error *bytes_read is left unset.
  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* bytes_read) override {
    size_t done = 0;
    while (done < out.size()) {
      const ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        // A signal arrived before anything was transferred, so the same range is tried again.
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, path_, "gelesen");
      }
      // The end of the file is no error; callers must compare *bytes_read with what they asked
      // for.
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    *bytes_read = done;
    return Status::Ok();
  }

  // Ok means the whole span was written; after an error a first part of it may already be in the
  // file. Writing beyond the end extends the file, and a gap reads as zeros.
  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    size_t done = 0;
    while (done < data.size()) {
      const ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return ErrnoStatus(errno, path_, "geschrieben");
      }
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  StatusOr<uint64_t> Size() override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return ErrnoStatus(errno, path_, "gelesen");
    return static_cast<uint64_t>(st.st_size);
  }

  // ftruncate can lengthen as well: a size beyond the present end appends zero bytes.
  Status Truncate(uint64_t size) override {
    if (::ftruncate(fd_, static_cast<off_t>(size)) != 0) {
      return ErrnoStatus(errno, path_, "gekürzt");
    }
    return Status::Ok();
  }

  // This covers the file itself. A newly created or renamed directory entry becomes durable
  // through SyncDir.
  Status Sync() override {
    if (::fsync(fd_) != 0) return ErrnoStatus(errno, path_, "gesichert");
    return Status::Ok();
  }

  // The system grants a write lock only on a descriptor open for writing, so an exclusive lock
  // fails on a file opened with kRead.
  Status Lock(uint64_t offset, uint64_t length, LockKind kind) override {
    return SetLock(offset, length, kind == LockKind::kShared ? F_RDLCK : F_WRLCK);
  }

  Status Unlock(uint64_t offset, uint64_t length) override {
    return SetLock(offset, length, F_UNLCK);
  }

 private:
  // Open-file-description locks belong to this handle, not to the process,
  // and never wait.
  Status SetLock(uint64_t offset, uint64_t length, short type) {
    struct flock lock;
    // F_OFD_SETLK requires l_pid to be 0 and otherwise fails with EINVAL.
    std::memset(&lock, 0, sizeof(lock));
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(offset);
    // A length of 0 has a special meaning to fcntl: from the offset to the end of the file,
    // however far it grows.
    lock.l_len = static_cast<off_t>(length);
    if (::fcntl(fd_, F_OFD_SETLK, &lock) != 0) {
      // POSIX allows either code for a conflicting lock, so both become kLocked, which callers can
      // tell apart from a real I/O error.
      if (errno == EAGAIN || errno == EACCES) {
        return Status(StatusCode::kLocked,
                      "Die Datei '" + path_ + "' wird von einem anderen Programm gesperrt.");
      }
      return ErrnoStatus(errno, path_, "gesperrt");
    }
    return Status::Ok();
  }

  int fd_;
  std::string path_;
};

class PosixEnv : public Env {
 public:
  // Hands out a PosixFile only after fstat has shown a regular file. Asking the open descriptor
  // instead of the path means that the file checked is the file used, even if the name changes in
  // between.
  StatusOr<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    // Without O_NONBLOCK opening a FIFO waits for a writer that may never
    // come. The flag stays set: only regular files are kept open, and their
    // reads and writes do not heed it, so clearing it would cost two calls
    // for every file opened.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
      case OpenMode::kRead:
        flags |= O_RDONLY;
        break;
      case OpenMode::kReadWrite:
        flags |= O_RDWR;
        break;
      case OpenMode::kCreateExclusive:
        // With O_EXCL the check and the creation are one step, so of two programs creating the
        // same name only one succeeds.
        flags |= O_RDWR | O_CREAT | O_EXCL;
        break;
    }
    int fd;
    do {
      // The umask cuts these bits down: 0666 under a umask of 022 gives 0644.
      fd = ::open(path.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
      if (errno == EEXIST) {
        return Status(StatusCode::kIoError, "Die Datei '" + path + "' gibt es bereits.");
      }
      // Opening a directory fails this way only when writing is asked for. With kRead the open
      // succeeds, and the S_ISDIR check below returns the same status.
      if (errno == EISDIR) {
        return Status(StatusCode::kNotATable, "'" + path + "' ist ein Verzeichnis.");
      }
      // ErrnoStatus would answer kReadOnly and speak of writing, which misleads a caller who only
      // wanted to read.
      if (mode == OpenMode::kRead && (errno == EACCES || errno == EPERM)) {
        return Status(StatusCode::kIoError, "Die Datei '" + path + "' darf nicht gelesen werden.");
      }
      return ErrnoStatus(errno, path, "geöffnet");
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      // close may overwrite errno, so it is kept first.
      const int error = errno;
      ::close(fd);
      return ErrnoStatus(error, path, "geöffnet");
    }
    // Tables, companions and journals are regular files; a FIFO would block
    // every read and a device never ends.
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      if (S_ISDIR(st.st_mode)) {
        return Status(StatusCode::kNotATable, "'" + path + "' ist ein Verzeichnis.");
      }
      return Status(StatusCode::kNotATable, "'" + path + "' ist keine gewöhnliche Datei, sondern " +
                                                KindOf(st.st_mode) + ", und wird nicht geöffnet.");
    }
    return std::unique_ptr<File>(new PosixFile(fd, path));
  }

  bool Exists(const std::string& path) override {
    struct stat st;
    // stat follows links, so a dangling link counts as absent, and so does a path that cannot be
    // looked up for lack of permission.
    return ::stat(path.c_str(), &st) == 0;
  }

  bool IsWritable(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    // Goes by the mode bits alone: 0444 gives false, and one write bit for owner, group or others
    // gives true.
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
  }

  StatusOr<FileInfo> Stat(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) return InfoOf(st);
    // The lstat below overwrites errno, and the status further down still needs the first error.
    const int error = errno;
    // stat reports ENOENT both for a missing name and for a link without its target; lstat looks
    // at the link itself and tells them apart. A broken link is returned as a result, not an
    // error, with only `kind` filled in.
    if (error == ENOENT && ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      FileInfo broken;
      broken.kind = FileKind::kBrokenLink;
      return broken;
    }
    if (error == ENOENT || error == ENOTDIR) {
      return Status(StatusCode::kFileNotFound, "Die Datei '" + path + "' wurde nicht gefunden.");
    }
    // EACCES ends here rather than in ErrnoStatus, whose text for it speaks of writing.
    return Status(StatusCode::kIoError, "Die Datei '" + path + "' konnte nicht gelesen werden (" +
                                            SystemErrorText(error) + ").");
  }

  Status CopyPermissions(const std::string& from, const std::string& to) override {
    struct stat st;
    if (::stat(from.c_str(), &st) != 0) return ErrnoStatus(errno, from, "gelesen");
    // The mask keeps the permission, setuid, setgid and sticky bits and removes the file type,
    // which st_mode also holds.
    if (::chmod(to.c_str(), st.st_mode & 07777) != 0) return ErrnoStatus(errno, to, "geändert");
    // Only a privileged user can give the file to another owner; anyone else
    // already owns what they create.
    if (st.st_uid != ::geteuid() || st.st_gid != ::getegid()) {
      [[maybe_unused]] const int ignored = ::chown(to.c_str(), st.st_uid, st.st_gid);
    }
    return Status::Ok();
  }

  // Removes the name, and for a link the link itself. Open handles keep the contents readable
  // until they are closed.
  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return ErrnoStatus(errno, path, "gelöscht");
    return Status::Ok();
  }

  // Replaces an existing target in one step, so other programs see either the old file or the new
  // one. Both paths must lie on one file system. SyncDir on the folder makes the new name durable.
  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) return ErrnoStatus(errno, from, "umbenannt");
    return Status::Ok();
  }

  Status SyncDir(const std::string& dir) override {
    // A directory can be opened only for reading, so this needs read permission on it; hence
    // FolderStatus for the failure.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FolderStatus(errno, dir, "geöffnet");
    const int result = ::fsync(fd);
    // Kept before close, which may change errno.
    const int error = errno;
    ::close(fd);
    if (result != 0) return ErrnoStatus(error, dir, "gesichert");
    return Status::Ok();
  }

  StatusOr<std::vector<std::string>> ListDir(const std::string& dir) override {
    DIR* handle = ::opendir(dir.c_str());
    if (handle == nullptr) return FolderStatus(errno, dir, "gelesen");
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(handle)) {
      // Copied at once, because the next readdir may overwrite the entry. The names come without
      // the folder and in no particular order.
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(handle);
    return names;
  }

  std::string ResolvedPath(const std::string& path) override {
    char resolved[PATH_MAX];
    // realpath needs every component to exist; for a file not yet created the path comes back as
    // given.
    if (::realpath(path.c_str(), resolved) == nullptr) return path;
    return resolved;
  }

  bool SameFile(const std::string& a, const std::string& b) override {
    struct stat first, second;
    if (::stat(a.c_str(), &first) != 0 || ::stat(b.c_str(), &second) != 0) {
      // Without both identities there is nothing to compare, so the base class decides.
      return Env::SameFile(a, b);
    }
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  bool HeldByAnotherProcess(const std::string& path) override {
    // The checks run from left to right and stop at the first answer: OpenInAnotherProcess is
    // asked only when no lock was found and MayBeOpenElsewhere agrees.
    return posix::LockedByAnotherProcess(path) ||
           (posix::MayBeOpenElsewhere(path) && posix::OpenInAnotherProcess(path));
  }

  StatusOr<std::string> MapPath(const std::string& path) override {
    // The px:: is needed: inside the class, plain MapPath would find this member function instead.
    std::optional<std::string> resolved = px::MapPath(path);
    if (!resolved) {
      return Status(StatusCode::kFileNotFound,
                    "Der Pfad '" + path + "' führt zu keinem Laufwerk des Wine-Präfix.");
    }
    return std::move(*resolved);
  }

  std::chrono::steady_clock::time_point MonotonicNow() override {
    return std::chrono::steady_clock::now();
  }

  void SleepFor(std::chrono::steady_clock::duration duration) override {
    std::this_thread::sleep_for(duration);
  }
};

}  // namespace

// The one instance is built on the first call, even if several threads make it at once, and
// belongs to this function; callers must not delete it.
Env* Env::Default() {
  static PosixEnv env;
  return &env;
}

}  // namespace px
