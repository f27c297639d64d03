#ifndef _WIN32

#include "platform/paradox/env/posix/PathMapping.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string_view>
#include <vector>

#include "platform/paradox/env/posix/WindowsPathSyntax.h"
#include "platform/paradox/env/posix/WinePrefix.h"
#include "platform/paradox/text/CaseFold.h"

namespace px {
namespace {

std::string Join(const std::string& directory, std::string_view name) {
  if (directory.empty()) return std::string(name);
  if (directory.back() == '/') return directory + std::string(name);
  return directory + "/" + std::string(name);
}

// 0 when the name exists, else the reason. A link counts as the name it is,
// even when it points nowhere.
int NameError(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

bool NameExists(const std::string& path) {
  return NameError(path) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The entry of `directory` whose name equals `name` without regard to case;
// of several, the first in byte order, so that the choice never depends on
// the order in which the file system lists them.
std::optional<std::string> FindIgnoringCase(const std::string& directory, std::string_view name) {
  DIR* handle = ::opendir(directory.empty() ? "." : directory.c_str());
  if (handle == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string_view candidate = entry->d_name;
    if (candidate == "." || candidate == "..") continue;
    if (EqualsIgnoreCase(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  }
  ::closedir(handle);
  return found;
}

// Follows `components` down from `start` ("" for the working directory).
std::string Walk(std::string start, const std::vector<std::string>& components,
                 bool trailing_separator) {
  std::string path = std::move(start);
  size_t i = 0;
  for (; i < components.size(); ++i) {
    const std::string exact = Join(path, components[i]);
    const int error = NameError(exact);
    if (error == 0) {
      path = exact;
      continue;
    }
    // Below a file nothing can match.
    const std::optional<std::string> match =
        error == ENOTDIR ? std::nullopt : FindIgnoringCase(path, components[i]);
    if (!match) break;
    path = Join(path, *match);
  }
  for (; i < components.size(); ++i) path = Join(path, components[i]);
  if (trailing_separator && !path.empty() && path.back() != '/') path += '/';
  return path;
}

std::vector<std::string> SplitPosix(std::string_view path) {
  std::vector<std::string> components;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) components.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return components;
}

std::optional<std::string> ResolveThroughPrefix(const WindowsPath& path,
                                                const std::string& prefix_dir) {
  if (prefix_dir.empty()) return std::nullopt;
  const std::string devices = Join(prefix_dir, "dosdevices");
  const std::string device_name =
      path.root == WindowsPath::Root::kDrive ? std::string{path.drive, ':'} : "unc";
  std::optional<std::string> entry =
      NameExists(Join(devices, device_name)) ? device_name : FindIgnoringCase(devices, device_name);
  if (!entry) return std::nullopt;
  const std::string root = Join(devices, *entry);
  if (!IsDirectory(root)) return std::nullopt;
  return Walk(root, path.components, path.trailing_separator);
}

std::string WorkingFolder() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? buffer : "";
}

// A relative path with a backslash, as a Windows program writes one
// ("Profil\\", "..\\Profil\\"), where no POSIX name of that form exists.
bool IsRelativeWindowsPath(const std::string& path) {
  return !path.empty() && path.front() != '/' && path.find('\\') != std::string::npos &&
         !NameExists(path);
}

// Counts a relative Windows path from the working folder as Windows does:
// through the working folder's drive when it lies on one of the prefix's
// drives, so that ".." stops at the drive's root; else from the folder itself.
std::optional<std::string> MapRelativeWindowsPath(const std::string& path,
                                                  const std::string& prefix_dir) {
  const std::string cwd = WorkingFolder();
  if (cwd.empty()) return std::nullopt;
  if (const std::optional<std::string> windows_cwd = WindowsPathOf(cwd, prefix_dir)) {
    return MapPath(*windows_cwd + "\\" + path, prefix_dir);
  }
  // Off the drives the folder's own path stands for the drive's: "C:" is
  // only there so that the rules apply; the root is "/".
  const std::optional<WindowsPath> parsed = ParseWindowsPath("C:" + cwd + "\\" + path);
  if (!parsed) return std::nullopt;
  return Walk("/", parsed->components, parsed->trailing_separator);
}

}  // namespace

std::optional<std::string> MapPath(const std::string& path, const std::string& prefix_dir) {
  if (IsWindowsPath(path)) {
    const std::optional<WindowsPath> parsed = ParseWindowsPath(path);
    if (!parsed) return std::nullopt;
    return ResolveThroughPrefix(*parsed, prefix_dir);
  }
  if (IsRelativeWindowsPath(path)) return MapRelativeWindowsPath(path, prefix_dir);
  if (path.empty() || NameExists(path)) return path;
  return Walk(path.front() == '/' ? "/" : "", SplitPosix(path), path.back() == '/');
}

std::optional<std::string> WindowsPathOf(const std::string& posix_path,
                                         const std::string& prefix_dir) {
  if (prefix_dir.empty()) return std::nullopt;
  const std::string devices = Join(prefix_dir, "dosdevices");
  // The root folder of each drive, by the file it is.
  struct Drive {
    char letter;
    dev_t device;
    ino_t inode;
  };
  std::vector<Drive> drives;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    struct stat info;
    const std::string entry = Join(devices, std::string{letter, ':'});
    if (::stat(entry.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      drives.push_back({letter, info.st_dev, info.st_ino});
    }
  }
  if (drives.empty()) return std::nullopt;
  // The nearest folder above the path that is a drive's root names it, as
  // Wine names a Unix folder for a Windows program.
  char buffer[PATH_MAX];
  if (::realpath(posix_path.c_str(), buffer) == nullptr) return std::nullopt;
  std::string folder = buffer;
  std::vector<std::string> below;
  for (;;) {
    struct stat info;
    if (::stat(folder.empty() ? "/" : folder.c_str(), &info) != 0) return std::nullopt;
    for (const Drive& drive : drives) {
      if (drive.device != info.st_dev || drive.inode != info.st_ino) continue;
      std::string windows{static_cast<char>(drive.letter - 'a' + 'A'), ':', '\\'};
      for (auto it = below.rbegin(); it != below.rend(); ++it) {
        windows += *it;
        if (it + 1 != below.rend()) windows += '\\';
      }
      return windows;
    }
    if (folder.empty()) return std::nullopt;
    const size_t slash = folder.rfind('/');
    below.push_back(folder.substr(slash + 1));
    folder.resize(slash);
  }
}

std::optional<std::string> MapPath(const std::string& path) {
  return MapPath(path, WinePrefixDir());
}

}  // namespace px

#endif  // _WIN32
