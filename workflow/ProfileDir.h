#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/registry/RegistryBackend.h"

enum TProfileDirStatus { psValid = 0, psNotConfigured = 1, psRegistryError = 2 };

// The profile directory as last read from the registry, literally (nothing
// expanded, trimmed or added). Empty until CheckProfileDir reads a value.
extern std::string ProfileDir;

// Reads "ProfileDir" from HKEY_CURRENT_USER\Software\Tandrel-Software\PELORA,
// creating the key when it is missing, into ProfileDir. psValid when the text
// is longer than ten bytes and names an existing directory; psNotConfigured
// when it does not or cannot be read; psRegistryError when the key cannot be
// opened with full access (ProfileDir is then left alone).
TProfileDirStatus CheckProfileDir();

// Tests replace the registry that CheckProfileDir uses; an empty function
// restores the platform's.
using RegistryBackendFactory = std::function<std::unique_ptr<reg::RegistryBackend>()>;
void SetRegistryBackendFactory(RegistryBackendFactory factory);
