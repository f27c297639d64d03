#pragma once

#include <string>

// True exactly when the attributes of `path` can be obtained and name a
// directory. The path is used as given: a trailing separator names the same
// directory, an empty path names nothing.
bool DirectoryExists(const std::string& path);
