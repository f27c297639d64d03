// The engine's Env on the Windows file system. Paths arrive as UTF-8 and go
// to the wide (UTF-16) calls, so names outside the ANSI code page work too.

#include <windows.h>

#include <thread>

#include "platform/paradox/env/Env.h"
#include "platform/paradox/env/win32/DeviceNames.h"
#include "platform/paradox/env/win32/SystemErrorStatus.h"
#include "platform/paradox/env/win32/WideText.h"
#include "platform/paradox/env/win32/Win32File.h"
#include "platform/paradox/env/win32/Win32FileHolders.h"

namespace px {
namespace {

using win32::InvalidNameStatus;
using win32::SystemErrorStatus;
using win32::ToWide;

DWORD Attributes(const std::string& path) {
  const auto wide = ToWide(path);
  return wide ? GetFileAttributesW(wide->c_str()) : INVALID_FILE_ATTRIBUTES;
}

Status DeviceStatus(const std::string& path, const char* kind) {
  return Status(StatusCode::kNotATable, "'" + path + "' ist keine gewöhnliche Datei, sondern " +
                                            kind + ", und wird nicht geöffnet.");
}

int64_t Nanoseconds(const FILETIME& time) {
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) |
                              time.dwLowDateTime) *
         100;
}

class Win32Env : public Env {
 public:
  StatusOr<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    const auto wide = ToWide(path);
    if (!wide) return InvalidNameStatus(path);
    DWORD access = GENERIC_READ;
    DWORD disposition = OPEN_EXISTING;
    if (mode != OpenMode::kRead) access |= GENERIC_WRITE;
    if (mode == OpenMode::kCreateExclusive) disposition = CREATE_NEW;
    // Tables are shared: other programs (the label application among them)
    // read and write them while we hold them open, as we do while they do.
    // Sharing deletion too lets a file be renamed into place or removed while
    // a handle on it is still open, as POSIX allows and the engine relies on.
    const HANDLE handle =
        CreateFileW(wide->c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      const DWORD attributes = GetFileAttributesW(wide->c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return Status(StatusCode::kNotATable, "'" + path + "' ist ein Verzeichnis.");
      }
      if (win32::IsDeviceName(path)) return DeviceStatus(path, "ein Gerät");
      if (mode == OpenMode::kRead && error == ERROR_ACCESS_DENIED) {
        return Status(StatusCode::kIoError, "Die Datei '" + path + "' darf nicht gelesen werden.");
      }
      return SystemErrorStatus(error, path, "geöffnet");
    }
    // A device name (CON, a pipe) opens too, but holds no table, and reading
    // it may never end.
    const DWORD type = GetFileType(handle);
    if (type != FILE_TYPE_DISK) {
      CloseHandle(handle);
      return DeviceStatus(path, type == FILE_TYPE_PIPE ? "eine benannte Pipe" : "ein Gerät");
    }
    return std::unique_ptr<File>(new win32::Win32File(handle, path));
  }

  bool Exists(const std::string& path) override {
    return Attributes(path) != INVALID_FILE_ATTRIBUTES;
  }

  bool IsWritable(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) == 0;
  }

  // Windows keeps no time of the last change of a file's description, so
  // `changed` is the last write as well.
  StatusOr<FileInfo> Stat(const std::string& path) override {
    const auto wide = ToWide(path);
    if (!wide) return InvalidNameStatus(path);
    if (win32::IsDeviceName(path)) return FileInfo{FileKind::kDevice};
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(wide->c_str(), GetFileExInfoStandard, &data)) {
      return SystemErrorStatus(GetLastError(), path, "gelesen");
    }
    FileInfo info;
    info.kind = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::kDirectory
                                                                   : FileKind::kRegular;
    info.size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    info.modified = info.changed = Nanoseconds(data.ftLastWriteTime);
    info.links = 1;
    BY_HANDLE_FILE_INFORMATION identity;
    if (Identity(path, &identity)) {
      info.links = identity.nNumberOfLinks;
      info.volume = identity.dwVolumeSerialNumber;
      info.file_id =
          (static_cast<uint64_t>(identity.nFileIndexHigh) << 32) | identity.nFileIndexLow;
    }
    return info;
  }

  // What Windows has of a POSIX file's permissions for a file of ours is its
  // read-only attribute; the folder's access rules apply to a new file anyway.
  Status CopyPermissions(const std::string& from, const std::string& to) override {
    const DWORD source = Attributes(from);
    if (source == INVALID_FILE_ATTRIBUTES) {
      return SystemErrorStatus(GetLastError(), from, "gelesen");
    }
    const auto wide = ToWide(to);
    if (!wide) return InvalidNameStatus(to);
    const DWORD target = GetFileAttributesW(wide->c_str());
    if (target == INVALID_FILE_ATTRIBUTES) return SystemErrorStatus(GetLastError(), to, "geändert");
    const DWORD wanted = (target & ~FILE_ATTRIBUTE_READONLY) | (source & FILE_ATTRIBUTE_READONLY);
    if (wanted != target && !SetFileAttributesW(wide->c_str(), wanted)) {
      return SystemErrorStatus(GetLastError(), to, "geändert");
    }
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    const auto wide = ToWide(path);
    if (!wide) return InvalidNameStatus(path);
    if (!DeleteFileW(wide->c_str())) return SystemErrorStatus(GetLastError(), path, "gelöscht");
    return Status::Ok();
  }

  // Replaces an existing target in one step; WRITE_THROUGH returns only once
  // the new name is on the disk, which POSIX gets from syncing the directory.
  Status Rename(const std::string& from, const std::string& to) override {
    const auto wide_from = ToWide(from);
    if (!wide_from) return InvalidNameStatus(from);
    const auto wide_to = ToWide(to);
    if (!wide_to) return InvalidNameStatus(to);
    if (!MoveFileExW(wide_from->c_str(), wide_to->c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return SystemErrorStatus(GetLastError(), from, "umbenannt");
    }
    return Status::Ok();
  }

  // Windows has no call that makes a directory's entries durable: NTFS
  // journals them itself, and renames go through with WRITE_THROUGH. What
  // stays is the check that the directory is there.
  Status SyncDir(const std::string& dir) override {
    const DWORD attributes = Attributes(dir);
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      return SystemErrorStatus(ERROR_PATH_NOT_FOUND, dir, "gesichert");
    }
    return Status::Ok();
  }

  StatusOr<std::vector<std::string>> ListDir(const std::string& dir) override {
    const auto wide = ToWide(dir.empty() ? std::string(".") : dir);
    if (!wide) return InvalidNameStatus(dir);
    std::wstring pattern = *wide;
    if (pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW entry;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return SystemErrorStatus(GetLastError(), dir, "gelesen");
    std::vector<std::string> names;
    do {
      const std::wstring name = entry.cFileName;
      if (name != L"." && name != L"..") names.push_back(win32::FromWide(name));
    } while (FindNextFileW(search, &entry));
    const DWORD error = GetLastError();
    FindClose(search);
    if (error != ERROR_NO_MORE_FILES) return SystemErrorStatus(error, dir, "gelesen");
    return names;
  }

  // ResolvedPath keeps the Env's default (the path as given): Windows users
  // reach a folder under one name, and the system's resolved form
  // (GetFinalPathNameByHandleW, "\\?\C:\…") would show up in messages.

  // One file under two names (hard links) has one volume and one file index;
  // opening for no access at all leaves every other program's sharing alone.
  bool SameFile(const std::string& a, const std::string& b) override {
    BY_HANDLE_FILE_INFORMATION first, second;
    if (!Identity(a, &first) || !Identity(b, &second)) return Env::SameFile(a, b);
    return first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
  }

  bool HeldByAnotherProcess(const std::string& path) override {
    return win32::HeldByAnotherProcess(path);
  }

  std::chrono::steady_clock::time_point MonotonicNow() override {
    return std::chrono::steady_clock::now();
  }

  void SleepFor(std::chrono::steady_clock::duration duration) override {
    std::this_thread::sleep_for(duration);
  }

 private:
  static bool Identity(const std::string& path, BY_HANDLE_FILE_INFORMATION* info) {
    const auto wide = ToWide(path);
    if (!wide) return false;
    HANDLE handle = CreateFileW(wide->c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    const bool known = GetFileInformationByHandle(handle, info) != 0;
    CloseHandle(handle);
    return known;
  }
};

}  // namespace

Env* Env::Default() {
  static Win32Env env;
  return &env;
}

}  // namespace px
