#pragma once

#include <optional>
#include <string>

namespace px {

// The one place where a path as the program was given it becomes the path
// the file system knows, doing what the Windows file API does for a Windows
// program under Wine:
//
// - A Windows path ("C:\…", "c:/…", "\\server\share\…") is read through the
//   Wine prefix: the drive through its entry dosdevices/c: (a symbolic link,
//   as Wine keeps it), a UNC path through dosdevices/unc/server/share.
// - Each component, and the file name at the end, is taken as it is written
//   when that name exists; otherwise a name in the directory that differs
//   only in letter case stands for it (the first of several in byte order).
//   From the first component that matches nothing on, the rest is kept as
//   written, so that a file about to be created gets the name it was given.
// - A POSIX path that exists is returned exactly as given; the case rule
//   applies only where it does not.
// - A relative path with a backslash that names no POSIX file ("Profil\\",
//   "..\\Profil\\") is a Windows program's: it counts from the working folder
//   with Windows' rules, through the working folder's drive when it has one.
//
// A trailing separator is kept as "/". Returns nullopt when a Windows path
// can lead nowhere: no prefix, no dosdevices folder, no entry for the drive
// (or one that points nowhere), no dosdevices/unc, or a device name.
//
// Only for POSIX: on Windows the file API does all this itself.
std::optional<std::string> MapPath(const std::string& path, const std::string& prefix_dir);

// The same with the user's Wine prefix (WinePrefixDir()).
std::optional<std::string> MapPath(const std::string& path);

// The Windows path ("C:\\Program Files\\Pelora") under which a program in the
// prefix sees the existing file or folder `posix_path`: the drive whose root
// is the nearest folder above it. nullopt when it lies on no drive.
std::optional<std::string> WindowsPathOf(const std::string& posix_path,
                                         const std::string& prefix_dir);

}  // namespace px
