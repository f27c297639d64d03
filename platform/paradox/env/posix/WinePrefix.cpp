/*
 * Finds the Wine prefix by walking up from a folder, matching names and checking the disk.
 * WinePrefixDir runs this walk on the working folder twice, once as $PWD spells it and once as
 * getcwd resolves it. Only when both find nothing do the environment and then the password
 * database count.
 */
#ifndef _WIN32

#include "platform/paradox/env/posix/WinePrefix.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

namespace px {
namespace {

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsDriveName(std::string_view name) {
  return name.size() == 2 && name[1] == ':' &&
         ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

// The working folder as the shell named it ($PWD keeps the way through a
// link such as dosdevices/c:), when it is the working folder.
std::string LogicalWorkingFolder() {
  // $PWD is inherited and may be stale, so it counts only if it is absolute and has the same
  // device and inode as ".".
  const char* pwd = std::getenv("PWD");
  if (pwd == nullptr || *pwd != '/') return "";
  struct stat named;
  struct stat current;
  if (::stat(pwd, &named) != 0 || ::stat(".", &current) != 0) return "";
  return named.st_dev == current.st_dev && named.st_ino == current.st_ino ? pwd : "";
}

std::string PhysicalWorkingFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

}  // namespace

std::string PrefixHolding(const std::string& dir) {
  // From the folder itself upwards, so that the nearest prefix counts.
  std::string path = dir;
  while (!path.empty() && path.back() == '/') path.pop_back();
  while (!path.empty()) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) break;
    const std::string parent = path.substr(0, slash);
    const std::string_view name = std::string_view(path).substr(slash + 1);
    // From "/w/drive_c/App" the second round reaches drive_c and returns "/w", provided
    // "/w/dosdevices" is a folder.
    if (name == "drive_c" && IsDirectory(parent + "/dosdevices")) return parent.empty() ? "/" : parent;
    if (IsDriveName(name) && parent.size() > 11 && parent.ends_with("/dosdevices")) {
      // "/dosdevices" has 11 characters, so "/w/dosdevices" leaves "/w".
      const std::string prefix = parent.substr(0, parent.size() - 11);
      if (IsDirectory(parent)) return prefix.empty() ? "/" : prefix;
    }
    path = parent;
  }
  return "";
}

std::string WinePrefixDir() {
  // The $PWD form goes first because getcwd has already resolved a drive link, which may lead out
  // of the prefix.
  for (const std::string& folder : {LogicalWorkingFolder(), PhysicalWorkingFolder()}) {
    if (std::string prefix = PrefixHolding(folder); !prefix.empty()) return prefix;
  }
  if (const char* prefix = std::getenv("WINEPREFIX"); prefix != nullptr && *prefix != '\0') {
    return prefix;
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || *home == '\0') {
    const passwd* entry = ::getpwuid(::getuid());
    home = entry != nullptr ? entry->pw_dir : nullptr;
  }
  return home != nullptr && *home != '\0' ? std::string(home) + "/.wine" : std::string();
}

}  // namespace px

#endif  // _WIN32
