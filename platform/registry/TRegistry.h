#pragma once

#include <memory>
#include <string>

#include "platform/registry/ERegistryException.h"
#include "platform/registry/RegistryBackend.h"

// <windows.h> makes HKEY_CURRENT_USER a macro; ours is a constant of our own
// type, so a unit that includes both refers to reg::RootKey::kCurrentUser.
#pragma push_macro("HKEY_CURRENT_USER")
#undef HKEY_CURRENT_USER
inline constexpr reg::RootKey HKEY_CURRENT_USER = reg::RootKey::kCurrentUser;
#pragma pop_macro("HKEY_CURRENT_USER")

// Access to one key of the registry at a time, below a root key, in the
// manner of the Windows component library's registry class.
class TRegistry {
 public:
  // The platform's registry, its files reached through the system's Env.
  explicit TRegistry(reg::RootKey root_key);
  // The platform's registry, its files reached through `env` (tests pass theirs).
  TRegistry(reg::RootKey root_key, px::Env& env);
  // Tests pass a scripted back end.
  TRegistry(reg::RootKey root_key, std::unique_ptr<reg::RegistryBackend> backend);
  ~TRegistry();
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Opens `key` with full access and makes it the current key, closing the
  // one before. A path that starts with '\' is taken from the root, any other
  // from the current key. With `can_create`, a missing key and its missing
  // parents are created. False when the key cannot be opened with full access
  // (also when it may only be read); LastError() then says why.
  bool OpenKey(const std::string& key, bool can_create);

  // The text of a REG_SZ or REG_EXPAND_SZ value up to its first NUL, used as
  // stored (nothing is expanded). "" when there is no current key, the value is
  // missing, its size cannot be queried or its data is empty. Throws
  // ERegistryException when the data cannot be fetched or is of another type.
  std::string ReadString(const std::string& name);

  // Closes the current key; the back end writes in its own time.
  void CloseKey();

  bool HasCurrentKey() const { return has_key_; }
  const std::string& CurrentPath() const { return current_path_; }
  const std::string& LastError() const { return last_error_; }

 private:
  reg::RootKey root_key_;
  std::unique_ptr<reg::RegistryBackend> backend_;
  bool has_key_ = false;
  reg::KeyHandle current_key_ = 0;
  std::string current_path_;
  std::string last_error_;
};
