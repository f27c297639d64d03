/*
 * Finds the prefix directory from the environment, then from the user database.
 */
#ifndef _WIN32

#include "platform/paradox/posix/WinePrefix.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace px {

std::string WinePrefixDir() {
  // A variable set to nothing counts as unset.
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    // Static storage of the C library, so the path is copied on return.
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  return home != nullptr && *home != '\0' ? std::string(home) + "/.wine" : std::string();
}

}  // namespace px

#endif  // _WIN32
