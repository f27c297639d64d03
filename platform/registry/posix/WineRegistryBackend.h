#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/paradox/env/Env.h"
#include "platform/registry/FileIdentity.h"
#include "platform/registry/RegistryBackend.h"
#include "platform/registry/ReplaceFileAtomically.h"
#include "platform/registry/WineRegFile.h"

namespace reg {

// HKEY_CURRENT_USER as Wine keeps it: the text file user.reg in the Wine
// prefix, where the user's Windows programs find their settings too. Every
// file it reads or writes goes through `env`.
//
// Full access needs the prefix directory and a user.reg that may be written.
// A file whose permission bits grant writing to nobody counts as read-only
// even for root, as the read-only attribute does on Windows. Creating a key
// rewrites the file atomically; reading never changes it. Each query reads
// the file afresh, so a value changed by another program between the two
// queries of a read is seen as Windows would see it.
class WineRegistryBackend : public RegistryBackend {
 public:
  // The prefix of the working folder, else $WINEPREFIX, else ~/.wine.
  explicit WineRegistryBackend(px::Env& env);
  WineRegistryBackend(px::Env& env, std::string prefix_dir);

  static std::string DefaultPrefixDir();
  std::string UserRegPath() const { return prefix_dir_ + "/user.reg"; }

  px::Status OpenKey(RootKey root, const std::string& path, bool create, KeyHandle* key) override;
  px::Status QueryValue(KeyHandle key, const std::string& name, uint32_t* type, uint8_t* data,
                        uint32_t* size) override;
  void CloseKey(KeyHandle key) override;

 private:
  // The file as read for one key: what it holds of the key, and the open
  // file (null when there is none), so that a rewrite copies the very file
  // that was read.
  struct LoadedFile {
    WineRegFile content;
    std::unique_ptr<px::File> file;
    FileIdentity identity;
  };

  // The prefix is a directory and user.reg, where it exists, may be written.
  px::Status CheckFullAccess();
  // Reads user.reg as far as the key `key_path` needs, line by line.
  px::Status Load(const std::string& key_path, LoadedFile* loaded) const;
  // Reads the file and adds the key unless it is there; kFileChangedMeanwhile
  // when another program put its own version in place while we wrote ours.
  px::StatusOr<Replacement> OpenOnce(const std::string& path, bool create);
  // The "#arch=" line of the prefix's system.reg, so that a user.reg we
  // create first says what Wine would have written.
  std::string ArchLine() const;

  px::Env& env_;
  std::string prefix_dir_;
  std::map<KeyHandle, std::string> open_keys_;
  KeyHandle next_handle_ = 1;
};

}  // namespace reg
