#include "platform/registry/posix/RegularFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/paradox/env/SystemErrorText.h"

namespace reg {
namespace {

std::string KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "ein Verzeichnis";
  if (S_ISFIFO(mode)) return "eine benannte Pipe (FIFO)";
  if (S_ISSOCK(mode)) return "ein Socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "eine Gerätedatei";
  return "keine gewöhnliche Datei";
}

RegResult NotARegularFile(const std::string& path, mode_t mode) {
  return RegResult(RegCode::kIoError,
                   "'" + path + "' ist " + KindOf(mode) + ", keine gewöhnliche Datei.");
}

// Takes the error number as an argument, so the caller decides which errno is reported.
RegResult OpenFailure(const std::string& path, int error) {
  return RegResult(
      error == EACCES ? RegCode::kAccessDenied : RegCode::kIoError,
      "Die Datei '" + path + "' konnte nicht gelesen werden (" + px::SystemErrorText(error) + ").");
}

}  // namespace

RegResult OpenRegularFile(const std::string& path, int* fd, struct stat* info) {
  *fd = -1;
  // stat follows symbolic links, so a link to a regular file is accepted, and one that leads
  // nowhere fails with ENOENT just like a missing name; the lstat below tells the two apart.
  if (::stat(path.c_str(), info) != 0) {
    // Saved because the lstat below may overwrite errno.
    const int error = errno;
    struct stat link;
    if (error == ENOENT && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return RegResult(RegCode::kIoError, "'" + path +
                                              "' ist ein Verweis auf eine Datei, die es nicht "
                                              "gibt; er wird nicht durch eine neue Datei ersetzt.");
    }
    return error == ENOENT ? RegResult::Ok() : OpenFailure(path, error);
  }
  if (!S_ISREG(info->st_mode)) return NotARegularFile(path, info->st_mode);
  // Without waiting, in case something other than a file took its place
  // between the look and the open.
  const int opened = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  // A file removed since the stat counts as missing, as if it had never been seen.
  if (opened < 0) return errno == ENOENT ? RegResult::Ok() : OpenFailure(path, errno);
  RegResult refused;
  // Overwrites what stat found, so that *info belongs to the very file the caller will read, even
  // if the name was given to another one in between.
  if (::fstat(opened, info) != 0) {
    refused = OpenFailure(path, errno);
  } else if (!S_ISREG(info->st_mode)) {
    refused = NotARegularFile(path, info->st_mode);
  }
  // Both refusals meet here so that the descriptor is closed on either path and *fd stays -1.
  if (!refused.ok()) {
    ::close(opened);
    return refused;
  }
  ::fcntl(opened, F_SETFL, ::fcntl(opened, F_GETFL) & ~O_NONBLOCK);
  *fd = opened;
  return RegResult::Ok();
}

}  // namespace reg
