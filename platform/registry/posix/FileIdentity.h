#pragma once

#include <sys/stat.h>

namespace reg {

// What a file was when it was read: which file (device, inode), how many
// names it has, its size and its times. A new version may only be renamed
// over a file that still is what was read; Wine's server, for one, puts a
// new user.reg in place when a Windows program ends.
struct FileIdentity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  nlink_t links = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  static FileIdentity Missing() { return FileIdentity(); }
  static FileIdentity Of(const struct stat& info);
  // The file as `info` describes it now is still the one read.
  bool Unchanged(const struct stat& info) const;
};

}  // namespace reg
