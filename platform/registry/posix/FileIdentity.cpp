/*
 * Records the fields of a stat result and later compares them with a newer one, so a caller can
 * tell whether the file is still as it was read.
 */
#include "platform/registry/posix/FileIdentity.h"

namespace reg {
namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

FileIdentity FileIdentity::Of(const struct stat& info) {
  FileIdentity identity;
  identity.exists = true;
  identity.device = info.st_dev;
  identity.inode = info.st_ino;
  identity.links = info.st_nlink;
  identity.size = info.st_size;
  identity.modified = info.st_mtim;
  identity.changed = info.st_ctim;
  return identity;
}

// An identity made by Missing() matches nothing. The link count is not compared itself, but a name
// added or removed also changes the ctime, which is.
bool FileIdentity::Unchanged(const struct stat& info) const {
  return exists && device == info.st_dev && inode == info.st_ino && size == info.st_size &&
         SameTime(modified, info.st_mtim) && SameTime(changed, info.st_ctim);
}

}  // namespace reg
