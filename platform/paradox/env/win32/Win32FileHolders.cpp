#include "platform/paradox/env/win32/Win32FileHolders.h"

#include <windows.h>

#include <string>

#include "platform/paradox/env/win32/WideText.h"

namespace px::win32 {

bool HeldByAnotherProcess(const std::string& path) {
  const std::optional<std::wstring> wide = ToWide(path);
  if (!wide || wide->empty()) return false;
  // No sharing at all: any other handle on the file makes this open fail.
  const HANDLE handle = ::CreateFileW(wide->c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
  }
  ::CloseHandle(handle);
  return false;
}

}  // namespace px::win32
