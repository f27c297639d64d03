#include "platform/paradox/env/posix/FileHolders.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>

#include <climits>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/paradox/env/PathNames.h"
#include "platform/paradox/text/CaseFold.h"

namespace px::posix {
namespace {

bool IsNumber(const char* name) {
  if (*name == '\0') return false;
  for (; *name != '\0'; ++name) {
    if (!std::isdigit(static_cast<unsigned char>(*name))) return false;
  }
  return true;
}

// Whether one of the descriptors in `fd_dir` (a /proc/<pid>/fd) is the file
// `target`. The link text is read first and only a link with the file's
// name is followed: following every link would stat whatever the process
// has open, a hung network share included.
bool HasOpen(int fd_dir, const struct stat& target, const char* name) {
  DIR* fds = ::fdopendir(fd_dir);
  if (fds == nullptr) {
    ::close(fd_dir);
    return false;
  }
  bool found = false;
  while (const dirent* entry = ::readdir(fds)) {
    if (!IsNumber(entry->d_name)) continue;
    char link[PATH_MAX];
    const ssize_t length = ::readlinkat(::dirfd(fds), entry->d_name, link, sizeof link - 1);
    if (length <= 0) continue;
    link[length] = '\0';
    if (!EqualsAsciiIgnoreCase(BaseName(link), name)) continue;
    struct stat held;
    if (::fstatat(::dirfd(fds), entry->d_name, &held, 0) == 0 && held.st_dev == target.st_dev &&
        held.st_ino == target.st_ino) {
      found = true;
      break;
    }
  }
  ::closedir(fds);
  return found;
}

}  // namespace

bool OpenInAnotherProcess(const std::string& path) {
  struct stat target;
  if (::stat(path.c_str(), &target) != 0) return false;
  const std::string name = BaseName(path);
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return false;
  const uid_t user = ::getuid();
  const pid_t self = ::getpid();
  bool found = false;
  while (!found) {
    const dirent* entry = ::readdir(proc);
    if (entry == nullptr) break;
    if (!IsNumber(entry->d_name) || std::atoi(entry->d_name) == self) continue;
    struct stat process;
    if (::fstatat(::dirfd(proc), entry->d_name, &process, 0) != 0 || process.st_uid != user) {
      continue;
    }
    const std::string fd_dir = std::string(entry->d_name) + "/fd";
    const int fds = ::openat(::dirfd(proc), fd_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0) continue;  // gone meanwhile, or not ours to look into
    found = HasOpen(fds, target, name.c_str());
  }
  ::closedir(proc);
  return found;
}

bool MayBeOpenElsewhere(const std::string& path) {
  // A write lease is granted only while no other open file description
  // refers to the file, read-only ones included. Someone who opens it while
  // we hold the lease makes the kernel signal us: with SIGURG, whose default
  // is to ignore it, rather than SIGIO, whose default ends the program.
  // Where this program has a use of its own for SIGURG, the lease is not
  // tried.
  struct sigaction urgent;
  if (::sigaction(SIGURG, nullptr, &urgent) != 0 ||
      (urgent.sa_handler != SIG_DFL && urgent.sa_handler != SIG_IGN)) {
    return true;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return true;
  struct stat st;
  bool elsewhere = true;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::fcntl(fd, F_SETSIG, SIGURG) == 0 &&
      ::fcntl(fd, F_SETLEASE, F_WRLCK) == 0) {
    elsewhere = false;
    ::fcntl(fd, F_SETLEASE, F_UNLCK);
  }
  ::close(fd);
  return elsewhere;
}

bool LockedByAnotherProcess(const std::string& path) {
  // Non-blocking, so that a FIFO in the lock file's place cannot hang us.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool locked = false;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    // An open-file-description query sees every lock but those of this very
    // descriptor: classic POSIX locks (Wine's server takes those), other
    // processes' and other descriptors' open-file-description locks.
    struct flock query;
    std::memset(&query, 0, sizeof query);
    query.l_type = F_WRLCK;
    query.l_whence = SEEK_SET;
    query.l_start = 0;
    query.l_len = 0;
    locked = ::fcntl(fd, F_OFD_GETLK, &query) == 0 && query.l_type != F_UNLCK;
  }
  ::close(fd);
  return locked;
}

}  // namespace px::posix
