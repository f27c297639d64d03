#include "platform/registry/DirectoryExists.h"

#include <sys/stat.h>

#include "platform/paradox/env/posix/PathMapping.h"

bool DirectoryExists(const std::string& path) {
  const std::optional<std::string> resolved = px::MapPath(path);
  struct stat info;
  return resolved && ::stat(resolved->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}
