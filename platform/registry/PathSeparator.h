#pragma once

#include <string>

// Where a file name is joined to a directory, the separator that belongs to
// the directory's form: '\' for a Windows path (a drive letter or a UNC
// share, and every path on Windows), '/' for a POSIX path. A Windows path
// accepts both as its separators.
char PathSeparatorFor(const std::string& directory);
bool EndsWithPathSeparator(const std::string& directory);
