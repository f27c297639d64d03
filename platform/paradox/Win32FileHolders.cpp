/*
 * Finds out whether a file is in use by trying to open it without sharing and reading the error.
 * The handle it gets on success is closed at once.
 */
#ifdef _WIN32

#include "platform/paradox/Win32FileHolders.h"

#include <windows.h>

#include <string>

namespace px::win32 {

bool HeldByAnotherProcess(const std::string& path) {
  const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(),
                                           static_cast<int>(path.size()), nullptr, 0);
  // An empty path or one that is not valid UTF-8 counts as not held.
  if (length <= 0) return false;
  std::wstring wide(static_cast<size_t>(length), L'\0');
  ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                        wide.data(), length);
  // No sharing at all: any other handle on the file makes this open fail.
  const HANDLE handle = ::CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    // Other errors, such as a missing file, say nothing about a holder and give false.
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  }
  ::CloseHandle(handle);
  return false;
}

}  // namespace px::win32

#endif
