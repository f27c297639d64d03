#pragma once

#include <string>

// True exactly when the attributes of `path` can be obtained and name a
// directory. The path is used as given: a trailing separator names the same
// directory, an empty path names nothing. On POSIX a Windows path is read
// through the Wine prefix and names match without regard to case where the
// exact one is missing, as the file API does for a program under Wine.
bool DirectoryExists(const std::string& path);
