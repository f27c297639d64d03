#pragma once

#include <string>

#include "platform/registry/RegistryBackend.h"
#include "platform/registry/WineRegFile.h"

namespace reg {

// Reads what Wine's `reg export` wrote for one key of HKEY_CURRENT_USER: a
// file in UTF-16LE with a byte-order mark, "Windows Registry Editor Version
// 5.00", sections named "[HKEY_CURRENT_USER\…]" and value lines in the form
// user.reg uses too. `key_path` (below HKEY_CURRENT_USER) is the key that
// was exported; its values are then in *out. kCorrupt for anything else.
px::Status ReadRegExport(const std::string& bytes, const std::string& file_name,
                         const std::string& key_path, WineRegFile* out);

// The bytes of a file for `reg import` that creates the empty key `key_path`
// below HKEY_CURRENT_USER (and its parents) and sets no value.
std::string RegImportOfEmptyKey(const std::string& key_path);

}  // namespace reg
