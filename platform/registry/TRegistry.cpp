/*
 * Keeps one open key of a registry back end and reads strings from it. OpenKey turns the given
 * path into one from the root, opens it and only then gives up the key before; ReadString works on
 * whichever key is current. Handle, path and has_key_ change together.
 */
#include "platform/registry/TRegistry.h"

#include <algorithm>
#include <cstdint>
#include <utility>

TRegistry::TRegistry(reg::RootKey root_key) : TRegistry(root_key, *px::Env::Default()) {}

TRegistry::TRegistry(reg::RootKey root_key, px::Env& env)
    : TRegistry(root_key, reg::CreateDefaultRegistryBackend(env)) {}

TRegistry::TRegistry(reg::RootKey root_key, std::unique_ptr<reg::RegistryBackend> backend)
    : root_key_(root_key), backend_(std::move(backend)) {}

// Runs before backend_ is destroyed, so the handle goes back to a back end that still exists.
TRegistry::~TRegistry() {
  CloseKey();
}

bool TRegistry::OpenKey(const std::string& key, bool can_create) {
  const bool relative = key.empty() || key.front() != '\\';
  std::string path = relative ? key : key.substr(1);
  // With Software\A current, B opens Software\A\B, and an empty key opens the current path again.
  if (relative && has_key_ && !current_path_.empty()) {
    path = path.empty() ? current_path_ : current_path_ + "\\" + path;
  }
  reg::KeyHandle opened = 0;
  const px::Status result = backend_->OpenKey(root_key_, path, can_create, &opened);
  if (!result.ok()) {
    last_error_ = result.message();
    return false;
  }
  // Closing comes after the successful open, so a failed open leaves the old key in use. It also
  // clears current_path_, so the new path is stored after it.
  CloseKey();
  has_key_ = true;
  current_key_ = opened;
  current_path_ = std::move(path);
  last_error_.clear();
  return true;
}

std::string TRegistry::ReadString(const std::string& name) {
  if (!has_key_) return "";
  // Windows' two steps: ask for the size, then fetch into a buffer that large.
  uint32_t type = reg::kRegNone;
  uint32_t size = 0;
  if (!backend_->QueryValue(current_key_, name, &type, nullptr, &size).ok() || size == 0) {
    return "";
  }
  std::string buffer(size, '\0');
  uint32_t length = size;
  if (!backend_
           ->QueryValue(current_key_, name, &type, reinterpret_cast<uint8_t*>(buffer.data()),
                        &length)
           .ok()) {
    throw ERegistryException("Konnte Daten für '" + name + "' nicht holen");
  }
  // Checked after the fetch, so a value without data gives "" above whatever its type is.
  if (type != reg::kRegSz && type != reg::kRegExpandSz) {
    throw ERegistryException("Ungültiger Datentyp für '" + name + "'");
  }
  // The size counts the stored NUL: three bytes for "ab" become a string of two.
  buffer.erase(std::find(buffer.begin(), buffer.end(), '\0'), buffer.end());
  return buffer;
}

void TRegistry::CloseKey() {
  // Lets the destructor run after an explicit close without closing the handle twice.
  if (!has_key_) return;
  backend_->CloseKey(current_key_);
  has_key_ = false;
  current_key_ = 0;
  current_path_.clear();
}
