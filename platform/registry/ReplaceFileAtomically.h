#pragma once

#include <string>
#include <string_view>

#include "platform/paradox/env/Env.h"
#include "platform/registry/FileIdentity.h"

namespace reg {

// What became of a replacement that did not fail.
enum class Replacement {
  kDone,
  // Another program changed, replaced or removed the file since it was read:
  // nothing was written, and the caller reads the file again.
  kFileChangedMeanwhile,
};

// Gives `path` new contents so that a crash at any moment leaves either the
// old file or the new one, never a mixture: the text goes to a temporary
// file beside it, is synced, renamed over the old name, and the directory is
// synced. An existing file keeps its permissions (and, where we may, its
// owner); a symbolic link keeps pointing at the file it named.
//
// The new contents are the first `expected.info.size` bytes of `source` (the
// old file, opened for reading; null for none) followed by `appended`, so the
// old file is copied through, never held in memory.
//
// Just before the rename the file at `path` must still be `expected` (or
// still be missing). A file with more than one name (hard links) is refused,
// since a new file in its place would part it from its other names.
px::StatusOr<Replacement> ReplaceFileAtomically(px::Env& env, const std::string& path,
                                                const FileIdentity& expected, px::File* source,
                                                std::string_view appended);

}  // namespace reg
