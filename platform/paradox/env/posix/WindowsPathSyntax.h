#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// A path as a Windows program writes it, taken apart. Both '\' and '/'
// separate; "." and empty components are dropped and ".." removes the
// component before it (never the drive or share), and the blanks and dots at
// the end of a path without a trailing separator are dropped, as Windows
// normalises a full path before it looks at the disk.
struct WindowsPath {
  enum class Root { kDrive, kUnc };
  Root root = Root::kDrive;
  char drive = 0;                       // lower case, for kDrive
  std::vector<std::string> components;  // for kUnc: server, share, then the rest
  bool trailing_separator = false;
};

// True for a path in Windows form: a drive letter and a colon ("C:\…",
// "c:/…", "C:"), or two separators of which the first is a backslash (UNC,
// "\\?\" and "\\.\" forms). Everything else is a POSIX path; in particular
// "//server/…" stays a POSIX path, since POSIX programs write it that way.
bool IsWindowsPath(std::string_view path);

// The parts of a Windows path, or nullopt for a path that is not in Windows
// form or names no file (a device such as "\\.\PIPE\x"). "\\?\C:\…" and
// "\\?\UNC\server\share\…" are the long forms of the short ones. A drive
// letter without a separator ("C:Daten") counts from the drive's root.
std::optional<WindowsPath> ParseWindowsPath(std::string_view path);

}  // namespace px
