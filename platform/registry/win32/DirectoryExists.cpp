#include "platform/registry/DirectoryExists.h"

#include <windows.h>

#include "platform/registry/RegistryText.h"

bool DirectoryExists(const std::string& path) {
  // The path is UTF-8 (it may come from the registry's wide text); the
  // narrow call would read it in the ANSI code page.
  const std::u16string utf16 = reg::Utf8ToUtf16(path);
  const std::wstring wide(utf16.begin(), utf16.end());
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}
