#pragma once

#include <string>
#include <string_view>

#include "platform/registry/RegistryBackend.h"

namespace reg {

// Gives `path` the new `contents` so that a crash at any moment leaves either
// the old file or the new one, never a mixture: the text goes to a temporary
// file beside it, is synced, renamed over the old name, and the directory is
// synced. An existing file keeps its permission bits (and, where we may, its
// owner); a symbolic link keeps pointing at the file it named.
RegResult ReplaceFileAtomically(const std::string& path, std::string_view contents);

}  // namespace reg
