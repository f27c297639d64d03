#include "platform/registry/posix/ReplaceFileAtomically.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>
#include <vector>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/env/SystemErrorText.h"

namespace reg {
namespace {

RegResult WriteFailure(const std::string& path, int error) {
  const RegCode code = error == EACCES || error == EPERM || error == EROFS ? RegCode::kAccessDenied
                                                                           : RegCode::kIoError;
  return RegResult(code, "Die Datei '" + path + "' konnte nicht geschrieben werden (" +
                             px::SystemErrorText(error) + ").");
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

// Copies the first `length` bytes of `source` to `target`; false with errno
// set on a failure, and with *shrank when the source ends before them.
bool CopyPrefix(int source, int target, off_t length, bool* shrank) {
  std::vector<char> block(64 * 1024);
  off_t done = 0;
  while (done < length) {
    const size_t wanted = static_cast<size_t>(std::min<off_t>(length - done, block.size()));
    const ssize_t got = ::pread(source, block.data(), wanted, done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) {
      *shrank = true;
      return false;
    }
    if (!WriteAll(target, std::string_view(block.data(), static_cast<size_t>(got)))) return false;
    done += got;
  }
  return true;
}

// Whether the file at `path` is still the one the caller read.
bool StillAsRead(const std::string& path, const FileIdentity& expected) {
  struct stat now;
  if (::lstat(path.c_str(), &now) != 0) return !expected.exists && errno == ENOENT;
  if (S_ISLNK(now.st_mode) && ::stat(path.c_str(), &now) != 0) return false;
  return expected.Unchanged(now);
}

RegResult Changed(const std::string& path) {
  return RegResult(RegCode::kChanged, "Die Datei '" + path +
                                          "' wurde von einem anderen Programm geändert, "
                                          "während sie gelesen wurde.");
}

}  // namespace

RegResult ReplaceFileAtomically(const std::string& path, const FileIdentity& expected,
                                int source_fd, std::string_view appended) {
  if (expected.exists && expected.links > 1) {
    return RegResult(RegCode::kAccessDenied,
                     "Die Datei '" + path +
                         "' hat mehrere Namen (harte Links); eine neue Datei an ihrer Stelle "
                         "würde sie von den anderen trennen, darum bleibt sie unverändert.");
  }
  if (!StillAsRead(path, expected)) return Changed(path);
  std::string target = path;
  if (expected.exists) {
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  const std::string directory = px::DirName(target);

  std::random_device random;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
    // The system applies the user's umask to a new file, as for any file the user makes.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return WriteFailure(target, errno);
  }
  if (fd < 0) return WriteFailure(target, EEXIST);

  int error = 0;
  bool shrank = false;
  if (expected.exists) {
    struct stat original;
    if (::fstat(source_fd, &original) != 0 || ::fchmod(fd, original.st_mode & 07777) != 0) {
      error = errno;
    }
    // Only a privileged user can give the file back to its owner; anyone else
    // already is the owner of what they create.
    if (error == 0 && (original.st_uid != ::geteuid() || original.st_gid != ::getegid())) {
      [[maybe_unused]] int ignored = ::fchown(fd, original.st_uid, original.st_gid);
    }
    if (error == 0 && !CopyPrefix(source_fd, fd, expected.size, &shrank) && !shrank) {
      error = errno;
    }
  }
  if (error == 0 && !shrank && !WriteAll(fd, appended)) error = errno;
  if (error == 0 && !shrank && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  // Wine may have put its own file in place while ours was written.
  const bool changed = shrank || (error == 0 && !StillAsRead(path, expected));
  if (error == 0 && !changed && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0 || changed) {
    ::unlink(temp.c_str());
    return changed ? Changed(path) : WriteFailure(target, error);
  }

  // The rename is only durable once the directory entry is.
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return WriteFailure(directory, errno);
  error = ::fsync(dir_fd) == 0 ? 0 : errno;
  ::close(dir_fd);
  if (error != 0) return WriteFailure(directory, error);
  return RegResult::Ok();
}

}  // namespace reg
