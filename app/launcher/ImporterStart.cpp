/*
 * Turns the running process into the importer. The working folder and environment are set first
 * because execv keeps both.
 */
#include "app/launcher/ImporterStart.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/paradox/env/SystemErrorText.h"

std::string ImporterPath() {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned size.
  const ssize_t size = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (size <= 0) return "etikettenimport";
  const std::string path(self, static_cast<size_t>(size));
  // "/opt/app/start" gives "/opt/app/etikettenimport".
  return path.substr(0, path.rfind('/') + 1) + "etikettenimport";
}

std::string StartImporter(const std::string& folder, const std::string& prefix) {
  if (::chdir(folder.c_str()) != 0) return px::SystemErrorText(errno);
  // The importer finds the prefix from its working folder as the shell names it.
  ::setenv("PWD", folder.c_str(), 1);
  if (!prefix.empty()) ::setenv("WINEPREFIX", prefix.c_str(), 1);
  const std::string program = ImporterPath();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  ::execv(program.c_str(), argv);
  // Reached only when execv failed.
  return px::SystemErrorText(errno);
}
