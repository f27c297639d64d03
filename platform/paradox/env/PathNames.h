#pragma once

#include <string>
#include <string_view>

namespace px {

// The parts of a file path as the engine splits them: the journal names its
// files by their base names, and directories are synced by their path.
// Windows also takes '\' as a separator; elsewhere it is part of a name.
// Each system's folder defines it, as a constant made at compile time.
extern const std::string_view kPathSeparators;

// "dir/labels.db" -> "labels.db"; a path without a separator is its own base name.
inline std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "dir/labels.db" -> "dir", "/labels.db" -> "/", "labels.db" -> ".".
inline std::string DirName(const std::string& path) {
  const size_t slash = path.find_last_of(kPathSeparators);
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace px
