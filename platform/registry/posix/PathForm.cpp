#include "platform/registry/PathForm.h"

#include "platform/paradox/env/posix/WindowsPathSyntax.h"

bool InWindowsForm(const std::string& path) {
  return px::IsWindowsPath(path);
}
