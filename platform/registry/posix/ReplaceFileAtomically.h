#pragma once

#include <string>
#include <string_view>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/posix/FileIdentity.h"

namespace reg {

// Gives `path` new contents so that a crash at any moment leaves either the
// old file or the new one, never a mixture: the text goes to a temporary
// file beside it, is synced, renamed over the old name, and the directory is
// synced. An existing file keeps its permission bits (and, where we may, its
// owner); a symbolic link keeps pointing at the file it named.
//
// The new contents are the first `expected.size` bytes of `source_fd` (the
// old file, opened for reading; -1 for none) followed by `appended`, so the
// old file is copied through, never held in memory.
//
// Just before the rename the file at `path` must still be `expected` (or
// still be missing): otherwise nothing is changed and the result is
// kChanged, and the caller reads the file again. A file with more than one
// name (hard links) is refused, since a new file in its place would part it
// from its other names.
RegResult ReplaceFileAtomically(const std::string& path, const FileIdentity& expected,
                                int source_fd, std::string_view appended);

}  // namespace reg
