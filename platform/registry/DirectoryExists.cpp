#include "platform/registry/DirectoryExists.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/registry/RegistryText.h"
#else
#include <sys/stat.h>

#include "platform/paradox/posix/PathMapping.h"
#endif

bool DirectoryExists(const std::string& path) {
#ifdef _WIN32
  // The path is UTF-8 (it may come from the registry's wide text); the
  // narrow call would read it in the ANSI code page.
  const std::u16string utf16 = reg::Utf8ToUtf16(path);
  const std::wstring wide(utf16.begin(), utf16.end());
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
#else
  const std::optional<std::string> resolved = px::MapPath(path);
  struct stat info;
  return resolved && ::stat(resolved->c_str(), &info) == 0 && S_ISDIR(info.st_mode);
#endif
}
