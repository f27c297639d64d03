/*
 * Searches in two stages. FindWinePrefixes turns the places from SearchedPlaces into existing
 * prefixes, and FindProgramFolders then walks the drive_c of one prefix for the table. Folders
 * that cannot be read count as empty, so neither stage reports errors. Results come in a fixed
 * order, independent of the order in which the file system lists entries.
 */
#include "app/launcher/ProgramFolderSearch.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <set>
#include <utility>

#include "platform/paradox/text/CaseFold.h"

namespace {

// "drive_c/Program Files/<maker>/<program>" is three folders deep; one more
// for a program kept in a subfolder of its own.
constexpr int kMaxDepth = 4;
// Applies to each FindProgramFolders call, so every prefix gets the full allowance.
constexpr int kMaxFoldersRead = 4000;

// The usual homes of prefixes made by prefix managers, below the home folder.
constexpr const char* kPrefixFolders[] = {
    ".local/share/wineprefixes",                             // winetricks and by hand
    ".local/share/bottles/bottles",                          // Bottles
    ".var/app/com.usebottles.bottles/data/bottles/bottles",  // Bottles as Flatpak
    "Games",                                                 // Lutris
    "Games/Heroic/Prefixes",                                 // Heroic
    ".PlayOnLinux/wineprefix",                               // PlayOnLinux
    ".cxoffice",                                             // CrossOver
};

// stat follows symbolic links, so a prefix or drive_c that is a link to a folder is accepted.
bool IsDirectory(const std::string& path, struct stat* info) {
  return ::stat(path.c_str(), info) == 0 && S_ISDIR(info->st_mode);
}

bool IsPrefix(const std::string& path) {
  struct stat info;
  return IsDirectory(path + "/drive_c", &info);
}

// Sorted because readdir promises no order. The names may include plain files; the caller filters
// them.
std::vector<std::string> Subfolders(const std::string& folder) {
  std::vector<std::string> names;
  DIR* handle = ::opendir(folder.c_str());
  if (handle == nullptr) return names;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  ::closedir(handle);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

std::vector<std::string> SearchedPlaces(const WinePrefixPlaces& places) {
  std::vector<std::string> searched;
  if (!places.wineprefix.empty()) searched.push_back(places.wineprefix);
  if (!places.home.empty()) {
    searched.push_back(places.home + "/.wine");
    for (const char* folder : kPrefixFolders) searched.push_back(places.home + "/" + folder + "/*");
  }
  return searched;
}

std::vector<std::string> FindWinePrefixes(const WinePrefixPlaces& places) {
  std::vector<std::string> prefixes;
  // Device and inode identify a folder whatever its path. If $WINEPREFIX names ~/.wine, the folder
  // is reached twice but listed once, under the path found first.
  std::set<std::pair<dev_t, ino_t>> seen;
  const auto add = [&](const std::string& path) {
    struct stat info;
    if (!IsDirectory(path, &info) || !IsPrefix(path)) return;
    if (seen.insert({info.st_dev, info.st_ino}).second) prefixes.push_back(path);
  };
  for (const std::string& place : SearchedPlaces(places)) {
    if (!place.ends_with("/*")) {
      add(place);
      continue;
    }
    const std::string folder = place.substr(0, place.size() - 2);
    for (const std::string& name : Subfolders(folder)) add(folder + "/" + name);
  }
  return prefixes;
}

std::vector<ProgramFolder> FindProgramFolders(const std::string& prefix) {
  std::vector<ProgramFolder> found;
  // Breadth first: when the folder limit ends the search, the shallow folders have been read
  // before the deep ones.
  std::deque<std::pair<std::string, int>> queue{{prefix + "/drive_c", 0}};
  int folders_read = 0;
  while (!queue.empty() && folders_read < kMaxFoldersRead) {
    auto [folder, depth] = std::move(queue.front());
    queue.pop_front();
    DIR* handle = ::opendir(folder.c_str());
    if (handle == nullptr) continue;
    ++folders_read;
    bool holds_table = false;
    std::vector<std::string> below;
    while (const dirent* entry = ::readdir(handle)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      struct stat info;
      // lstat does not follow links, so a linked folder is not entered and cannot cause a loop. A
      // userlabels.db that is itself a link does not count either.
      if (::lstat((folder + "/" + name).c_str(), &info) != 0) continue;
      if (S_ISREG(info.st_mode) && px::EqualsIgnoreCase(name, "userlabels.db")) holds_table = true;
      const bool windows_own = depth == 0 && px::EqualsIgnoreCase(name, "windows");
      // drive_c has depth 0, so "Program Files/maker/program" has depth 3. A folder at depth 4 is
      // still checked for the table, but its subfolders are not queued.
      if (S_ISDIR(info.st_mode) && depth < kMaxDepth && !windows_own) below.push_back(name);
    }
    ::closedir(handle);
    if (holds_table) found.push_back({prefix, folder});
    std::sort(below.begin(), below.end());
    for (const std::string& name : below) queue.emplace_back(folder + "/" + name, depth + 1);
  }
  // Replaces the breadth-first order with order by path.
  std::sort(found.begin(), found.end(),
            [](const ProgramFolder& a, const ProgramFolder& b) { return a.folder < b.folder; });
  return found;
}
