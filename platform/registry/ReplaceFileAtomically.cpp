/*
 * Replaces a file on POSIX systems by writing a temporary file and renaming it over the target.
 * The steps share one error variable: after the first failure the remaining ones are skipped,
 * except for closing the descriptor. Failures are returned as a RegResult naming the file or
 * directory concerned.
 */
#ifndef _WIN32

#include "platform/registry/ReplaceFileAtomically.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <random>

#include "platform/paradox/SystemErrorText.h"

namespace reg {
namespace {

RegResult WriteFailure(const std::string& path, int error) {
  const RegCode code = error == EACCES || error == EPERM || error == EROFS ? RegCode::kAccessDenied
                                                                           : RegCode::kIoError;
  return RegResult(code, "Die Datei '" + path + "' konnte nicht geschrieben werden (" +
                             px::SystemErrorText(error) + ").");
}

// "user.reg" gives ".", "/user.reg" gives "/", and "/a/user.reg" gives "/a".
std::string ParentDirectory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // write may take only part of the data, so the rest is offered again; an interrupted call is
    // simply repeated.
    const ssize_t written = ::write(fd, data.data(), data.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(written));
  }
  return true;
}

}  // namespace

RegResult ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  std::string target = path;
  struct stat original;
  const bool existed = ::stat(path.c_str(), &original) == 0;
  if (existed) {
    char resolved[PATH_MAX];
    // Renaming over a symbolic link would replace the link itself, so the file behind it becomes
    // the target. The temporary name is built from that target too, which keeps both in one
    // directory, as rename cannot cross file systems.
    if (::realpath(path.c_str(), resolved) != nullptr) target = resolved;
  }
  const std::string directory = ParentDirectory(target);

  std::random_device random;
  std::string temp;
  int fd = -1;
  // O_EXCL refuses an existing name, and only that refusal leads to another try with a new random
  // number.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = target + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(random());
    // The system applies the user's umask to a new file, as for any file the user makes.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return WriteFailure(target, errno);
  }
  if (fd < 0) return WriteFailure(target, EEXIST);

  int error = 0;
  if (existed) {
    // The umask has already narrowed the mode given to open, so the original bits are set
    // explicitly.
    if (::fchmod(fd, original.st_mode & 07777) != 0) error = errno;
    // Only a privileged user can give the file back to its owner; anyone else
    // already is the owner of what they create.
    if (error == 0 && (original.st_uid != ::geteuid() || original.st_gid != ::getegid())) {
      [[maybe_unused]] int ignored = ::fchown(fd, original.st_uid, original.st_gid);
    }
  }
  if (error == 0 && !WriteAll(fd, contents)) error = errno;
  // The data must reach the disk before the rename, or a crash could leave the new name on
  // incomplete contents.
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return WriteFailure(target, error);
  }

  // The rename is only durable once the directory entry is.
  const int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return WriteFailure(directory, errno);
  error = ::fsync(dir_fd) == 0 ? 0 : errno;
  ::close(dir_fd);
  // A failure from here on is reported although the new contents are already in place under the
  // target name.
  if (error != 0) return WriteFailure(directory, error);
  return RegResult::Ok();
}

}  // namespace reg

#endif  // _WIN32
