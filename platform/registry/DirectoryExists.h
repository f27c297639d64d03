#pragma once

#include <string>

#include "platform/paradox/env/Env.h"

// True exactly when `path` names a directory that `env` can look at. The
// path is used as given: a trailing separator names the same directory, an
// empty path names nothing. On POSIX a Windows path is read through the Wine
// prefix and names match without regard to case where the exact one is
// missing, as the file API does for a program under Wine (Env::MapPath).
bool DirectoryExists(const std::string& path, px::Env& env = *px::Env::Default());
