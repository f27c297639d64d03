/*
 * Chooses and recognises directory separators by path form; a POSIX name may itself end in a
 * backslash.
 */
#include "platform/registry/PathSeparator.h"

#include "platform/registry/PathForm.h"

char PathSeparatorFor(const std::string& directory) {
  return InWindowsForm(directory) ? '\\' : '/';
}

bool EndsWithPathSeparator(const std::string& directory) {
  if (directory.empty()) return false;
  return directory.back() == '/' || (directory.back() == '\\' && InWindowsForm(directory));
}
