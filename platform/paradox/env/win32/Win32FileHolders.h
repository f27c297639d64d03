#pragma once

#include <string>

namespace px::win32 {

// Whether another process has the file `path` (UTF-8) open: Windows refuses
// to open a file without sharing while any handle on it exists. Another
// database engine keeps its lock files open so; one that died left them
// behind, open to us.
bool HeldByAnotherProcess(const std::string& path);

}  // namespace px::win32
