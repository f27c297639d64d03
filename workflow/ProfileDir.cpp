#include "workflow/ProfileDir.h"

#include <utility>

#include "platform/registry/DirectoryExists.h"
#include "platform/registry/TRegistry.h"

std::string ProfileDir;

namespace {

RegistryBackendFactory& BackendFactory() {
  static RegistryBackendFactory factory;
  return factory;
}

}  // namespace

void SetRegistryBackendFactory(RegistryBackendFactory factory) {
  BackendFactory() = std::move(factory);
}

TProfileDirStatus CheckProfileDir() {
  const RegistryBackendFactory& factory = BackendFactory();
  const auto registry = factory ? std::make_unique<TRegistry>(HKEY_CURRENT_USER, factory())
                                : std::make_unique<TRegistry>(HKEY_CURRENT_USER);
  if (!registry->OpenKey("Software\\Tandrel-Software\\PELORA", true)) return psRegistryError;

  TProfileDirStatus status;
  try {
    ProfileDir = registry->ReadString("ProfileDir");
    // A shorter text cannot be a real profile directory, so it is not looked up.
    status = ProfileDir.size() > 10 && DirectoryExists(ProfileDir) ? psValid : psNotConfigured;
  } catch (...) {
    // Whatever went wrong, the user is asked to configure the directory.
    status = psNotConfigured;
  }
  registry->CloseKey();
  return status;
}
