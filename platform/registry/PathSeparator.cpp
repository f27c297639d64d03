#include "platform/registry/PathSeparator.h"

#ifndef _WIN32
#include "platform/paradox/posix/WindowsPathSyntax.h"
#endif

namespace {

bool InWindowsForm(const std::string& path) {
#ifdef _WIN32
  (void)path;
  return true;
#else
  return px::IsWindowsPath(path);
#endif
}

}  // namespace

char PathSeparatorFor(const std::string& directory) {
  return InWindowsForm(directory) ? '\\' : '/';
}

bool EndsWithPathSeparator(const std::string& directory) {
  if (directory.empty()) return false;
  return directory.back() == '/' || (directory.back() == '\\' && InWindowsForm(directory));
}
